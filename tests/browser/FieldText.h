#pragma once

#include "FormList.h"

#include <QStringList>
#include <ostream>

// Readable failure output for the Qt strings the assertions compare.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", \"" : "\"") << list.at(i).toStdString() << '"';
    *os << '}';
}

// One line per field, "type name id value", with " #n" for a select's value number and " [a,b]"
// for its options: the whole of a field list in one readable assertion.
inline QStringList FieldLines(const FieldList& fields) {
    QStringList lines;
    for (const FormField& f : fields) {
        QString line = QString::fromUtf8(f.type + ' ' + f.name + ' ' + f.id + ' ' + f.value);
        if (f.valueNumber != -1)
            line += QStringLiteral(" #%1").arg(f.valueNumber);
        if (!f.options.isEmpty())
            line += QStringLiteral(" [%1]").arg(QString::fromUtf8(f.options.join(',')));
        lines << line;
    }
    return lines;
}

inline FormField Field(const QByteArray& type, const QByteArray& name, const QByteArray& value,
                       const QByteArray& id = {}, qint32 valueNumber = -1) {
    FormField f;
    f.type = type;
    f.name = name;
    f.value = value;
    f.id = id;
    f.valueNumber = valueNumber;
    return f;
}

inline FormRecord Form(FieldList fields, qint32 linking = LinkByName) {
    FormRecord form;
    form.name = "form";
    form.fieldsLinking = linking;
    form.fields = std::move(fields);
    return form;
}
