// The CSV import: forms made from a file, plain and typed, with the title and url from constants or
// from columns, and the file's forms joined to a list that already holds some.
#include "CsvImport.h"
#include "FuzzSupport.h"

#include <QSet>
#include <cstdio>

namespace {

// Imports every column and takes the title and the url from the first two columns where the file
// has them; otherwise from constants.
class FromColumns : public CsvImportChoice {
public:
    explicit FromColumns(bool useColumns) : m_useColumns(useColumns) {}
    bool chooseImport(QList<CsvColumn>& columns, CsvImportSettings& settings) override {
        settings.title = "Imported";
        settings.url = "http://127.0.0.1/";
        if (m_useColumns && columns.size() >= 2) {
            settings.titleFromColumn = settings.urlFromColumn = true;
            settings.titleColumn = 0;
            settings.urlColumn = 1;
            columns[1].import = false;
        }
        SilentReporter reporter;
        return AcceptImportSettings(settings, columns, reporter);
    }

private:
    bool m_useColumns;
};

FuzzInputFile& InputFile() {
    static FuzzInputFile file;
    return file;
}

void Import(const QString& path, CsvHeaderFormat format, bool useColumns, qint32 selectFieldsBy) {
    FormList forms;
    forms.AddForm("Imported_", "Before", "http://127.0.0.1/", FillActionFill, LinkByName);
    const QList<FormRecord> before = forms.forms();
    FromColumns choice(useColumns);
    SilentReporter reporter;
    const CsvImportResult result = ImportCsvFile(path, format, forms, choice, selectFieldsBy, reporter);
    if (!result.ok()) {
        FUZZ_CHECK(forms.forms() == before); // all or none
        return;
    }
    FUZZ_CHECK(forms.count() == before.size() + result.formsAdded);
    QSet<QString> names;
    for (int i = 0; i < forms.count(); ++i) {
        const QString folded = FoldedName(forms.name(i));
        FUZZ_CHECK(!names.contains(folded)); // every name unique, ignoring case
        names.insert(folded);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString& path = InputFile().write(FuzzBytes(data, size));
    Import(path, CsvHeaderFormat::Plain, false, 1);
    Import(path, CsvHeaderFormat::Typed, true, 0);
    return 0;
}
