#pragma once

#include <QByteArray>
#include <QtGlobal>

// Small byte-string rules shared by the CSV import and the update from CSV.
namespace csvtext {

// Removes blanks, tabs and line ends at both ends (the "white space" trim, not the blanks-only one).
QByteArray TrimWhiteSpace(const QByteArray& text);

// Reads a decimal integer the way the C library's atoi does: leading white space and one sign are
// allowed, reading stops at the first other character, no digits read as 0. Values beyond the
// range of an int are clamped to it instead of overflowing.
int ReadDecimal(const QByteArray& text);

// One of the ten field types a form field can have ("text", "password", ..., "button").
bool IsFieldType(const QByteArray& type);

} // namespace csvtext
