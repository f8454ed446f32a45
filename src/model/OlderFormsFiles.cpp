#include "OlderFormsFiles.h"

#include "FormRecords.h"

namespace {

constexpr qsizetype kV10Preamble = 61; // bytes before the length of the ignored block
constexpr qsizetype kV10Gap = 24;      // bytes between that block and the number of forms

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
    const quint32 n = readCount(r, kMinFormRecordBytes + (hasLinking ? 4 : 0));
    FormList read;
    UniqueNames names({&existing, &read});
    for (quint32 i = 0; i < n && r.ok(); ++i) {
        FormRecord form = ReadFormRecord(r, hasLinking);
        form.name = names.make(form.name);
        read.appendForm(std::move(form));
    }
    for (int i = 0; i < read.count() && r.ok(); ++i)
        ReadFieldGroup(r, read.fields(i));
    if (!r.ok())
        return false;
    *out = std::move(read);
    return true;
}
