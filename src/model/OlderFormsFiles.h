#pragma once

#include "FormList.h"

// The layouts of forms files written by the program's earlier versions (read only).
enum class OlderLayout { V10To11, V15, V16To18 };

// Decodes an older file's bytes. Names are made unique against `existing` and the forms read
// before them; every field gets an empty id. False when the file is shorter than its layout or
// counts demand, or holds a negative count; `out` is then empty.
bool DecodeOlderForms(const QByteArray& data, OlderLayout layout, const FormList& existing, FormList* out);
