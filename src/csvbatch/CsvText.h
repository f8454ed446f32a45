#pragma once

#include <QByteArray>
#include <QtGlobal>

// Rules shared by the CSV import and the update from CSV (the trims and numbers are TextRules.h).
namespace csvtext {

// One of the ten field types a form field can have ("text", "password", ..., "button").
bool IsFieldType(const QByteArray& type);

} // namespace csvtext
