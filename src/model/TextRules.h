#pragma once

#include <QByteArray>
#include <QtGlobal>

// The byte-string rules the whole program shares. The two trims are never mixed: form and field
// names and paths lose blanks only; page ids and names, CSV cells and batch texts lose white space.

// Removes the blank character (and nothing else) at both ends.
QByteArray TrimBlanks(const QByteArray& text);

// Removes blanks, tabs and line ends at both ends.
QByteArray TrimWhiteSpace(const QByteArray& text);

// The leading decimal number of a text, read as the C library's atoi reads it: leading white space
// and one sign are allowed, reading stops at the first other character, no digits read as 0.
// Values beyond the range of an int are clamped to it instead of overflowing.
qint32 LeadingNumber(const QByteArray& text);
