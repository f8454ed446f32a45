#pragma once

#include "FormList.h"
#include "OlderFormsFiles.h"
#include "Reporter.h"

#include <QList>
#include <QString>

// What a file chosen for import holds.
enum class ImportKind { Current, V16To18, V15, V10To11, Csv, CsvTyped };

struct ImportFileType {
    QString filter; // the entry of the file dialog's filter list
    ImportKind kind;
};

// The forms list page's import types, in the order of the file dialog's filter list: the 1-based
// position is the filter index the dialog hands back.
const QList<ImportFileType>& ImportFileTypes();

// Appends the forms of a forms file (the current plain encoding or an older layout) to the list,
// all or none. A file that does not exist imports nothing and says nothing; one that cannot be
// read or does not have the chosen layout is reported.
bool ImportFormsFile(const QString& path, ImportKind kind, FormList& forms, Reporter& reporter, int* added);

// Writes the list in the plain encoding (whatever forms.dat's own encoding), atomically.
bool ExportFormsFile(const QString& path, const FormList& forms, Reporter& reporter);

// Export refuses names that would overwrite the program's own files.
bool IsReservedExportPath(const QString& path);
