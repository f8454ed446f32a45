#include "FormsCodec.h"
#include "StorageTestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

FormList sampleForms() {
    FormList forms;
    const int a = forms.AddForm("Login", "Sign in", "http://127.0.0.1/login", 2, 1);
    forms.fields(a) << TextField("user", "alice", "u1") << SelectField("country", {"Denmark", "Norway"}, 1)
                    << FormField{"checkbox", "remember", "checked", {}, -1, ""};
    forms.AddForm("Empty", "", "", 0, 2);
    const int c = forms.AddForm("Ünïcode", "t ||||||||", "", 1, 0);
    forms.fields(c) << FormField{"select", "s", "x", {}, -1, "sid"};
    return forms;
}

} // namespace

TEST(FormsFile, EmptyListIsExactlyHeaderAndZero) {
    StorageFixture f;
    ASSERT_TRUE(f.storage.SaveForms(f.storage.formsPath()));
    EXPECT_EQ(f.formsBytes(), PlainHeader(0));
    EXPECT_EQ(f.formsBytes().size(), 32);
}

TEST(FormsFile, PlainRoundTripKeepsEveryMemberAndTheFileIsOwnerOnly) {
    StorageFixture f;
    f.storage.forms = sampleForms();
    ASSERT_TRUE(f.storage.SaveForms(f.storage.formsPath()));
    EXPECT_EQ(FileMode(f.storage.formsPath()), 0600);

    StorageFixture g;
    g.dir.write(QStringLiteral("forms.dat"), f.formsBytes());
    ASSERT_TRUE(g.storage.LoadForms(g.storage.formsPath(), 0, false));
    EXPECT_EQ(g.storage.forms, sampleForms()); // the separator run stays as it was in this encoding
    EXPECT_EQ(g.reporter.count(), 0);
}

TEST(FormsFile, FileWithoutIdTableLoadsWithEmptyIdsAndGainsItOnSave) {
    StorageFixture f;
    const QByteArray old = ReadFixture(QStringLiteral("forms-without-ids.dat"));
    f.dir.write(QStringLiteral("forms.dat"), old);
    ASSERT_TRUE(f.storage.LoadForms(f.storage.formsPath(), 0, false));
    ASSERT_EQ(f.storage.forms.count(), 2);
    EXPECT_EQ(f.storage.forms.at(1).name, "login_*");
    EXPECT_EQ(f.storage.forms.at(0).fields.size(), 2);
    EXPECT_EQ(f.storage.forms.at(0).fields[1].options, (QList<QByteArray>{"Denmark", "Norway"}));
    EXPECT_EQ(f.storage.forms.at(0).fields[0].valueNumber, -1);
    for (const FormRecord& form : f.storage.forms.forms())
        for (const FormField& field : form.fields)
            EXPECT_TRUE(field.id.isEmpty());

    ASSERT_TRUE(f.storage.SaveForms(f.storage.formsPath()));
    ByteWriter ids; // the id table: per form M, then M empty strings
    ids.u32(2);
    ids.u32(0);
    ids.u32(0);
    ids.u32(1);
    ids.u32(0);
    QByteArray expected = old;
    expected.replace(QByteArray("\x05\0\0\0login", 9), QByteArray("\x07\0\0\0login_*", 11));
    EXPECT_EQ(f.formsBytes(), expected + ids.data());
}

TEST(FormsFile, NamesAreMadeUniqueIgnoringCaseAgainstTheListAndTheFile) {
    StorageFixture f;
    FormList file;
    file.AddForm("Login", "", "", 1, 0);
    file.AddForm("login", "", "", 1, 0);
    file.AddForm("LOGIN", "", "", 1, 0);
    file.AddForm("Bank", "", "", 1, 0);
    f.dir.write(QStringLiteral("export.dat"), EncodePlainForms(file));

    f.storage.forms.AddForm("bank", "", "", 0, 0);
    ASSERT_TRUE(f.storage.LoadForms(f.dir.file(QStringLiteral("export.dat")), 1, true));
    QList<QByteArray> names;
    for (const FormRecord& form : f.storage.forms.forms())
        names << form.name;
    EXPECT_EQ(names, (QList<QByteArray>{"bank", "Login", "login_*", "LOGIN_*_*", "Bank_*"}));
}

TEST(FormsFile, DamagedFilesAreReportedAndAddNothing) {
    const QByteArray good = EncodePlainForms(sampleForms());
    QByteArray hugeCount = PlainHeader(0x7fffffff);
    QByteArray hugeString = PlainHeader(1);
    hugeString += QByteArray("\xff\xff\xff\x7f", 4);
    QByteArray wrongHeader = good;
    wrongHeader[3] = 'X';
    struct Case {
        const char* what;
        QByteArray bytes;
        bool headerOk;
    } cases[] = {
        {"cut in the form table", good.left(50), true},
        {"cut in the field table", good.left(good.size() / 2), true},
        {"cut in the id table", good.left(good.size() - 3), true},
        {"count larger than the file", hugeCount, true},
        {"string longer than the file", hugeString, true},
        {"header only, no count", good.left(28), true},
        {"wrong header", wrongHeader, false},
        {"empty file", QByteArray(), false},
    };
    for (const Case& c : cases) {
        for (const bool importMode : {false, true}) {
            StorageFixture f;
            f.storage.forms.AddForm("existing", "", "", 1, 0);
            f.dir.write(QStringLiteral("forms.dat"), c.bytes);
            EXPECT_FALSE(f.storage.LoadForms(f.storage.formsPath(), 1, importMode)) << c.what;
            EXPECT_EQ(f.storage.forms.count(), 1) << c.what;
            EXPECT_EQ(f.reporter.lines(),
                      QStringList{importMode ? QStringLiteral("Error: File format doesn't match selected program version.")
                                             : QStringLiteral("Error: Forms file has been corrupted.")})
                << c.what;
        }
    }
}

TEST(FormsFile, IsNotReadOnAFirstRunWithoutSettingsButImportIs) {
    StorageFixture f;
    f.dir.write(QStringLiteral("forms.dat"), EncodePlainForms(sampleForms()));
    f.storage.LoadSettings();
    ASSERT_TRUE(f.storage.settingsWereMissing);
    EXPECT_FALSE(f.storage.LoadForms(f.storage.formsPath(), 0, false));
    EXPECT_EQ(f.storage.forms.count(), 0);
    EXPECT_TRUE(f.storage.LoadForms(f.storage.formsPath(), 0, true));
    EXPECT_EQ(f.storage.forms.count(), 3);
    EXPECT_EQ(f.reporter.count(), 0);
}

TEST(FormsFile, FirstSaveOverAnUnreadFileKeepsTheOldOneBeside) {
    StorageFixture f;
    const QByteArray userForms = EncodePlainForms(sampleForms());
    f.dir.write(QStringLiteral("forms.dat"), userForms);
    f.storage.LoadSettings(); // settings.dat missing: forms.dat is not read
    f.storage.LoadForms(f.storage.formsPath(), 0, false);

    f.storage.SaveFormsFile();
    f.storage.SaveFormsFile();
    EXPECT_EQ(f.formsBytes(), PlainHeader(0));
    const QStringList backups = QDir(f.dir.path()).entryList({QStringLiteral("forms.dat.unread-*")});
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(f.storage.unreadFormsBackupPath(), f.dir.file(backups[0]));
    EXPECT_EQ(f.dir.read(backups[0]), userForms);

    // A file that was read is simply replaced.
    StorageFixture g;
    g.dir.write(QStringLiteral("forms.dat"), userForms);
    g.dir.write(QStringLiteral("settings.dat"), ReadFixture(QStringLiteral("settings-default.dat")));
    g.storage.LoadSettings();
    ASSERT_TRUE(g.storage.LoadForms(g.storage.formsPath(), 0, false));
    g.storage.SaveFormsFile();
    EXPECT_TRUE(QDir(g.dir.path()).entryList({QStringLiteral("forms.dat.unread-*")}).isEmpty());
}

TEST(FormsFile, FailedWriteReportsAndKeepsTheOldFile) {
    StorageFixture f;
    f.dir.write(QStringLiteral("forms.dat"), "precious");
    f.dir.write(QStringLiteral("blocker"), "a file where a folder should be");
    EXPECT_FALSE(f.storage.SaveForms(f.dir.file(QStringLiteral("blocker/export.dat"))));
    EXPECT_EQ(f.reporter.lines(), QStringList{QStringLiteral("Error: File open error 20")}); // ENOTDIR

    // A folder sitting where forms.dat should be: the write fails, the folder is untouched.
    StorageFixture g;
    QDir(g.dir.path()).mkdir(QStringLiteral("forms.dat"));
    EXPECT_FALSE(g.storage.SaveForms(g.storage.formsPath()));
    ASSERT_EQ(g.reporter.count(), 1);
    EXPECT_TRUE(g.reporter.texts()[0].startsWith(QStringLiteral("File open error ")));
    EXPECT_EQ(f.formsBytes(), "precious");
}

TEST(FormsFile, EncryptedRoundTripAndTheEmptyList) {
    StorageFixture f;
    f.storage.MakeEncryptionSecrets("pw");
    ASSERT_EQ(f.storage.encryptionState, EncryptionState::Encrypted);
    f.storage.SaveFormsFile();
    ASSERT_EQ(f.formsBytes().size(), 32);
    FormsCipher::Failure failure;
    EXPECT_EQ(*f.storage.cipher.decrypt(f.formsBytes(), &failure), "0 ||||||||" + QByteArray(22, ' '));

    f.storage.forms = sampleForms();
    f.storage.SaveFormsFile();
    f.storage.forms.clear();
    f.storage.settings.formsEncryption = true;
    ASSERT_TRUE(f.storage.LoadEncryptedForms());
    FormList expected = sampleForms();
    expected.title(2) = "t |||||||"; // the separator inside a text is shortened for good
    EXPECT_EQ(f.storage.forms, expected);
    EXPECT_EQ(f.reporter.count(), 0);
}

TEST(FormsFile, SaveFormsFileFollowsEncryptionAndLock) {
    StorageFixture f;
    f.storage.forms = sampleForms();
    f.storage.SaveFormsFile();
    EXPECT_TRUE(f.formsBytes().startsWith("##Bramblequill"));

    f.storage.MakeEncryptionSecrets("pw");
    f.storage.SaveFormsFile();
    const QByteArray encrypted = f.formsBytes();
    EXPECT_FALSE(encrypted.startsWith("##Bramblequill"));
    EXPECT_EQ(encrypted.size() % 32, 0);

    f.storage.formsLockState = FormsLockState::Locked;
    f.storage.forms.clear();
    f.storage.SaveFormsFile();
    EXPECT_EQ(f.formsBytes(), encrypted);

    // Export while encrypted still writes the plain encoding.
    f.storage.forms = sampleForms();
    ASSERT_TRUE(f.storage.SaveForms(f.dir.file(QStringLiteral("export.dat"))));
    EXPECT_TRUE(f.dir.read(QStringLiteral("export.dat")).startsWith("##Bramblequill"));
}

TEST(FormsText, ValueNumbersAndMalformedTextParseWithoutHarm) {
    const QByteArray whole = EncodeFormsText(sampleForms());
    EXPECT_TRUE(whole.contains("||||||||-1 ||||||||")); // value number -1 as text
    EXPECT_EQ(DecodeFormsText(whole).count(), 3);

    struct Case {
        const char* what;
        QByteArray text;
        int forms;
    } cases[] = {
        {"empty", "", 0},
        {"count far beyond the items", "2147483647 ||||||||a ||||||||", 0},
        {"negative count", "-5 ||||||||", 0},
        {"field count beyond the items", "1 ||||||||n ||||||||t ||||||||u ||||||||1 ||||||||0 ||||||||99999 ||||||||", 1},
        {"option count beyond the items", whole.left(whole.indexOf("2 ||||||||Denmark")) + "2000000000 ||||||||x ||||||||", 1},
        {"cut in the middle", whole.left(whole.size() / 2), 1},
        {"no separators at all", QByteArray(1000, '|'), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeFormsText(c.text).count(), c.forms) << c.what;
}
