/*
 * Writes forms as JSON text through a small writer that places commas by itself. Opening a
 * container or writing a key clears the pending comma, and finishing a value or container sets it,
 * so callers just issue calls in document order. In streaming mode, long output goes to WriteOut
 * in pieces; otherwise the text stays in the writer. The writer does not check nesting: begin and
 * end calls must be paired by the caller.
 */
#include "FormsJson.h"

#include "CliSupport.h"

#include <QString>
#include <algorithm>

namespace {

// How much text a writer with a stream gathers before it hands it on.
constexpr std::size_t kPieceBytes = 1 << 16;

} // namespace

// Called after strings only; numbers and punctuation wait in the buffer until a later string or an
// explicit flush. A piece can exceed 65536 bytes, since a string is added whole before the size is
// tested.
void JsonWriter::passOn() {
    if (m_streaming && m_text.size() >= kPieceBytes)
        flush();
}

void JsonWriter::flush() {
    if (!m_streaming)
        return;
    WriteOut(m_text.data(), m_text.size());
    m_text.clear();
}

// In an array of "a" and "b", the first call adds nothing, finishing "a" sets the flag, and the
// second call writes ", " before "b".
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

// The name is copied without escaping, so it must be plain text free of quotes, backslashes and
// control characters. The comma flag stays clear afterwards, so the value follows the colon
// directly.
JsonWriter& JsonWriter::key(const char* name) {
    separate();
    m_text += '"';
    m_text += name;
    m_text += "\": ";
    return *this;
}

JsonWriter& JsonWriter::string(QByteArrayView utf8) {
    separate();
    // Decoding replaces bytes that are not UTF-8, so the output is always valid JSON text. The
    // text is encoded back whole: a character outside the Basic Multilingual Plane is two UTF-16
    // units, which mean nothing one by one. Plain ASCII comes through that unchanged, so it skips it.
    const bool ascii = std::all_of(utf8.cbegin(), utf8.cend(), [](char c) { return uchar(c) < 0x80; });
    // Declared outside the branch because the view below points into it and is read until the end
    // of the method.
    QByteArray decoded;
    if (!ascii)
        decoded = QString::fromUtf8(utf8).toUtf8();
    const QByteArrayView valid = ascii ? utf8 : QByteArrayView(decoded);
    static constexpr char kHex[] = "0123456789abcdef";
    m_text += '"';
    const char* run = valid.constData();
    const char* const end = run + valid.size();
    for (const char* p = run; p != end; ++p) {
        const char c = *p;
        // Every byte of a multi-byte character is 0x80 or above, so only ASCII needs escaping.
        if (c != '"' && c != '\\' && uchar(c) >= 0x20)
            continue;
        // Copies the stretch before the special character in one go and restarts after it: for a"b
        // this appends a, then the escape, and b follows after the loop.
        m_text.append(run, std::size_t(p - run));
        run = p + 1;
        switch (c) {
        case '"':
            m_text += "\\\"";
            break;
        case '\\':
            m_text += "\\\\";
            break;
        case '\n':
            m_text += "\\n";
            break;
        case '\r':
            m_text += "\\r";
            break;
        case '\t':
            m_text += "\\t";
            break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', kHex[uchar(c) >> 4], kHex[uchar(c) & 15]};
            m_text.append(escape, sizeof escape);
        }
        }
    }
    m_text.append(run, std::size_t(end - run));
    m_text += '"';
    m_needComma = true;
    passOn();
    return *this;
}

JsonWriter& JsonWriter::number(qint64 n) {
    separate();
    m_text += std::to_string(n);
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
    // A field without options still gets the key, with an empty array as its value.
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

// Prints the forms from index first onwards; if there are none, the result is still a complete
// document, {"forms": []}.
void PrintFormsJson(const QList<FormRecord>& forms, qsizetype first) {
    JsonWriter json(true);
    json.beginObject().key("forms").beginArray();
    for (qsizetype i = first; i < forms.size(); ++i)
        WriteFormJson(json, forms.at(i));
    json.endArray().endObject();
    // Sends the last piece, which is usually below the size that triggers passOn(); without this
    // call the end of the document would be lost.
    json.flush();
    WriteOut("\n", 1);
}
