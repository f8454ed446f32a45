#include "OlderFormsFiles.h"

#include "ByteStream.h"

namespace {

constexpr qsizetype kV10Preamble = 61;   // bytes before the length of the ignored block
constexpr qsizetype kV10Gap = 24;        // bytes between that block and the number of forms
constexpr qsizetype kMinFormRecord = 3 * 4 + 4;
constexpr qsizetype kMinFieldRecord = 3 * 4 + 4 + 4;

// A count must not be negative as a signed number, and the rest of the file must be able to hold it.
quint32 readCount(ByteReader& r, qsizetype minRecordBytes) {
    const qint32 n = qint32(r.count(minRecordBytes));
    if (n < 0)
        r.fail();
    return r.ok() ? quint32(n) : 0;
}

} // namespace

bool DecodeOlderForms(const QByteArray& data, OlderLayout layout, const FormList& existing, FormList* out) {
    out->clear();
    ByteReader r(data);
    if (layout == OlderLayout::V10To11) {
        r.skip(kV10Preamble);
        const quint32 ignored = r.u32();
        r.skip(qsizetype(ignored));
        r.skip(kV10Gap);
    }
    const bool hasLinking = layout == OlderLayout::V16To18;
    const quint32 n = readCount(r, kMinFormRecord + (hasLinking ? 4 : 0));
    FormList read;
    for (quint32 i = 0; i < n && r.ok(); ++i) {
        FormRecord form;
        form.name = UniqueAmong(r.string(), {&existing, &read});
        form.title = r.string();
        form.url = r.string();
        form.fillAction = r.i32();
        form.fieldsLinking = hasLinking ? r.i32() : 0;
        read.appendForm(std::move(form));
    }
    for (int i = 0; i < read.count() && r.ok(); ++i) {
        const quint32 m = readCount(r, kMinFieldRecord);
        for (quint32 j = 0; j < m && r.ok(); ++j) {
            FormField field;
            field.type = r.string();
            field.name = r.string();
            field.value = r.string();
            const quint32 k = readCount(r, 4);
            for (quint32 o = 0; o < k && r.ok(); ++o)
                field.options.append(r.string());
            field.valueNumber = r.i32();
            read.fields(i).append(std::move(field));
        }
    }
    if (!r.ok())
        return false;
    *out = std::move(read);
    return true;
}
