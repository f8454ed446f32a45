/*
 * Turns the records of a CSV file into forms. ImportCsvFile reads the header into a column table,
 * lets the choice object change that table and the settings, and then builds one form per record,
 * with ImportedField making each field. AcceptImportSettings is not called here: implementations
 * of the choice must run it before they return true. The caller's list is touched only in the last
 * step, so each earlier return leaves it unchanged.
 */
#include "CsvImport.h"

#include "CsvText.h"
#include "TextRules.h"

#include <QFile>

// In the typed format "City == TEXT" gives the name "City" and the type "text". In the plain
// format the whole cell is the name, and the type keeps its default.
QList<CsvColumn> BuildColumnTable(const QList<QByteArray>& headerCells, CsvHeaderFormat format) {
    QList<CsvColumn> columns;
    columns.reserve(headerCells.size());
    for (const QByteArray& cell : headerCells) {
        CsvColumn column;
        if (format == CsvHeaderFormat::Typed) {
            const CsvTypedName typed = SplitTypedHeaderCell(cell);
            column.nameInFile = typed.name;
            column.typeInForm = typed.type;
        } else {
            column.nameInFile = cell;
        }
        column.nameInForm = column.nameInFile;
        columns.append(column);
    }
    return columns;
}

// Trimming changes the caller's settings even when a check then refuses them. A constant or a
// column index is checked only if its source is the chosen one, so an unused title column of -1
// does no harm.
bool AcceptImportSettings(CsvImportSettings& settings, const QList<CsvColumn>& columns, Reporter& reporter) {
    settings.formName = TrimWhiteSpace(settings.formName);
    settings.title = TrimWhiteSpace(settings.title);
    settings.url = TrimWhiteSpace(settings.url);
    const auto refuse = [&](const char* text) {
        reporter.message(QStringLiteral("Warning"), QString(), QString::fromLatin1(text), ReportIcon::Message);
        return false;
    };
    const auto isColumn = [&](int i) { return i >= 0 && i < columns.size(); };
    if (settings.formName.isEmpty())
        return refuse("'Forms' field is empty.");
    if (!settings.titleFromColumn && settings.title.isEmpty())
        return refuse("'Form title' field is empty.");
    if (!settings.urlFromColumn && settings.url.isEmpty())
        return refuse("'Form url' field is empty.");
    if (settings.titleFromColumn && !isColumn(settings.titleColumn))
        return refuse("'Title from field' is not selected.");
    if (settings.urlFromColumn && !isColumn(settings.urlColumn))
        return refuse("'Url from field' is not selected.");
    return true;
}

// For a checkbox only the exact cells "0" and "unchecked" clear it; anything else, an empty cell
// included, checks it. A select filled by number gets no text value: a cell number of 3 is stored
// as valueNumber 2, and zero or less leaves the field's default.
FormField ImportedField(const CsvColumn& column, const QByteArray& cell, qint32 selectFieldsBy) {
    FormField field;
    field.type = column.typeInForm;
    field.name = column.nameInForm;
    if (field.type == "checkbox") {
        field.value = (cell == "0" || cell == "unchecked") ? QByteArray("unchecked") : QByteArray("checked");
    } else if (field.type == "select" && selectFieldsBy == 0) {
        const int n = LeadingNumber(cell);
        if (n > 0)
            field.valueNumber = n - 1;
    } else {
        field.value = cell;
    }
    return field;
}

namespace {

// "%s%d", then "_*" while the name is taken by a form of the list or one this import made.
QByteArray importedFormName(const QByteArray& base, qint64 record, UniqueNames& names) {
    return names.make(base + QByteArray::number(record));
}

CsvImportResult failed(CsvImportStatus status, const QString& detail = QString()) {
    CsvImportResult result;
    result.status = status;
    result.detail = detail;
    return result;
}

} // namespace

CsvImportResult ImportCsvFile(const QString& path, CsvHeaderFormat format, FormList& forms, CsvImportChoice& choice,
                              qint32 selectFieldsBy, Reporter& reporter, int maxForms) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(CsvImportStatus::CannotOpen, file.errorString());
    CsvReader reader(file);

    QList<QByteArray> cells;
    if (!reader.readHeader(cells, format)) {
        // readHeader also returns false for a file without a first line, so the error state tells
        // an empty file from a failed read.
        if (reader.error() == CsvReadError::None)
            return failed(CsvImportStatus::Empty);
        reporter.error(reader.errorString());
        return failed(CsvImportStatus::NotReadable, reader.errorString());
    }
    QList<CsvColumn> columns = BuildColumnTable(cells, format);
    CsvImportSettings settings;
    if (!choice.chooseImport(columns, settings))
        return failed(CsvImportStatus::Cancelled);

    // The new forms are collected apart and join the list only when the whole file has been read.
    FormList added;
    UniqueNames names({&forms, &added});
    qint64 record = 0;
    while (reader.ReadCsvRecord(cells)) {
        // The counter goes up before the test, so with maxForms at 2 the third record refuses the
        // file. It also numbers the forms: the base "Imported_" makes "Imported_1" for the first
        // record, if that name is free.
        if (++record > maxForms) {
            const QString why =
                QStringLiteral("The file holds more than %1 records; one import makes at most %1 forms.").arg(maxForms);
            reporter.error(why);
            return failed(CsvImportStatus::NotReadable, why);
        }
        FormRecord form;
        form.name = importedFormName(settings.formName, record, names);
        // A title or url taken from a column starts empty and stays so when the record is too
        // short to reach that column.
        form.title = settings.titleFromColumn ? QByteArray() : settings.title;
        form.url = settings.urlFromColumn ? QByteArray() : settings.url;
        form.fillAction = settings.fillAction;
        form.fieldsLinking = settings.fieldsLinking;
        // With three columns, a record of five cells loses the last two, and a record of two cells
        // makes a form without the third field.
        const qsizetype n = std::min(cells.size(), columns.size());
        form.fields.reserve(n);
        for (qsizetype j = 0; j < n; ++j) {
            const CsvColumn& column = columns.at(j);
            if (!column.import)
                continue;
            if (settings.titleFromColumn && j == settings.titleColumn)
                form.title = cells.at(j);
            if (settings.urlFromColumn && j == settings.urlColumn)
                form.url = cells.at(j);
            form.fields.append(ImportedField(column, cells.at(j), selectFieldsBy));
        }
        added.appendForm(std::move(form));
    }
    // The loop ends the same way at the end of the file and on a read error. Without this test the
    // forms read before an error would be imported as if the file were complete.
    if (reader.error() != CsvReadError::None) {
        reporter.error(reader.errorString());
        return failed(CsvImportStatus::NotReadable, reader.errorString());
    }

    CsvImportResult result;
    result.status = CsvImportStatus::Imported;
    // Count before the next line, which moves the collected forms away.
    result.formsAdded = added.count();
    forms.appendAll(std::move(added));
    return result;
}
