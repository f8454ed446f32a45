#pragma once

#include "ByteStream.h"
#include "FormList.h"

#include <QSet>

// The form and field records shared by the current forms file and the older layouts.

// name, title, url, fill action and, where the layout has it, fields linking.
inline void WriteFormRecord(ByteWriter& w, const FormRecord& form, bool withLinking = true) {
    w.string(form.name);
    w.string(form.title);
    w.string(form.url);
    w.i32(form.fillAction);
    if (withLinking)
        w.i32(form.fieldsLinking);
}

// type, name, value, the option list and the value number; the id lives elsewhere.
inline void WriteFieldRecord(ByteWriter& w, const FormField& field) {
    w.string(field.type);
    w.string(field.name);
    w.string(field.value);
    w.u32(quint32(field.options.size()));
    for (const QByteArray& option : field.options)
        w.string(option);
    w.i32(field.valueNumber);
}

// N, the form table and the field table: what every layout since 1.5 shares (1.5 without linking).
inline void WriteFormAndFieldTables(ByteWriter& w, const FormList& forms, bool withLinking = true) {
    w.u32(quint32(forms.count()));
    for (const FormRecord& f : forms.forms())
        WriteFormRecord(w, f, withLinking);
    for (const FormRecord& f : forms.forms()) {
        w.u32(quint32(f.fields.size()));
        for (const FormField& field : f.fields)
            WriteFieldRecord(w, field);
    }
}

// The smallest sizes of the records, for rejecting counts that the rest of a file cannot hold.
constexpr qsizetype kMinFormRecordBytes = 3 * 4 + 4; // three empty strings and the fill action
constexpr qsizetype kMinFieldRecordBytes = 3 * 4 + 4 + 4;

// Reads a form record; the name is taken as it stands.
inline FormRecord ReadFormRecord(ByteReader& r, bool withLinking = true) {
    FormRecord form;
    form.name = r.compactString();
    form.title = r.compactString();
    form.url = r.compactString();
    form.fillAction = r.i32();
    form.fieldsLinking = withLinking ? r.i32() : 0;
    return form;
}

// Field types, names and ids repeat from form to form of a file: reading keeps one copy of each
// and shares it, rather than one copy a field. Short ones sit in the field itself anyway.
class SharedStrings {
public:
    CompactText share(CompactText text) {
        if (text.isInline() || text.size() > kLongest)
            return text;
        const auto seen = m_seen.constFind(text);
        if (seen != m_seen.cend())
            return *seen;
        m_seen.insert(text);
        return text;
    }

private:
    static constexpr qsizetype kLongest = 64; // longer texts are rarely repeated
    QSet<CompactText> m_seen;
};

// Reads M and M field records into the form. A negative M or K (as a signed number) fails the reader.
inline void ReadFieldGroup(ByteReader& r, FieldList& fields, SharedStrings* shared = nullptr) {
    const quint32 m = r.count(kMinFieldRecordBytes);
    if (qint32(m) < 0)
        r.fail();
    fields.reserve(qsizetype(r.ok() ? m : 0));
    for (quint32 j = 0; j < m && r.ok(); ++j) {
        FormField field;
        field.type = shared ? shared->share(r.compactString()) : r.compactString();
        field.name = shared ? shared->share(r.compactString()) : r.compactString();
        field.value = r.compactString();
        const quint32 k = r.count(4);
        if (qint32(k) < 0)
            r.fail();
        for (quint32 o = 0; o < k && r.ok(); ++o)
            field.options.append(r.string());
        field.valueNumber = r.i32();
        fields.append(std::move(field));
    }
}
