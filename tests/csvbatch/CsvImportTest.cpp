/*
 * Runs whole CSV imports without a window: the bytes go to a temporary file, a script answers the
 * dialog, and the forms, the status and the messages are compared. The script runs first, and its
 * settings are checked only when it accepts. What a run leaves behind sits in a struct the test
 * owns, so forms can be put in the list beforehand and looked at afterwards. The value rules and
 * the settings check are also tested directly, without a file.
 */
#include "CsvImport.h"

#include "ScriptedReporter.h"
#include "TempFolder.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers the import dialog with a function of the column table and the settings, checking the
// settings the way its OK does.
class ScriptedImportChoice : public CsvImportChoice {
public:
    using Script = std::function<bool(QList<CsvColumn>&, CsvImportSettings&)>;
    // The reporter is held by reference and has to outlive this object; runImport passes the one
    // in Imported, which belongs to the test.
    ScriptedImportChoice(Reporter& reporter, Script script) : m_reporter(reporter), m_script(std::move(script)) {}

    // A script that returns false stands for Cancel: the settings are then not checked, so a
    // cancelled dialog gives no warning about them.
    bool chooseImport(QList<CsvColumn>& columns, CsvImportSettings& settings) override {
        shownColumns = columns;
        if (!m_script(columns, settings))
            return false;
        // The check trims the settings in place and warns through the same reporter. When it
        // refuses, the import ends as Cancelled, since no second try is scripted.
        return AcceptImportSettings(settings, columns, m_reporter);
    }

    QList<CsvColumn> shownColumns;

private:
    Reporter& m_reporter;
    Script m_script;
};

// Constant title and url, every column as read.
bool plainAnswer(QList<CsvColumn>&, CsvImportSettings& s) {
    // Title and url have to be set, or taken from a column, or the check refuses the settings. The
    // form name has a usable default.
    s.title = "Login page";
    s.url = "https://example.test/login";
    return true;
}

// Filled by reference, so that a test can add forms before the run and see whether they survive
// it.
struct Imported {
    CsvImportResult result;
    FormList forms;
    ScriptedReporter reporter;
};

// With selectFieldsBy 1 the cell of a select column is kept as its value; with 0 it is read as an
// option number counted from 1. A small maxForms lets a test reach the limit with a few records.
void runImport(Imported& out, const QByteArray& file, ScriptedImportChoice::Script script = plainAnswer,
               CsvHeaderFormat format = CsvHeaderFormat::Plain, qint32 selectFieldsBy = 1,
               int maxForms = kMaxImportedForms) {
    TempFolder folder;
    folder.write("in.csv", file);
    ScriptedImportChoice choice(out.reporter, std::move(script));
    out.result =
        ImportCsvFile(folder.file("in.csv"), format, out.forms, choice, selectFieldsBy, out.reporter, maxForms);
}

QByteArrayList fieldNames(const FormRecord& form) {
    QByteArrayList names;
    for (const FormField& f : form.fields)
        names << f.name;
    return names;
}

} // namespace

TEST(CsvImport, OneFormPerRecordNamedByTheRecordNumber) {
    Imported run;
    // Taken names are compared without regard to case: this one makes record 2 become Imported_2_*
    // although its letters differ.
    run.forms.AddForm("imported_2", "", "", 1, 0);
    // Both Imported_1 and Imported_1_* are taken, so the suffix has to be added twice, which gives
    // Imported_1_*_*.
    run.forms.AddForm("Imported_1", "", "", 1, 0);
    run.forms.AddForm("Imported_1_*", "", "", 1, 0);
    runImport(run, "Login,Password\r\nalice,secret\r\n\r\nbob,pw,extra\r\ncarol\r\n", [](auto& columns, auto& s) {
        // The blanks around the name are cut before the record number is added, or the names would
        // not come out as Imported_3.
        s.formName = "  Imported_  ";
        s.fillAction = FillActionFillSubmit;
        s.fieldsLinking = LinkByOrder;
        return plainAnswer(columns, s);
    });

    ASSERT_TRUE(run.result.ok());
    // The records are alice, the blank line, bob and carol.
    EXPECT_EQ(run.result.formsAdded, 4);
    EXPECT_EQ(run.reporter.count(), 0);
    ASSERT_EQ(run.forms.count(), 7);
    // Indexes 0 to 2 are the forms added before the import; new ones go to the end of the list.
    const FormRecord& first = run.forms.at(3);
    EXPECT_EQ(first.name, "Imported_1_*_*");
    EXPECT_EQ(first.title, "Login page");
    EXPECT_EQ(first.url, "https://example.test/login");
    EXPECT_EQ(first.fillAction, FillActionFillSubmit);
    EXPECT_EQ(first.fieldsLinking, LinkByOrder);
    ASSERT_EQ(first.fields.size(), 2);
    // The -1 is the option number of a field that has none; a select filled by number holds its
    // option there, counted from 0.
    EXPECT_EQ(first.fields[0], (FormField{"text", "Login", "alice", {}, -1, ""}));
    EXPECT_EQ(first.fields[1], (FormField{"text", "Password", "secret", {}, -1, ""}));
    // A blank line takes a number and makes a form without fields.
    EXPECT_EQ(run.forms.at(4).name, "Imported_2_*");
    EXPECT_TRUE(run.forms.at(4).fields.isEmpty());
    // Extra cells are ignored, missing ones give no field.
    EXPECT_EQ(run.forms.at(5).name, "Imported_3");
    EXPECT_EQ(fieldNames(run.forms.at(5)), (QByteArrayList{"Login", "Password"}));
    EXPECT_EQ(run.forms.at(6).name, "Imported_4");
    EXPECT_EQ(fieldNames(run.forms.at(6)), (QByteArrayList{"Login"}));
}

TEST(CsvImport, ColumnTableOfBothHeaderFormats) {
    Imported plain;
    // A plain header loses its outer blanks, but == has no meaning in it: the whole cell is the
    // name and the type stays text.
    runImport(plain, " Login , Remember==CHECKBOX\r\n", [&](auto& columns, auto& s) {
        EXPECT_EQ(columns.size(), 2);
        EXPECT_EQ(columns[0].nameInFile, "Login");
        EXPECT_EQ(columns[1].nameInFile, "Remember==CHECKBOX");
        EXPECT_EQ(columns[1].nameInForm, "Remember==CHECKBOX");
        EXPECT_EQ(columns[1].typeInForm, "text");
        EXPECT_TRUE(columns[1].import);
        return plainAnswer(columns, s);
    });
    EXPECT_TRUE(plain.result.ok());
    EXPECT_EQ(plain.result.formsAdded, 0) << "a header-only file succeeds with no form";

    Imported typed;
    runImport(
        typed, "Login,Remember==CHECKBOX,Colour==Paint,==x,Pick == select\r\nann,0,red,y,2\r\n",
        [&](auto& columns, auto& s) {
            EXPECT_EQ(columns.size(), 5);
            return plainAnswer(columns, s);
        },
        CsvHeaderFormat::Typed, 0);
    ASSERT_TRUE(typed.result.ok());
    ASSERT_EQ(typed.forms.count(), 1);
    const FieldList& f = typed.forms.at(0).fields;
    ASSERT_EQ(f.size(), 5);
    EXPECT_EQ(f[0], (FormField{"text", "Login", "ann", {}, -1, ""}));
    // The type is matched without regard to case, and the cell 0 turns into the word unchecked.
    EXPECT_EQ(f[1], (FormField{"checkbox", "Remember", "unchecked", {}, -1, ""}));
    // Paint is no known type, so the field falls back to text, yet the name still loses the part
    // from == on.
    EXPECT_EQ(f[2], (FormField{"text", "Colour", "red", {}, -1, ""}));
    // With nothing before the == there would be no name left, so the whole cell is kept as the
    // name.
    EXPECT_EQ(f[3], (FormField{"text", "==x", "y", {}, -1, ""}));
    // The cell 2 means the second option, stored as 1. The value stays empty, because the import
    // has no option texts to look it up in.
    EXPECT_EQ(f[4], (FormField{"select", "Pick", "", {}, 1, ""}));
}

TEST(CsvImport, ValuesByFieldType) {
    struct Case {
        QByteArray type, cell;
        qint32 selectFieldsBy;
        QByteArray value;
        qint32 valueNumber;
    };
    // For a checkbox, 0 and unchecked in small letters clear it, while Unchecked, 1 and even an
    // empty cell check it. A select read by number takes the leading number and subtracts one, so
    // " +3rd" gives 2; a number below 1 or no number gives -1. Read by value, the same cell 3
    // stays text.
    const QList<Case> cases = {
        {"checkbox", "0", 1, "unchecked", -1},
        {"checkbox", "unchecked", 1, "unchecked", -1},
        {"checkbox", "Unchecked", 1, "checked", -1},
        {"checkbox", "", 1, "checked", -1},
        {"checkbox", "1", 0, "checked", -1},
        {"select", "3", 0, "", 2},
        {"select", " +3rd", 0, "", 2},
        {"select", "0", 0, "", -1},
        {"select", "x", 0, "", -1},
        {"select", "-2", 0, "", -1},
        {"select", "3", 1, "3", -1},
        {"password", "0", 0, "0", -1},
    };
    for (const Case& c : cases) {
        CsvColumn column{"in file", "f", c.type, true};
        const FormField field = ImportedField(column, c.cell, c.selectFieldsBy);
        EXPECT_EQ(field.value, c.value) << c.type.constData() << " " << c.cell.constData();
        EXPECT_EQ(field.valueNumber, c.valueNumber) << c.type.constData() << " " << c.cell.constData();
        EXPECT_EQ(field.type, c.type);
        EXPECT_TRUE(field.options.isEmpty() && field.id.isEmpty());
    }
}

TEST(CsvImport, TitleAndUrlFromColumnsAndSkippedColumns) {
    Imported run;
    runImport(run, "Site,Address,Skip,Pick\r\nMail,https://mail.test,zz,3\r\n", [](auto& columns, auto& s) {
        columns[0].import = false; // the title column is not imported: no title
        columns[2].import = false;
        columns[3].nameInForm = "choice";
        columns[3].typeInForm = "select";
        s.titleFromColumn = true;
        s.titleColumn = 0;
        s.urlFromColumn = true;
        // Using a column for the url does not use it up: Address also becomes a field of the form
        // below.
        s.urlColumn = 1;
        return true;
    });
    ASSERT_TRUE(run.result.ok());
    ASSERT_EQ(run.forms.count(), 1);
    const FormRecord& form = run.forms.at(0);
    // The settings check lets a title column pass that is not imported; the form then gets an
    // empty title and the import still succeeds.
    EXPECT_EQ(form.title, "");
    EXPECT_EQ(form.url, "https://mail.test");
    ASSERT_EQ(form.fields.size(), 2);
    EXPECT_EQ(form.fields[0].name, "Address");
    // The new name and type come from the edited table. runImport's default selectFieldsBy of 1
    // keeps the 3 as text, so the option number stays -1.
    EXPECT_EQ(form.fields[1], (FormField{"select", "choice", "3", {}, -1, ""}));
}

TEST(CsvImport, OkRefusesUnusableSettingsInOrder) {
    const QList<CsvColumn> columns = {{"a", "a", "text", true}};
    struct Case {
        std::function<void(CsvImportSettings&)> change;
        QString refusal; // empty: accepted
    };
    // Blanks alone count as empty. Column index 1 is refused because the table has a single
    // column, and a title column never set is refused too. With both form name and url empty, just
    // the form name is reported, as the check stops at its first refusal. In the last case the
    // empty title does not matter, since a column supplies it.
    const QList<Case> cases = {
        {[](auto& s) { s.formName = " \t"; }, "'Forms' field is empty."},
        {[](auto& s) { s.title = "  "; }, "'Form title' field is empty."},
        {[](auto& s) { s.url.clear(); }, "'Form url' field is empty."},
        {[](auto& s) { s.titleFromColumn = true; }, "'Title from field' is not selected."},
        {[](auto& s) { s.urlFromColumn = true, s.urlColumn = 1; }, "'Url from field' is not selected."},
        {[](auto& s) { s.formName.clear(), s.url.clear(); }, "'Forms' field is empty."},
        {[](auto& s) { s.titleFromColumn = true, s.titleColumn = 0, s.title.clear(); }, ""},
    };
    for (const Case& c : cases) {
        // Each case starts from settings that would pass, so the one change is what causes the
        // refusal.
        CsvImportSettings s;
        s.title = "t";
        s.url = "u";
        c.change(s);
        ScriptedReporter reporter;
        EXPECT_EQ(AcceptImportSettings(s, columns, reporter), c.refusal.isEmpty()) << c.refusal.toStdString();
        EXPECT_EQ(reporter.lines(), c.refusal.isEmpty() ? QStringList() : QStringList{"Warning: " + c.refusal});
    }
    CsvImportSettings trimmed;
    trimmed.formName = " F_ ";
    trimmed.title = "\tT \r\n";
    trimmed.url = " U";
    ScriptedReporter reporter;
    ASSERT_TRUE(AcceptImportSettings(trimmed, columns, reporter));
    // Joined together, the three texts show a blank left at any end of any of them.
    EXPECT_EQ(trimmed.formName + trimmed.title + trimmed.url, "F_TU");
}

TEST(CsvImport, FailedImportsAddNothing) {
    FormList before;
    // One form already in the list makes both mistakes visible: a failed import that clears the
    // list and one that adds to it.
    before.AddForm("kept", "t", "u", 1, 0);

    Imported cancelled;
    cancelled.forms = before;
    runImport(cancelled, "a\r\n1\r\n", [](auto&, auto&) { return false; });
    EXPECT_EQ(cancelled.result.status, CsvImportStatus::Cancelled);
    EXPECT_EQ(cancelled.forms, before);

    Imported refused;
    refused.forms = before;
    runImport(refused, "a\r\n1\r\n", [](auto&, auto&) { return true; }); // no title: the dialog would stay open
    EXPECT_EQ(refused.result.status, CsvImportStatus::Cancelled);
    EXPECT_EQ(refused.reporter.lines(), QStringList{"Warning: 'Form title' field is empty."});

    Imported empty;
    empty.forms = before;
    runImport(empty, "");
    // An empty file has a status of its own and no message, unlike the binary file and the one
    // with too many records.
    EXPECT_EQ(empty.result.status, CsvImportStatus::Empty);
    EXPECT_EQ(empty.reporter.count(), 0);

    Imported binary;
    binary.forms = before;
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    // Two good records come before it, so forms already made from them must not stay in the list.
    runImport(binary, QByteArray("a\r\n1\r\n2\r\n\x01\x00\x02\r\n3\r\n", 17));
    EXPECT_EQ(binary.result.status, CsvImportStatus::NotReadable);
    EXPECT_EQ(binary.forms, before);
    ASSERT_EQ(binary.reporter.count(), 1);
    EXPECT_EQ(binary.reporter.reports()[0].caption, "Error");
    EXPECT_TRUE(binary.reporter.texts()[0].contains("not a text file")) << binary.reporter.texts()[0].toStdString();

    Imported tooMany;
    tooMany.forms = before;
    // The third record passes the limit of 2. The whole import is then refused instead of keeping
    // the first two forms.
    runImport(tooMany, "a\r\n1\r\n2\r\n3\r\n", plainAnswer, CsvHeaderFormat::Plain, 1, 2);
    EXPECT_EQ(tooMany.result.status, CsvImportStatus::NotReadable);
    EXPECT_EQ(tooMany.forms, before);
    EXPECT_EQ(tooMany.reporter.lines(),
              QStringList{"Error: The file holds more than 2 records; one import makes at most 2 forms."});

    FormList forms = before;
    ScriptedReporter reporter;
    ScriptedImportChoice choice(reporter, plainAnswer);
    // Called directly, ImportCsv shows no message for a file it can't open: the reason comes back
    // in detail and is left to the caller.
    const CsvImportResult missing = ImportCsv("/nonexistent/folder/in.csv", forms, choice, 1, reporter);
    EXPECT_EQ(missing.status, CsvImportStatus::CannotOpen);
    EXPECT_FALSE(missing.detail.isEmpty());
    EXPECT_EQ(forms, before);
    EXPECT_EQ(reporter.count(), 0);
}

TEST(CsvImport, KeepsBytesThatAreNotUtf8AndQuotedCellsOverLines) {
    Imported run;
    // Neither \xff\xfe nor \xc3 followed by \x28 is valid UTF-8. A trip through QString would put
    // replacement characters in their place, so names and values have to stay byte arrays all the
    // way.
    runImport(run, "N\xff\xfe,Note\r\n\xc3\x28,\"first\r\nsecond\"\r\n");
    ASSERT_TRUE(run.result.ok());
    ASSERT_EQ(run.forms.count(), 1);
    const FieldList& f = run.forms.at(0).fields;
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0].name, "N\xff\xfe");
    EXPECT_EQ(f[0].value, "\xc3\x28");
    EXPECT_EQ(f[1].value, "first\r\nsecond");
}
