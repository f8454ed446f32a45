#include "FormsCodec.h"

#include "FormRecords.h"
#include "ReleasedPages.h"
#include "TextRules.h"

#include <cstring>

const QByteArray kFormsFileHeader = QByteArrayLiteral("##Bramblequill: Save Forms##");
const QByteArray kFormsTextSeparator = QByteArrayLiteral(" ||||||||");

namespace {

constexpr qsizetype kMinString = 4;

// The encoded size, so that the file is built in one buffer rather than grown step by step.
qsizetype plainFormsSize(const FormList& forms) {
    qsizetype size = kFormsFileHeader.size() + 4;
    for (const FormRecord& f : forms.forms()) {
        size += 5 * 4 + f.name.size() + f.title.size() + f.url.size() + 2 * 4;
        for (const FormField& field : f.fields) {
            size += 4 * 4 + field.type.size() + field.name.size() + field.value.size() + 4 + 4 + field.id.size();
            for (const QByteArray& option : field.options)
                size += 4 + option.size();
        }
    }
    return size;
}

} // namespace

namespace {

void writePlain(ByteWriter& w, const FormList& forms) {
    w.raw(kFormsFileHeader);
    WriteFormAndFieldTables(w, forms);
    for (const FormRecord& f : forms.forms()) {
        w.u32(quint32(f.fields.size()));
        for (const FormField& field : f.fields)
            w.string(field.id);
    }
}

} // namespace

QByteArray EncodePlainForms(const FormList& forms) {
    ByteWriter w;
    w.reserve(plainFormsSize(forms));
    writePlain(w, forms);
    return w.data();
}

qsizetype PlainFormsSize(const FormList& forms) {
    return plainFormsSize(forms);
}

bool EncodePlainFormsInPieces(const FormList& forms, const std::function<bool(QByteArrayView)>& sink) {
    ByteWriter w(sink, qsizetype(1) << 20);
    writePlain(w, forms);
    return w.finish();
}

namespace {

bool decodePlain(ByteReader& r, const QByteArray& data, const FormList& existing, FormList* out, bool* headerMatched) {
    out->clear();
    *headerMatched = data.startsWith(kFormsFileHeader);
    if (!*headerMatched)
        return false;

    r.skip(kFormsFileHeader.size());
    const quint32 n = r.count(kMinFormRecordBytes + 4);
    FormList read;
    read.reserve(qsizetype(n)); // the count is bounded by the bytes that follow
    UniqueNames names({&existing, &read});
    for (quint32 i = 0; i < n && r.ok(); ++i) {
        FormRecord form = ReadFormRecord(r);
        if (r.ok())
            form.name = names.make(form.name.toByteArray());
        read.appendForm(std::move(form));
    }
    SharedStrings shared;
    for (int i = 0; i < read.count() && r.ok(); ++i)
        ReadFieldGroup(r, read.fields(i), &shared);
    // The id table came later to the format: a file may end right after the field table.
    if (r.ok() && !r.atEnd()) {
        for (int i = 0; i < read.count() && r.ok(); ++i) {
            const quint32 m = r.count(kMinString);
            FieldList& fields = read.fields(i);
            for (quint32 j = 0; j < m && r.ok(); ++j) {
                CompactText id = shared.share(r.compactString());
                // A table that lists more ids than the form has fields keeps the ones that fit.
                if (j < quint32(fields.size()))
                    fields[qsizetype(j)].id = std::move(id);
            }
        }
    }
    if (!r.ok())
        return false;
    *out = std::move(read);
    return true;
}

} // namespace

bool DecodePlainForms(const QByteArray& data, const FormList& existing, FormList* out, bool* headerMatched) {
    ByteReader r(data);
    return decodePlain(r, data, existing, out, headerMatched);
}

bool DecodePlainFormsConsuming(QByteArray&& data, const FormList& existing, FormList* out, bool* headerMatched) {
    ReleasedPages consumed(std::move(data));
    ByteReader r(consumed.data(), &consumed);
    return decodePlain(r, consumed.data(), existing, out, headerMatched);
}

namespace {

class FormsTextWriter {
public:
    void item(QByteArrayView text) {
        static const QByteArray shorter = QByteArrayLiteral(" |||||||");
        if (text.contains(kFormsTextSeparator)) {
            QByteArray escaped = text.toByteArray();
            while (escaped.contains(kFormsTextSeparator))
                escaped.replace(kFormsTextSeparator, shorter);
            m_text += escaped;
        } else {
            m_text += text;
        }
        m_text += kFormsTextSeparator;
    }
    void item(const QByteArray& text) { item(QByteArrayView(text)); }
    void item(const CompactText& text) { item(text.view()); }
    void number(qint64 n) { item(QByteArray::number(n)); }
    QByteArray take() { return std::move(m_text); }

private:
    QByteArray m_text;
};

class FormsTextReader {
public:
    explicit FormsTextReader(const QByteArray& text, ReleasedPages* consumed = nullptr)
        : m_text(text), m_consumed(consumed) {}

    bool next(CompactText* item) {
        qsizetype start = 0, length = 0;
        if (!nextPlace(&start, &length))
            return false;
        *item = QByteArrayView(m_text.constData() + start, length);
        return true;
    }
    bool next(QByteArray* item) {
        qsizetype start = 0, length = 0;
        if (!nextPlace(&start, &length))
            return false;
        *item = m_text.mid(start, length);
        return true;
    }
    bool number(qint32* n) {
        qsizetype start = 0, length = 0;
        if (!nextPlace(&start, &length))
            return false;
        // Read where it stands: a number needs no copy of its own.
        *n = LeadingNumber(QByteArray::fromRawData(m_text.constData() + start, length));
        return true;
    }
    // The bytes still to read, for bounding what a count may reserve.
    qsizetype remaining() const { return m_text.size() - m_pos; }
    // A count; a negative one means nothing follows.
    bool count(qint32* n) {
        if (!number(n))
            return false;
        *n = std::max(*n, 0);
        return true;
    }

    bool restIsBlank() const {
        for (qsizetype i = m_pos; i < m_text.size(); ++i) {
            if (m_text[i] != ' ')
                return false;
        }
        return true;
    }

private:
    bool nextPlace(qsizetype* start, qsizetype* length) {
        if (m_pos >= m_text.size())
            return false;
        const qsizetype end = separatorFrom(m_pos);
        if (end < 0)
            return false; // padding after the last separator, or a cut-off item
        *start = m_pos;
        *length = end - m_pos;
        m_pos = end + kFormsTextSeparator.size();
        // The item just found is read by the caller before the next one is looked for.
        if (m_consumed)
            m_consumed->releaseBefore(*start);
        return true;
    }

    // Where the next separator starts, -1 when none follows. Found by its first byte: items are
    // short, and a general search would cost more to set up for each than the search itself.
    qsizetype separatorFrom(qsizetype from) const {
        const char* const begin = m_text.constData();
        const char* const end = begin + m_text.size();
        const qsizetype tail = kFormsTextSeparator.size() - 1;
        for (const char* p = begin + from; end - p > tail;) {
            p = static_cast<const char*>(std::memchr(p, kFormsTextSeparator[0], size_t(end - p - tail)));
            if (!p)
                return -1;
            if (std::memcmp(p + 1, kFormsTextSeparator.constData() + 1, size_t(tail)) == 0)
                return p - begin;
            ++p;
        }
        return -1;
    }

    const QByteArray& m_text;
    ReleasedPages* m_consumed;
    qsizetype m_pos = 0;
};

} // namespace

QByteArray EncodeFormsText(const FormList& forms) {
    FormsTextWriter w;
    w.number(forms.count());
    for (const FormRecord& f : forms.forms()) {
        w.item(f.name);
        w.item(f.title);
        w.item(f.url);
        w.number(f.fillAction);
        w.number(f.fieldsLinking);
        w.number(f.fields.size());
        for (const FormField& field : f.fields) {
            w.item(field.type);
            w.item(field.name);
            w.item(field.id);
            w.item(field.value);
            w.number(field.options.size());
            for (const QByteArray& option : field.options)
                w.item(option);
            w.number(field.valueNumber);
        }
    }
    return w.take();
}

namespace {

FormList decodeText(FormsTextReader& r, bool* wellFormed) {
    if (wellFormed)
        *wellFormed = false;
    FormList forms;
    qint32 n = 0;
    if (!r.count(&n))
        return forms;
    // Counts are never trusted for allocation: every item is read before it is kept.
    for (qint32 i = 0; i < n; ++i) {
        FormRecord form;
        qint32 m = 0;
        if (!r.next(&form.name) || !r.next(&form.title) || !r.next(&form.url) || !r.number(&form.fillAction) ||
            !r.number(&form.fieldsLinking) || !r.count(&m))
            return forms;
        const int index = forms.appendForm(std::move(form));
        // A field takes six separated items, so the text left bounds how many can follow.
        forms.fields(index).reserve(std::min<qsizetype>(m, r.remaining() / (6 * kFormsTextSeparator.size())));
        for (qint32 j = 0; j < m; ++j) {
            FormField field;
            qint32 k = 0;
            if (!r.next(&field.type) || !r.next(&field.name) || !r.next(&field.id) || !r.next(&field.value) ||
                !r.count(&k))
                return forms;
            for (qint32 o = 0; o < k; ++o) {
                QByteArray option;
                if (!r.next(&option))
                    return forms;
                field.options.append(option);
            }
            if (!r.number(&field.valueNumber))
                return forms;
            forms.fields(index).append(std::move(field));
        }
    }
    // After the last separator only the cipher's blank padding may follow.
    if (wellFormed)
        *wellFormed = r.restIsBlank();
    return forms;
}

} // namespace

FormList DecodeFormsText(const QByteArray& text, bool* wellFormed) {
    FormsTextReader r(text);
    return decodeText(r, wellFormed);
}

FormList DecodeFormsTextConsuming(QByteArray&& text, bool* wellFormed) {
    ReleasedPages consumed(std::move(text));
    FormsTextReader r(consumed.data(), &consumed);
    return decodeText(r, wellFormed);
}
