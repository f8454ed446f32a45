#pragma once

#include "CsvReader.h"
#include "FormList.h"
#include "Reporter.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One column of the file, as the import dialog shows and changes it.
struct CsvColumn {
    QByteArray nameInFile;
    QByteArray nameInForm;
    QByteArray typeInForm = "text";
    bool import = true;
};

// What the new forms get besides their fields. The title and the url each come either from a
// constant or from a column (an index into the column table, -1 for none).
struct CsvImportSettings {
    QByteArray formName = "Imported_";
    bool titleFromColumn = false;
    QByteArray title;
    int titleColumn = -1;
    bool urlFromColumn = false;
    QByteArray url;
    int urlColumn = -1;
    qint32 fillAction = FillActionNone;
    qint32 fieldsLinking = LinkByName;
};

// The choices the user makes between reading the column names and creating the forms (the import
// dialog in the desktop program, the options of the command-line tool, a script in the tests).
class CsvImportChoice {
public:
    virtual ~CsvImportChoice() = default;
    // Shows the column table and the settings and lets them be changed. False when cancelled; on
    // true the settings have passed AcceptImportSettings.
    virtual bool chooseImport(QList<CsvColumn>& columns, CsvImportSettings& settings) = 0;
};

// The column table of a header, every column imported.
QList<CsvColumn> BuildColumnTable(const QList<QByteArray>& headerCells, CsvHeaderFormat format);

// The checks of the dialog's OK: trims the form name, the title and the url of white space, then
// refuses, with the dialog's warning, the first setting that cannot be used.
bool AcceptImportSettings(CsvImportSettings& settings, const QList<CsvColumn>& columns, Reporter& reporter);

// The field a column makes of one cell of a record.
FormField ImportedField(const CsvColumn& column, const QByteArray& cell, qint32 selectFieldsBy);

// The most forms one import makes. Every form costs memory in the list and the editor, and a file
// with more records than this is not a set of web forms a person fills.
constexpr int kMaxImportedForms = 1000000;

enum class CsvImportStatus {
    Imported,
    CannotOpen, // not reported: the caller chose the file and knows it
    Empty,      // no first line; not reported
    Cancelled,
    NotReadable, // reported: the file broke off, is not a text file, or holds too much
};

struct CsvImportResult {
    CsvImportStatus status = CsvImportStatus::CannotOpen;
    int formsAdded = 0;
    QString detail; // why the file could not be opened or read, for callers that print it
    bool ok() const { return status == CsvImportStatus::Imported; }
};

// Creates one form per record of the file and appends them to the list, all or none: on any failure
// the list is left as it was. selectFieldsBy is the setting of that name (0 by number, 1 by value).
// A file of more than maxForms records is refused as a whole.
CsvImportResult ImportCsvFile(const QString& path, CsvHeaderFormat format, FormList& forms, CsvImportChoice& choice,
                              qint32 selectFieldsBy, Reporter& reporter, int maxForms = kMaxImportedForms);

// The two readers of the Import button: every column "text", or types given in the header.
inline CsvImportResult ImportCsv(const QString& path, FormList& forms, CsvImportChoice& choice, qint32 selectFieldsBy,
                                 Reporter& reporter) {
    return ImportCsvFile(path, CsvHeaderFormat::Plain, forms, choice, selectFieldsBy, reporter);
}
inline CsvImportResult ImportCsvWithTypes(const QString& path, FormList& forms, CsvImportChoice& choice,
                                          qint32 selectFieldsBy, Reporter& reporter) {
    return ImportCsvFile(path, CsvHeaderFormat::Typed, forms, choice, selectFieldsBy, reporter);
}
