#pragma once

#include "FormList.h"

#include <QByteArray>
#include <string>

// JSON text for the tool's output. Keys keep a fixed order (Qt's JSON objects would sort them),
// stored bytes are shown as UTF-8 text. Writing to standard output, the writer hands its text on in
// pieces as it goes, so that a long list never has to be held whole; flush() passes on the rest.
class JsonWriter {
public:
    // The text gathers in the writer, or with toStandardOutput goes to standard output in pieces.
    explicit JsonWriter(bool toStandardOutput = false) : m_streaming(toStandardOutput) {}

    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(const char* name);
    JsonWriter& string(QByteArrayView utf8);
    JsonWriter& string(const QByteArray& utf8) { return string(QByteArrayView(utf8)); }
    JsonWriter& string(const CompactText& utf8) { return string(utf8.view()); }
    JsonWriter& number(qint64 n);
    JsonWriter& boolean(bool b);
    // The text not yet handed on: all of it when the writer has no stream.
    QByteArray text() const { return QByteArray(m_text.data(), qsizetype(m_text.size())); }
    void flush();

private:
    void separate();
    void passOn();

    bool m_streaming = false;
    std::string m_text; // appended to for every token: cheaper than a QByteArray
    bool m_needComma = false;
};

void WriteFieldJson(JsonWriter& json, const FormField& field);
void WriteFormJson(JsonWriter& json, const FormRecord& form);
// {"forms": [...]} with a trailing line end, of the forms from first on, to standard output.
void PrintFormsJson(const QList<FormRecord>& forms, qsizetype first = 0);
