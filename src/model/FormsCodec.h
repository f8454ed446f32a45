#pragma once

#include "FormList.h"

#include <QByteArray>
#include <functional>

// The two encodings of the forms file, without any file or message handling.

// The binary record stream: header, form table, field table and id table.
extern const QByteArray kFormsFileHeader; // "##Bramblequill: Save Forms##"
QByteArray EncodePlainForms(const FormList& forms);
// The same bytes, PlainFormsSize() of them, handed to `sink` a piece at a time (for comparing them
// with a file without holding them whole); false once the sink returns false.
qsizetype PlainFormsSize(const FormList& forms);
bool EncodePlainFormsInPieces(const FormList& forms, const std::function<bool(QByteArrayView)>& sink);

// Reads a plain-encoded file's bytes. The names are made unique against the forms of `existing`
// and those read before them by appending "_*". Returns false when the header differs
// (*headerMatched false) or when a count or length runs past the end of the data; `out` then holds
// nothing.
bool DecodePlainForms(const QByteArray& data, const FormList& existing, FormList* out, bool* headerMatched);
// The same, giving the memory of the bytes read back as it goes: `data` is used up.
bool DecodePlainFormsConsuming(QByteArray&& data, const FormList& existing, FormList* out, bool* headerMatched);

// The forms text enciphered in the encrypted encoding: items each followed by the separator.
extern const QByteArray kFormsTextSeparator; // " ||||||||"
QByteArray EncodeFormsText(const FormList& forms);
// Takes names as they are. Text that does not follow the format ends the parse; what was read
// completely until then is kept. *wellFormed tells whether the whole text followed the format, as
// every text the program writes does and text deciphered under another key never does.
FormList DecodeFormsText(const QByteArray& text, bool* wellFormed = nullptr);
// The same, giving the memory of the text read back as it goes and wiping the rest: `text` is
// used up.
FormList DecodeFormsTextConsuming(QByteArray&& text, bool* wellFormed = nullptr);
