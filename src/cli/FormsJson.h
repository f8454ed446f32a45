#pragma once

#include "FormList.h"

#include <QByteArray>

// JSON text for the tool's output. Keys keep a fixed order (Qt's JSON objects would sort them),
// stored bytes are shown as UTF-8 text.
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(const char* name);
    JsonWriter& string(const QByteArray& utf8);
    JsonWriter& number(qint64 n);
    JsonWriter& boolean(bool b);
    const QByteArray& text() const { return m_text; }

private:
    void separate();

    QByteArray m_text;
    bool m_needComma = false;
};

void WriteFieldJson(JsonWriter& json, const FormField& field);
void WriteFormJson(JsonWriter& json, const FormRecord& form);
// {"forms": [...]} with a trailing line end.
QByteArray FormsToJson(const QList<FormRecord>& forms);
