/*
 * Shared helpers for the model tests: a ready Storage, and short builders for fields and file
 * headers.
 */
#pragma once

#include "ByteStream.h"
#include "FormList.h"
#include "ScriptedReporter.h"
#include "Storage.h"
#include "TempFolder.h"

// A Storage on a temporary data folder with a scripted reporter, as most model tests need.
struct StorageFixture {
    TempFolder dir;
    ScriptedReporter reporter;
    // Must stay below dir and reporter, which it is built from.
    Storage storage{dir.path(), reporter};

    QByteArray formsBytes() const { return dir.read(QStringLiteral("forms.dat")); }
};

inline FormField TextField(const QByteArray& name, const QByteArray& value, const QByteArray& id = {}) {
    return FormField{"text", name, value, {}, -1, id};
}

// A number outside the options gives an empty value, because QList::value returns a default there.
inline FormField SelectField(const QByteArray& name, QList<QByteArray> options, qint32 number) {
    return FormField{"select", name, options.value(number), options, number, name + "-id"};
}

inline QByteArray PlainHeader(quint32 count) {
    ByteWriter w;
    w.raw("##Bramblequill: Save Forms##");
    w.u32(count);
    return w.data();
}
