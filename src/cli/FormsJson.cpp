#include "FormsJson.h"

#include <QString>

void JsonWriter::separate() {
    if (m_needComma)
        m_text += ", ";
    m_needComma = false;
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    m_text += '{';
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    m_text += '}';
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    m_text += '[';
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    m_text += ']';
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::key(const char* name) {
    separate();
    m_text += '"';
    m_text += name;
    m_text += "\": ";
    return *this;
}

JsonWriter& JsonWriter::string(const QByteArray& utf8) {
    separate();
    // Decoding replaces bytes that are not UTF-8, so the output is always valid JSON text. The
    // text is encoded back whole: a character outside the Basic Multilingual Plane is two UTF-16
    // units, which mean nothing one by one.
    const QByteArray valid = QString::fromUtf8(utf8).toUtf8();
    m_text += '"';
    for (const char c : valid) {
        switch (c) {
        case '"': m_text += "\\\""; break;
        case '\\': m_text += "\\\\"; break;
        case '\n': m_text += "\\n"; break;
        case '\r': m_text += "\\r"; break;
        case '\t': m_text += "\\t"; break;
        default:
            // Every byte of a multi-byte character is 0x80 or above, so only control characters match.
            if (uchar(c) < 0x20)
                m_text += QByteArray("\\u") + QByteArray::number(uchar(c), 16).rightJustified(4, '0');
            else
                m_text += c;
        }
    }
    m_text += '"';
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::number(qint64 n) {
    separate();
    m_text += QByteArray::number(n);
    m_needComma = true;
    return *this;
}

JsonWriter& JsonWriter::boolean(bool b) {
    separate();
    m_text += b ? "true" : "false";
    m_needComma = true;
    return *this;
}

void WriteFieldJson(JsonWriter& json, const FormField& field) {
    json.beginObject();
    json.key("type").string(field.type);
    json.key("name").string(field.name);
    json.key("id").string(field.id);
    json.key("value").string(field.value);
    json.key("options").beginArray();
    for (const QByteArray& option : field.options)
        json.string(option);
    json.endArray();
    json.key("valueNumber").number(field.valueNumber);
    json.endObject();
}

void WriteFormJson(JsonWriter& json, const FormRecord& form) {
    json.beginObject();
    json.key("name").string(form.name);
    json.key("title").string(form.title);
    json.key("url").string(form.url);
    json.key("fillAction").number(form.fillAction);
    json.key("fieldsLinking").number(form.fieldsLinking);
    json.key("fields").beginArray();
    for (const FormField& field : form.fields)
        WriteFieldJson(json, field);
    json.endArray();
    json.endObject();
}

QByteArray FormsToJson(const QList<FormRecord>& forms) {
    JsonWriter json;
    json.beginObject().key("forms").beginArray();
    for (const FormRecord& form : forms)
        WriteFormJson(json, form);
    json.endArray().endObject();
    return json.text() + '\n';
}
