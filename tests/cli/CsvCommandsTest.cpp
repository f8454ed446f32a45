/*
 * Checks the CSV import and update commands from outside, by running the tool on files in a
 * temporary folder. Each test writes its CSV and forms files, runs a command, then compares the
 * exit code, the two output streams and the saved forms. The printed JSON goes through formsOf,
 * and its result through namesOf or fieldSummary, so that expectations fit in short lists and
 * strings. Saved results are read back with the tool's own show command or compared byte for byte.
 */
#include "CliTestSupport.h"
#include "FormsCodec.h"
#include "TempFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Output that is not JSON fails the test here but still returns, as an empty array. ASSERT cannot
// be used in a function that returns a value, so callers check names or sizes before they index.
QJsonArray formsOf(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.constData();
    return doc.object().value(QStringLiteral("forms")).toArray();
}

QStringList namesOf(const QJsonArray& forms) {
    QStringList names;
    for (const QJsonValue& f : forms)
        names << f.toObject().value(QStringLiteral("name")).toString();
    return names;
}

// Joins the fields in order as "type name=value/valueNumber", for example "select size=S/0". A
// missing valueNumber would read as 0, the same as the first option, while -1 appears only when
// the JSON says so.
QString fieldSummary(const QJsonObject& form) {
    QStringList parts;
    for (const QJsonValue& v : form.value(QStringLiteral("fields")).toArray()) {
        const QJsonObject f = v.toObject();
        // The three strings are put in by one call, so a percent sign followed by a digit in a
        // name is not taken for a later placeholder.
        parts << QStringLiteral("%1 %2=%3/%4")
                     .arg(f.value(QStringLiteral("type")).toString(), f.value(QStringLiteral("name")).toString(),
                          f.value(QStringLiteral("value")).toString())
                     .arg(f.value(QStringLiteral("valueNumber")).toInt());
    }
    return parts.join(QStringLiteral(", "));
}

// With --typed, the part after == in a heading sets the field's type. The rows give both checkbox
// states, one usable option number (2) and one that is no number (x).
const QByteArray kLogins = "Login,Remember==checkbox,Site,Plan==select\r\n"
                           "alice,0,Mail,2\r\n"
                           "bob,yes,News,x\r\n";

} // namespace

// Sets nearly every import option in one run, so the expected fields show how they combine: a
// column can be renamed and retyped, or give titles and yet be skipped.
TEST(CsvCommands, ImportCsvAnswersTheImportDialogFromItsOptions) {
    TempFolder dir;
    dir.write(QStringLiteral("in.csv"), kLogins);
    const ToolResult r =
        RunTool({QStringLiteral("import-csv"), dir.file(QStringLiteral("in.csv")), QStringLiteral("--typed"),
                 QStringLiteral("--form-name"), QStringLiteral("Acct-"), QStringLiteral("--title-column"),
                 QStringLiteral("Site"), QStringLiteral("--url"), QStringLiteral("https://mail.test/"),
                 QStringLiteral("--skip"), QStringLiteral("Site"), QStringLiteral("--rename"),
                 QStringLiteral("Login=user:password"), QStringLiteral("--fill-action"), QStringLiteral("2"),
                 QStringLiteral("--fields-linking"), QStringLiteral("1"), QStringLiteral("--select-by"),
                 QStringLiteral("number")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    const QJsonArray forms = formsOf(r.out);
    ASSERT_EQ(namesOf(forms), (QStringList{"Acct-1", "Acct-2"}));
    const QJsonObject first = forms[0].toObject();
    // The title column is skipped, so the forms get no title.
    EXPECT_EQ(first.value(QStringLiteral("title")).toString(), QString());
    EXPECT_EQ(first.value(QStringLiteral("url")).toString(), QStringLiteral("https://mail.test/"));
    EXPECT_EQ(first.value(QStringLiteral("fillAction")).toInt(), 2);
    EXPECT_EQ(first.value(QStringLiteral("fieldsLinking")).toInt(), 1);
    // Login became user with type password through --rename. Plan's 2 counts options from 1 and is
    // stored from 0, hence /1; the value stays empty because the CSV gives no option text.
    EXPECT_EQ(fieldSummary(first),
              QStringLiteral("password user=alice/-1, checkbox Remember=unchecked/-1, select Plan=/1"));
    // "yes" checks the box as 0 unchecks it, and x, being no number, leaves the select at -1
    // without failing the import.
    EXPECT_EQ(fieldSummary(forms[1].toObject()),
              QStringLiteral("password user=bob/-1, checkbox Remember=checked/-1, select Plan=/-1"));
}

TEST(CsvCommands, ImportCsvIntoAFormsFileAppendsAndSaves) {
    TempFolder dir;
    dir.write(QStringLiteral("in.csv"), "Login\r\nann\r\nben\r\n");
    FormList existing;
    // Differs from the import's first default name, Imported_1, only in case, which is enough to
    // count as a clash.
    existing.AddForm("imported_1", "t", "u", 1, 0);
    dir.write(QStringLiteral("forms.dat"), EncodePlainForms(existing));
    const QString into = dir.file(QStringLiteral("forms.dat"));
    const QStringList args = {QStringLiteral("import-csv"), dir.file(QStringLiteral("in.csv")),
                              QStringLiteral("--title"),    QStringLiteral("T"),
                              QStringLiteral("--url"),      QStringLiteral("U"),
                              QStringLiteral("--into"),     into};
    const ToolResult r = RunTool(args);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Only the new forms are printed. The clashing one gets the suffix _*, while Imported_2 keeps
    // its name.
    EXPECT_EQ(namesOf(formsOf(r.out)), (QStringList{"Imported_1_*", "Imported_2"}));
    // A second run reads the file itself, which shows that the import was saved after the existing
    // form and not just printed.
    const ToolResult shown = RunTool({QStringLiteral("show"), into});
    EXPECT_EQ(namesOf(formsOf(shown.out)), (QStringList{"imported_1", "Imported_1_*", "Imported_2"}));

    // A forms file that does not exist yet is made.
    const QString fresh = dir.file(QStringLiteral("new.dat"));
    QStringList freshArgs = args;
    // Works only while the --into path stays the last of args.
    freshArgs.last() = fresh;
    ASSERT_EQ(RunTool(freshArgs).exitCode, 0);
    EXPECT_EQ(namesOf(formsOf(RunTool({QStringLiteral("show"), fresh}).out)),
              (QStringList{"Imported_1", "Imported_2"}));
}

// Each refused import must print nothing on standard output and leave the existing forms file as
// it was.
TEST(CsvCommands, ImportCsvRefusals) {
    TempFolder dir;
    dir.write(QStringLiteral("in.csv"), kLogins);
    dir.write(QStringLiteral("empty.csv"), "");
    FormList existing;
    existing.AddForm("kept", "t", "u", 1, 0);
    const QByteArray before = EncodePlainForms(existing);
    dir.write(QStringLiteral("forms.dat"), before);
    const QString in = dir.file(QStringLiteral("in.csv"));
    const QString t = QStringLiteral("--title"), u = QStringLiteral("--url");

    struct Case {
        QStringList args;
        int exitCode;
        QByteArray err; // the start of standard error
    };
    // Exit code 2 goes with options that are wrong in themselves: two that exclude each other, an
    // unknown field type, a number out of range. Code 1 goes with empty form details, columns the
    // file lacks and CSV files that cannot be used. A single space counts as empty.
    const QList<Case> cases = {
        {{in, u, "U"}, 1, "Warning: 'Form title' field is empty.\n"},
        {{in, t, "T"}, 1, "Warning: 'Form url' field is empty.\n"},
        {{in, t, "T", u, "U", "--form-name", " "}, 1, "Warning: 'Forms' field is empty.\n"},
        {{in, t, " ", "--url-column", "Site"}, 1, "Warning: 'Form title' field is empty.\n"},
        {{in, "--title-column", "Nope", u, "U"},
         1,
         "bramblequill-forms: --title-column: the file has no column Nope\n"},
        {{in, t, "T", "--title-column", "Site", u, "U"},
         2,
         "bramblequill-forms: give either --title or --title-column"},
        {{in, t, "T", u, "U", "--rename", "Login=user:colour"},
         2,
         "bramblequill-forms: --rename Login=user:colour: colour"},
        {{in, t, "T", u, "U", "--fill-action", "3"}, 2, "bramblequill-forms: --fill-action takes a number from 0 to 2"},
        {{in, t, "T", u, "U", "--skip", "Nope"}, 1, "bramblequill-forms: --skip: the file has no column Nope\n"},
        {{dir.file(QStringLiteral("empty.csv")), t, "T", u, "U"}, 1, "bramblequill-forms: "},
        {{dir.file(QStringLiteral("none.csv")), t, "T", u, "U"}, 1, "bramblequill-forms: cannot open "},
    };
    for (const Case& c : cases) {
        const ToolResult r = RunTool(QStringList{QStringLiteral("import-csv")} + c.args +
                                     QStringList{QStringLiteral("--into"), dir.file(QStringLiteral("forms.dat"))});
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, c.exitCode) << what << "\n" << r.err.constData();
        EXPECT_TRUE(r.err.startsWith(c.err)) << what << "\n" << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty()) << what;
        // All cases share this file, so a case that wrote to it would make the later ones fail
        // too; the first failure is the one to look at.
        EXPECT_EQ(dir.read(QStringLiteral("forms.dat")), before) << what;
    }
}

// Updates one form of three from a CSV, then checks that a missing CSV or an unknown form changes
// nothing.
TEST(CsvCommands, UpdateCsvAppliesSavesAndReportsOnStandardError) {
    TempFolder dir;
    FormList forms;
    forms.AddForm("other", "", "", 1, 0);
    // AddForm returns the new form's index, which is needed to reach its fields.
    const int i = forms.AddForm("Shop", "Shop", "https://shop.test/", 1, 0);
    forms.fields(i) << FormField{"text", "user", "", {}, -1, "u1"}
                    << FormField{"checkbox", "keep", "checked", {}, -1, "k1"}
                    << FormField{"select", "size", "S", {"S", "M", "L"}, 0, "s1"};
    // Also matches SHOP when case is ignored, so the update has to settle on the first match, at
    // index 1.
    forms.AddForm("shop", "", "", 1, 0);
    dir.write(QStringLiteral("forms.dat"), EncodePlainForms(forms));
    // One field per row: its id, then its new value. The third cell of the first row must have no
    // effect, and 4 is beyond the three options of size.
    dir.write(QStringLiteral("u.csv"), "u1,carol,ignored\r\nk1,0\r\ns1,4\r\n");
    const QString file = dir.file(QStringLiteral("forms.dat"));

    const ToolResult r = RunTool({QStringLiteral("update-csv"), file, QStringLiteral("--form"), QStringLiteral("SHOP"),
                                  QStringLiteral("--csv"), dir.file(QStringLiteral("u.csv")),
                                  QStringLiteral("--linking"), QStringLiteral("id"), QStringLiteral("--orientation"),
                                  QStringLiteral("vertical"), QStringLiteral("--select-by"), QStringLiteral("number")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // An option number out of range is reported, yet the run still succeeds and the other fields
    // are updated.
    EXPECT_TRUE(r.err.contains("ATTENTION!: There is no option N 4 in the 'size' field\n")) << r.err.constData();
    const QJsonArray printed = formsOf(r.out);
    ASSERT_EQ(namesOf(printed), QStringList{"Shop"});
    // size keeps S/0, its state before the update, because option 4 does not exist.
    const QString expected = QStringLiteral("text user=carol/-1, checkbox keep=unchecked/-1, select size=S/0");
    EXPECT_EQ(fieldSummary(printed[0].toObject()), expected);
    const QJsonArray saved = formsOf(RunTool({QStringLiteral("show"), file}).out);
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(fieldSummary(saved[1].toObject()), expected);

    // Read again after the successful update, since that run has already changed the file.
    const QByteArray before = dir.read(QStringLiteral("forms.dat"));
    const ToolResult missing =
        RunTool({QStringLiteral("update-csv"), file, QStringLiteral("--form"), QStringLiteral("Shop"),
                 QStringLiteral("--csv"), dir.file(QStringLiteral("no.csv"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "Error: File not found\n");
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_EQ(dir.read(QStringLiteral("forms.dat")), before);

    const ToolResult noForm =
        RunTool({QStringLiteral("update-csv"), file, QStringLiteral("--form"), QStringLiteral("Nobody"),
                 QStringLiteral("--csv"), dir.file(QStringLiteral("u.csv"))});
    EXPECT_EQ(noForm.exitCode, 1);
    EXPECT_EQ(dir.read(QStringLiteral("forms.dat")), before);
}
