/*
 * Runs the forms tool's commands on files in a temporary folder and checks the exit status, the
 * printed text and the files left behind. sampleFile() gives the bytes that several tests start
 * from, and kSampleJson the exact text show has to print for them, so a change to one needs a
 * change to the other. Status 0 is success, 1 a command that failed at its work, 2 a command line
 * that can't be used. No test relies on another's files, so they can run in any order.
 */
#include "ByteStream.h"
#include "CliTestSupport.h"
#include "FormsCodec.h"
#include "TempFolder.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The two names differ only in case, and the second is expected back as "login_*". The quotes in
// the title and the two-byte letter in the password try the escaping and the UTF-8 output. The
// select field's 1 counts from zero and means "Norway"; the password field has no options and
// carries -1.
QByteArray sampleFile() {
    FormList forms;
    const int i = forms.AddForm("Login", "Sign \"in\"", "http://127.0.0.1/", 2, 1);
    forms.fields(i) << FormField{"select", "c", "Norway", {"Denmark", "Norway"}, 1, "cid"}
                    << FormField{"password", "p", "s3cr\xc3\xa9t", {}, -1, ""};
    forms.AddForm("login", "", "", 0, 0);
    return EncodePlainForms(forms);
}

// The piece with the password is an ordinary literal, because a raw one would keep \xc3\xa9 as
// eight characters instead of two bytes. The newline at the end is part of what the tool prints.
const QByteArray kSampleJson =
    R"({"forms": [{"name": "Login", "title": "Sign \"in\"", "url": "http://127.0.0.1/", "fillAction": 2, )"
    R"("fieldsLinking": 1, "fields": [{"type": "select", "name": "c", "id": "cid", "value": "Norway", )"
    R"("options": ["Denmark", "Norway"], "valueNumber": 1}, {"type": "password", "name": "p", "id": "", )"
    "\"value\": \"s3cr\xc3\xa9t\", \"options\": [], \"valueNumber\": -1}]}, "
    R"({"name": "login_*", "title": "", "url": "", "fillAction": 0, "fieldsLinking": 0, "fields": []}]})"
    "\n";

} // namespace

TEST(StorageCommands, ShowPrintsTheFormsAsImportReadsThem) {
    TempFolder dir;
    dir.write(QStringLiteral("forms.dat"), sampleFile());
    const ToolResult r = RunTool({QStringLiteral("show"), dir.file(QStringLiteral("forms.dat"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, kSampleJson);

    dir.write(QStringLiteral("bad.dat"), "not a forms file");
    const ToolResult bad = RunTool({QStringLiteral("show"), dir.file(QStringLiteral("bad.dat"))});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_EQ(bad.err, "Error: File format doesn't match selected program version.\n");

    // The tool says which file and why, where the program's boxes give the bare "File open error %d".
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const QString none = dir.file(QStringLiteral("none.dat"));
    const QString folder = dir.file(QStringLiteral("folder"));
    const QString forms = dir.file(QStringLiteral("forms.dat"));
    const struct {
        QStringList args;
        QString err;
    } failures[] = {
        {{QStringLiteral("show"), none},
         QStringLiteral("Error: File open error: %1: No such file or directory\n").arg(none)},
        {{QStringLiteral("show"), folder}, QStringLiteral("Error: File open error: %1: Is a directory\n").arg(folder)},
        {{QStringLiteral("export"), forms, folder},
         QStringLiteral("Error: File open error: %1: Is a directory\n").arg(folder)},
    };
    for (const auto& c : failures) {
        const ToolResult r = RunTool(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(QString::fromUtf8(r.err), c.err);
    }
}

// A full disk under the output is a failure with the system's reason, not a success with nothing shown.
TEST(StorageCommands, OutputThatCannotBeWrittenFailsTheCommand) {
    TempFolder dir;
    dir.write(QStringLiteral("forms.dat"), sampleFile());
    const QString full = QStringLiteral("/dev/full");
    // /dev/full opens normally, but every write to it fails for lack of space. Short output may
    // wait in a buffer, so the failure may first show when the buffer is flushed at the end.
    // --version is tried too, as a command that prints without being given a forms file.
    for (const QStringList& args : {QStringList{QStringLiteral("show"), dir.file(QStringLiteral("forms.dat"))},
                                    QStringList{QStringLiteral("--version")}}) {
        const ToolResult r = RunTool(args, {}, {}, full);
        EXPECT_EQ(r.exitCode, 1) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.err, "bramblequill-forms: the output could not be written: No space left on device\n");
    }
}

TEST(StorageCommands, EncryptNeverLeavesAFileNobodyCanRead) {
    TempFolder dir;
    dir.write(QStringLiteral("forms.dat"), sampleFile());
    const QString forms = dir.file(QStringLiteral("forms.dat"));
    // Source and target are the same file, and the folder for the settings doesn't exist. Were the
    // forms replaced before the settings were written, the only copy would be enciphered with
    // secrets that are stored nowhere. So the file must keep its bytes, and no temporary file may
    // stay, hidden ones included.
    const ToolResult failed = RunTool(
        {QStringLiteral("encrypt"), forms, forms, QStringLiteral("--settings"), QStringLiteral("/nonexistent/s.dat")},
        "pw\n");
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(dir.read(QStringLiteral("forms.dat")), sampleFile());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("forms.dat")});

    // A file enciphered under other secrets is an error, not an empty list.
    const QString settings = dir.file(QStringLiteral("settings.dat"));
    const QString other = dir.file(QStringLiteral("other.dat"));
    ASSERT_EQ(
        RunTool({QStringLiteral("encrypt"), forms, forms, QStringLiteral("--settings"), settings}, "pw\n").exitCode, 0);
    dir.write(QStringLiteral("plain.dat"), sampleFile());
    // Both runs use the password "pw", but each writes its own settings file. other.dat therefore
    // accepts the password, and the mismatch comes out only when the forms are deciphered: the
    // error is about the forms file, not about a wrong password.
    ASSERT_EQ(RunTool({QStringLiteral("encrypt"), dir.file(QStringLiteral("plain.dat")),
                       dir.file(QStringLiteral("o.dat")), QStringLiteral("--settings"), other},
                      "pw\n")
                  .exitCode,
              0);
    const ToolResult shown = RunTool(
        {QStringLiteral("show"), forms, QStringLiteral("--encrypted"), QStringLiteral("--settings"), other}, "pw\n");
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_TRUE(shown.out.isEmpty()) << shown.out.constData();
    EXPECT_EQ(shown.err, "Error: Forms file has been corrupted.\n");
}

TEST(StorageCommands, TheFilesItWritesLeaveNoCopiesBehind) {
    TempFolder dir;
    dir.write(QStringLiteral("forms.dat"), sampleFile());
    dir.write(QStringLiteral("src.dat"), sampleFile());
    dir.write(QStringLiteral("u.csv"), "p\nnew secret\n");
    dir.write(QStringLiteral("i.csv"), "user\nbob\n");
    // The commands run in this order on the same forms.dat. encrypt has to be last, because
    // update-csv and import-csv work on it as a plain file. The bare file names work because
    // RunTool gets the folder as its third argument.
    const QList<QStringList> commands = {
        {QStringLiteral("export"), QStringLiteral("src.dat"), QStringLiteral("forms.dat")},
        {QStringLiteral("update-csv"), QStringLiteral("forms.dat"), QStringLiteral("--form"), QStringLiteral("Login"),
         QStringLiteral("--csv"), QStringLiteral("u.csv")},
        {QStringLiteral("import-csv"), QStringLiteral("i.csv"), QStringLiteral("--title"), QStringLiteral("T"),
         QStringLiteral("--url"), QStringLiteral("U"), QStringLiteral("--into"), QStringLiteral("forms.dat")},
        {QStringLiteral("encrypt"), QStringLiteral("forms.dat"), QStringLiteral("forms.dat"),
         QStringLiteral("--settings"), QStringLiteral("settings.dat")},
    };
    for (const QStringList& args : commands) {
        const ToolResult r = RunTool(args, "pw\n", dir.path());
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        QStringList expected = {QStringLiteral("forms.dat"), QStringLiteral("i.csv"), QStringLiteral("src.dat"),
                                QStringLiteral("u.csv")};
        if (args.first() == QLatin1String("encrypt"))
            expected << QStringLiteral("settings.dat");
        expected.sort();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), expected) << args.first().toStdString();
    }
    // update-csv put "new secret" into the field p of Login; after the encryption that text must
    // not be found in the file.
    EXPECT_FALSE(dir.read(QStringLiteral("forms.dat")).contains("new secret"));
}

TEST(StorageCommands, OlderFormatsAndExport) {
    TempFolder dir;
    ByteWriter w; // a 1.5 file: one form, no fields
    // The order is the layout: number of forms, name, title, address, fill action, number of
    // fields. It holds no linking value, so show prints fieldsLinking as 0.
    w.u32(1);
    w.string("Old");
    w.string("T");
    w.string("U");
    w.i32(1);
    w.u32(0);
    dir.write(QStringLiteral("old.dat"), w.data());
    const QString old = dir.file(QStringLiteral("old.dat"));
    const QString out = dir.file(QStringLiteral("out.dat"));
    // --format names the layout of the file that is read, not of the one written: show reads
    // out.dat below without it.
    EXPECT_EQ(RunTool({QStringLiteral("export"), old, out, QStringLiteral("--format"), QStringLiteral("1.5")}).exitCode,
              0);
    // Forms can hold passwords, so only the owner may read or write the file.
    EXPECT_EQ(FileMode(out), 0600);
    const ToolResult shown = RunTool({QStringLiteral("show"), out});
    EXPECT_TRUE(shown.out.contains(R"("name": "Old", "title": "T", "url": "U", "fillAction": 1, "fieldsLinking": 0)"));

    // This also tries the --format=VALUE spelling. The same bytes were read as 1.5 above, so the
    // error comes from reading them under another layout.
    const ToolResult wrong = RunTool({QStringLiteral("show"), old, QStringLiteral("--format=1.6-1.8")});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.err, "Error: File format doesn't match selected program version.\n");
}

TEST(StorageCommands, EncryptThenShowWithThePasswordFromStandardInput) {
    TempFolder dir;
    dir.write(QStringLiteral("forms.dat"), sampleFile());
    const QString plain = dir.file(QStringLiteral("forms.dat"));
    const QString enc = dir.file(QStringLiteral("enc.dat"));
    const QString settings = dir.file(QStringLiteral("settings.dat"));

    const ToolResult made =
        RunTool({QStringLiteral("encrypt"), plain, enc, QStringLiteral("--settings"), settings}, "hunter2\n");
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    EXPECT_EQ(dir.read(QStringLiteral("enc.dat")).size() % 32, 0);
    EXPECT_FALSE(dir.read(QStringLiteral("enc.dat")).contains("Login"));
    EXPECT_EQ(FileMode(enc), 0600);

    const QStringList show = {QStringLiteral("show"), enc, QStringLiteral("--encrypted"), QStringLiteral("--settings"),
                              settings};
    const ToolResult shown = RunTool(show, "hunter2\n");
    EXPECT_EQ(shown.exitCode, 0) << shown.err.constData();
    EXPECT_EQ(shown.out, kSampleJson);

    const ToolResult wrong = RunTool(show, "hunter3\n");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.err, "Error: Wrong password.\n");
    EXPECT_TRUE(wrong.out.isEmpty());

    const ToolResult s = RunTool({QStringLiteral("settings"), settings});
    const QJsonObject json = QJsonDocument::fromJson(s.out).object();
    // The object has one member for each value that settings prints, so a value added to the
    // output changes this number.
    EXPECT_EQ(json.size(), 41);
    EXPECT_EQ(json.value(QStringLiteral("formsEncryption")).toBool(), true);
    EXPECT_EQ(json.value(QStringLiteral("passwordVerifier")).toString().size(), 64);
    EXPECT_EQ(json.value(QStringLiteral("hotKeySave")).toInteger(), 5701638);
    // QJsonObject keeps its keys sorted, so the order in which they were printed has to be checked
    // on the text. The test doesn't fix the value of seedIv, so it is taken from the parsed
    // object.
    EXPECT_TRUE(s.out.startsWith(R"({"windowLeft": 20, "windowTop": 20, "windowWidth": 750)"));
    EXPECT_TRUE(
        s.out.endsWith("\"seedIv\": " + QByteArray::number(json.value(QStringLiteral("seedIv")).toInt()) + "}\n"));
}

TEST(StorageCommands, UsageErrorsExitWithTwo) {
    // No file "a" is set up here, so a tool that opened it before checking the whole command line
    // would end with 1 instead of 2. The cases with --encrypted and encrypt fail because they lack
    // --settings.
    const QList<QStringList> cases = {
        {},
        {QStringLiteral("frobnicate")},
        {QStringLiteral("show")},
        {QStringLiteral("show"), QStringLiteral("a"), QStringLiteral("--bogus")},
        {QStringLiteral("show"), QStringLiteral("a"), QStringLiteral("--format"), QStringLiteral("2.0")},
        {QStringLiteral("show"), QStringLiteral("a"), QStringLiteral("--encrypted")},
        {QStringLiteral("encrypt"), QStringLiteral("a"), QStringLiteral("b")},
        {QStringLiteral("settings")},
    };
    for (const QStringList& args : cases) {
        const ToolResult r = RunTool(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains("usage: bramblequill-forms")) << args.join(QLatin1Char(' ')).toStdString();
    }
    // The command line is right and only the file is missing, so the status is 1.
    const ToolResult settingsMissing = RunTool({QStringLiteral("settings"), QStringLiteral("/nonexistent/s.dat")});
    EXPECT_EQ(settingsMissing.exitCode, 1);
}

TEST(StorageCommands, SetChangesPlainSettingsAndRefusesTheRestLeavingTheFileUntouched) {
    TempFolder folder;
    const QString settings = folder.file("settings.dat");
    // A missing file starts from the defaults.
    ASSERT_EQ(RunTool({"set", settings, "fillSubmitDelayMs=2500", "hotKeySave=0x00530003", "startWithWindows=false"})
                  .exitCode,
              0);
    const QByteArray written = folder.read("settings.dat");
    const QJsonObject shown = QJsonDocument::fromJson(RunTool({"settings", settings}).out).object();
    EXPECT_EQ(shown.value("fillSubmitDelayMs").toInt(), 2500);
    // set takes hexadecimal after 0x, while settings prints a decimal number: 0x00530003 comes
    // back as 5439491.
    EXPECT_EQ(shown.value("hotKeySave").toInteger(), 0x00530003);
    EXPECT_FALSE(shown.value("startWithWindows").toBool());
    EXPECT_TRUE(shown.value("useCurrentForm").toBool());

    // The pair pageIdentification=1 and passwordVerifier=AB checks that one refused change holds
    // back the other named with it. passwordVerifier and formsEncryption are printed by settings
    // but can't be set. A bad name or value gives 1; only an argument without "=" counts as a
    // usage error and gives 2.
    const struct {
        QStringList args;
        int exitCode;
        const char* says;
    } refused[] = {
        {{"fillSubmitDelayMs=0"}, 1, "fillSubmitDelayMs must be a number from 1 to 60000"},
        {{"afterGoAction=3"}, 1, "afterGoAction must be a number from 0 to 2"},
        {{"batchDelaySeconds=ten"}, 1, "batchDelaySeconds must be a number"},
        {{"pageIdentification=1", "passwordVerifier=AB"}, 1, "\"passwordVerifier\" is not a setting"},
        {{"formsEncryption=1"}, 1, "\"formsEncryption\" is not a setting"},
        {{"noSuchSetting=1"}, 1, "\"noSuchSetting\" is not a setting"},
        {{"useCurrentForm"}, 2, "is not NAME=VALUE"},
    };
    for (const auto& r : refused) {
        const ToolResult result = RunTool(QStringList{"set", settings} + r.args);
        EXPECT_EQ(result.exitCode, r.exitCode) << r.says;
        EXPECT_TRUE(result.err.contains(r.says)) << result.err.toStdString();
        EXPECT_EQ(folder.read("settings.dat"), written) << r.says;
    }
    EXPECT_EQ(FileMode(settings), 0600);
}
