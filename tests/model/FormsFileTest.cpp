/*
 * Checks how Storage saves and loads forms.dat and settings.dat, in the plain and the enciphered
 * encoding, by comparing file bytes, folder entries and reported lines. Where a test starts up as
 * the program would, LoadSettings comes before the forms, because missing settings keep forms.dat
 * from being read. A save keeps an unread forms.dat beside the new one, leaves the old files whole
 * when a write fails, and skips a write that would change nothing. A pair save that was cut short
 * is settled by the next load. The last tests cover malformed text and files of several megabytes.
 */
#include "EncryptionSecrets.h"
#include "FormsCodec.h"
#include "StorageTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Writes past the given size fail with EFBIG, as on a disk that fills up partway through a save.
class FileSizeLimit {
public:
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write call fails with EFBIG instead and the code under test gets to handle it.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays as it was, since an ordinary
        // process could not raise it again.
        const rlimit limit{bytes, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is lifted before the handler returns, so no write can meet the signal's default
    // action while the limit still stands. Both settings hold for the whole process, so an object
    // of this class should live only around the save.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    sighandler_t m_oldHandler;
};

// Hidden and system entries are included so that a side file left behind shows up, and sorting by
// name allows comparison with a fixed list.
QStringList folderEntries(const TempFolder& dir) {
    return QDir(dir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What a folder holds after a finished or undone save: the two files and no leftovers.
const QStringList kPair = {QStringLiteral("forms.dat"), QStringLiteral("settings.dat")};

// The forms cover the awkward shapes: a select field with and without options, a value number of
// -1, a form without fields, a non-ASCII name, and a title that contains the separator of the text
// encoding.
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
    // The header takes 28 bytes and the count of forms 4.
    EXPECT_EQ(f.formsBytes().size(), 32);
}

TEST(FormsFile, PlainRoundTripKeepsEveryMemberAndTheFileIsOwnerOnly) {
    StorageFixture f;
    f.storage.forms = sampleForms();
    ASSERT_TRUE(f.storage.SaveForms(f.storage.formsPath()));
    EXPECT_EQ(FileMode(f.storage.formsPath()), 0600);

    // A second fixture reads the bytes, so nothing left in memory by the first can stand in for
    // them.
    StorageFixture g;
    g.dir.write(QStringLiteral("forms.dat"), f.formsBytes());
    ASSERT_TRUE(g.storage.LoadForms(g.storage.formsPath(), false));
    EXPECT_EQ(g.storage.forms, sampleForms()); // the separator run stays as it was in this encoding
    EXPECT_EQ(g.reporter.count(), 0);
}

TEST(FormsFile, FileWithoutIdTableLoadsWithEmptyIdsAndGainsItOnSave) {
    StorageFixture f;
    const QByteArray old = ReadFixture(QStringLiteral("forms-without-ids.dat"));
    f.dir.write(QStringLiteral("forms.dat"), old);
    ASSERT_TRUE(f.storage.LoadForms(f.storage.formsPath(), false));
    ASSERT_EQ(f.storage.forms.count(), 2);
    // The file holds two names that differ only in case; loading renames the second, and the next
    // save writes the new name.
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
    // Apart from the added table the files differ only in the renamed form: its little-endian
    // length goes from 5 to 7 along with the two marker bytes.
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

    // The imported forms go after this one and are named in file order. "LOGIN" finds Login and
    // login_* in its way and gets two markers, while "Bank" meets the "bank" that was already in
    // the list.
    f.storage.forms.AddForm("bank", "", "", 0, 0);
    ASSERT_TRUE(f.storage.LoadForms(f.dir.file(QStringLiteral("export.dat")), true));
    QList<QByteArray> names;
    for (const FormRecord& form : f.storage.forms.forms())
        names << form.name;
    EXPECT_EQ(names, (QList<QByteArray>{"bank", "Login", "login_*", "LOGIN_*_*", "Bank_*"}));
}

TEST(FormsFile, DamagedFilesAreReportedAndAddNothing) {
    const QByteArray good = EncodePlainForms(sampleForms());
    QByteArray hugeCount = PlainHeader(0x7fffffff);
    QByteArray hugeString = PlainHeader(1);
    // Little-endian for 2147483647, here as a string length and above as a form count. Both exceed
    // the bytes that follow, so loading has to fail.
    hugeString += QByteArray("\xff\xff\xff\x7f", 4);
    QByteArray wrongHeader = good;
    wrongHeader[3] = 'X';
    // The cut in the id table takes away the last 3 bytes, the text "sid" itself, and leaves its
    // length behind. A table that is begun but not finished is damage, whereas a file with no
    // table at all loads.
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
        // In either mode the form already in the list stays and none is added from the file; just
        // the wording of the report depends on the mode.
        for (const bool importMode : {false, true}) {
            StorageFixture f;
            f.storage.forms.AddForm("existing", "", "", 1, 0);
            f.dir.write(QStringLiteral("forms.dat"), c.bytes);
            EXPECT_FALSE(f.storage.LoadForms(f.storage.formsPath(), importMode)) << c.what;
            EXPECT_EQ(f.storage.forms.count(), 1) << c.what;
            EXPECT_EQ(f.reporter.lines(),
                      QStringList{importMode
                                      ? QStringLiteral("Error: File format doesn't match selected program version.")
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
    // The refusal is silent: nothing is loaded and nothing is reported, and the import that
    // follows reads the same file.
    EXPECT_FALSE(f.storage.LoadForms(f.storage.formsPath(), false));
    EXPECT_EQ(f.storage.forms.count(), 0);
    EXPECT_TRUE(f.storage.LoadForms(f.storage.formsPath(), true));
    EXPECT_EQ(f.storage.forms.count(), 3);
    EXPECT_EQ(f.reporter.count(), 0);
}

TEST(FormsFile, FirstSaveOverAnUnreadFileKeepsTheOldOneBeside) {
    StorageFixture f;
    const QByteArray userForms = EncodePlainForms(sampleForms());
    f.dir.write(QStringLiteral("forms.dat"), userForms);
    // The file is made readable by others, so that the owner-only mode expected of the kept copy
    // below cannot simply come from the original.
    QFile::setPermissions(f.storage.formsPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    f.storage.LoadSettings(); // settings.dat missing: forms.dat is not read
    f.storage.LoadForms(f.storage.formsPath(), false);

    f.storage.SaveFormsFile();
    // The second save must not make another copy, as forms.dat is by then the program's own file.
    f.storage.SaveFormsFile();
    EXPECT_EQ(f.formsBytes(), PlainHeader(0));
    const QStringList backups = QDir(f.dir.path()).entryList({QStringLiteral("forms.dat.unread-*")});
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(f.storage.unreadFormsBackupPath(), f.dir.file(backups[0]));
    EXPECT_EQ(f.dir.read(backups[0]), userForms);
    EXPECT_EQ(FileMode(f.dir.file(backups[0])), 0600);

    // A file that was read is simply replaced.
    StorageFixture g;
    g.dir.write(QStringLiteral("forms.dat"), userForms);
    // With settings.dat present the forms are read at start, and that makes replacing the file
    // acceptable.
    g.dir.write(QStringLiteral("settings.dat"), ReadFixture(QStringLiteral("settings-default.dat")));
    g.storage.LoadSettings();
    ASSERT_TRUE(g.storage.LoadForms(g.storage.formsPath(), false));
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
    // A folder cannot be replaced by a file. The test leaves the error number open and checks just
    // the start of the message.
    QDir(g.dir.path()).mkdir(QStringLiteral("forms.dat"));
    EXPECT_FALSE(g.storage.SaveForms(g.storage.formsPath()));
    ASSERT_EQ(g.reporter.count(), 1);
    EXPECT_TRUE(g.reporter.texts()[0].startsWith(QStringLiteral("File open error ")));
    EXPECT_EQ(f.formsBytes(), "precious");
}

TEST(FormsFile, OnlyAFileTheProgramCouldNotReadIsKeptBeside) {
    const QByteArray plain = EncodePlainForms(sampleForms());
    StorageFixture keys;
    keys.storage.MakeEncryptionSecrets("pw");
    keys.storage.forms = sampleForms();
    keys.storage.SaveFormsFile();
    const QByteArray enciphered = keys.formsBytes();
    const QByteArray settings = ReadFixture(QStringLiteral("settings-default.dat"));
    // Puts a Storage into the encrypted state with the secrets the file was written under, without
    // going through a password check.
    auto encrypted = [&](Storage& s) {
        s.cipher = keys.storage.cipher;
        s.encryptionState = EncryptionState::Encrypted;
    };
    auto readPlain = [](Storage& s) { s.LoadForms(s.formsPath(), false); };
    // The kept flag turns on whether the contents reached the list. Importing forms.dat itself
    // counts as reading it, even without settings. In the last case new secrets replace the right
    // ones before loading, so the file does not decipher and has to be kept.
    struct Case {
        const char* what;
        QByteArray file;
        bool withSettings;
        std::function<void(Storage&)> read;
        bool kept;
    } cases[] = {
        {"first run without settings", plain, false, readPlain, true},
        {"damaged", "##Bramblequill: Save Forms##?", true, readPlain, true},
        {"read at start-up", plain, true, readPlain, false},
        {"read by importing forms.dat itself", plain, false, [](Storage& s) { s.LoadForms(s.formsPath(), true); },
         false},
        {"deciphered", enciphered, true,
         [&](Storage& s) {
             encrypted(s);
             s.LoadEncryptedForms();
         },
         false},
        {"enciphered under other secrets", enciphered, true,
         [&](Storage& s) {
             encrypted(s);
             s.MakeEncryptionSecrets("pw");
             s.LoadEncryptedForms();
         },
         true},
    };
    for (const Case& c : cases) {
        StorageFixture f;
        f.dir.write(QStringLiteral("forms.dat"), c.file);
        if (c.withSettings)
            f.dir.write(QStringLiteral("settings.dat"), settings);
        // The steps follow a program run: settings first, then the forms, then a save over
        // whatever was there.
        f.storage.LoadSettings();
        c.read(f.storage);
        f.storage.SaveFormsFile();
        const QStringList backups = QDir(f.dir.path()).entryList({QStringLiteral("forms.dat.unread-*")});
        ASSERT_EQ(backups.size(), c.kept ? 1 : 0) << c.what;
        if (c.kept) { // the bytes as they were: an enciphered file stays enciphered
            EXPECT_EQ(f.dir.read(backups[0]), c.file) << c.what;
        }
    }

    // The tool names its files itself and replaces what it is told to, even the data folder's forms.dat.
    StorageFixture f;
    f.dir.write(QStringLiteral("forms.dat"), plain);
    Storage tool(QString(), f.reporter);
    tool.setFormsPath(f.storage.formsPath());
    tool.setSettingsPath(f.storage.settingsPath());
    tool.MakeEncryptionSecrets("pw");
    ASSERT_TRUE(tool.SaveSettingsAndFormsFile() && tool.SaveForms(f.storage.formsPath()));
    // This Storage read nothing before it saved, and still no unread copy may appear beside the
    // pair.
    EXPECT_EQ(folderEntries(f.dir), kPair);
}

TEST(FormsFile, AWriteThatFailsPartwayLeavesTheOldFilesAsTheyWere) {
    // 2000 values of 100 bytes come to 200000 bytes, well past the limit of 65536 set below.
    FormList big;
    for (int i = 0; i < 2000; ++i)
        big.fields(big.AddForm("form " + QByteArray::number(i), "title", "http://127.0.0.1/", 1, 0))
            << TextField("name", QByteArray(100, 'v'));
    struct Case {
        const char* what;
        std::function<bool(Storage&)> save;
    } cases[] = {
        {"plain", [](Storage& s) { return s.SaveFormsFile(); }},
        {"enciphered",
         [](Storage& s) {
             s.MakeEncryptionSecrets("pw");
             return s.SaveFormsFile();
         }},
        {"settings",
         [](Storage& s) {
             // The salt alone is larger than the limit, so here the settings file is the one that
             // fails.
             s.settings.saltKey = QByteArray(200000, 's');
             return s.SaveSettings();
         }},
        {"both together",
         [](Storage& s) {
             s.MakeEncryptionSecrets("pw");
             return s.SaveSettingsAndFormsFile();
         }},
    };
    for (const Case& c : cases) {
        StorageFixture f;
        const QByteArray oldForms = EncodePlainForms(sampleForms());
        const QByteArray oldSettings = ReadFixture(QStringLiteral("settings-default.dat"));
        f.dir.write(QStringLiteral("forms.dat"), oldForms);
        f.dir.write(QStringLiteral("settings.dat"), oldSettings);
        ASSERT_TRUE(f.storage.LoadSettings());
        ASSERT_TRUE(f.storage.LoadForms(f.storage.formsPath(), false));
        // The list is swapped after loading, so the old file counts as read and no unread copy is
        // made that would upset the folder check.
        f.storage.forms = big;
        bool saved = true;
        {
            // The inner scope lifts the limit before the checks, whose own file access and output
            // should not run under it.
            FileSizeLimit limit(64 * 1024);
            saved = c.save(f.storage);
        }
        EXPECT_FALSE(saved) << c.what;
        EXPECT_EQ(f.reporter.lines(), QStringList{QStringLiteral("Error: File open error 27")}) << c.what; // EFBIG
        EXPECT_EQ(f.formsBytes(), oldForms) << c.what;
        // In the case that saves both, the forms are what does not fit. New settings on disk would
        // then hold secrets that do not belong to the old forms, so they have to stay as they were
        // as well.
        EXPECT_EQ(f.dir.read(QStringLiteral("settings.dat")), oldSettings) << c.what;
        EXPECT_EQ(folderEntries(f.dir), kPair) << c.what;
    }
}

TEST(FormsFile, SettingsAndFormsChangeTogetherOrNotAtAll) {
    StorageFixture f;
    f.storage.forms = sampleForms();
    ASSERT_TRUE(f.storage.SaveSettingsAndFormsFile());
    const QByteArray plain = f.formsBytes();

    // The new secrets cannot be written: forms.dat is not enciphered under them.
    f.storage.setSettingsPath(f.dir.file(QStringLiteral("missing/settings.dat")));
    f.storage.MakeEncryptionSecrets("pw");
    f.storage.settings.formsEncryption = true;
    EXPECT_FALSE(f.storage.SaveSettingsAndFormsFile());
    EXPECT_EQ(f.reporter.lines(), QStringList{QStringLiteral("Error: File open error 2")});
    EXPECT_EQ(f.formsBytes(), plain);
    EXPECT_EQ(folderEntries(f.dir), kPair);

    // The same secrets are saved again with a usable path, so the failed attempt must not have
    // spoiled the state in memory.
    f.storage.setSettingsPath(f.dir.file(QStringLiteral("settings.dat")));
    ASSERT_TRUE(f.storage.SaveSettingsAndFormsFile());
    EXPECT_EQ(folderEntries(f.dir), kPair);
    StorageFixture g;
    // A fresh Storage on the same folder has nothing but the two files and the password to get the
    // keys from, which proves that they belong together.
    Storage again(f.dir.path(), g.reporter);
    ASSERT_TRUE(again.LoadSettings());
    ASSERT_TRUE(again.CheckEncryptionPassword("pw"));
    ASSERT_TRUE(again.LoadEncryptedForms());
    EXPECT_EQ(again.forms.count(), 3);
    EXPECT_EQ(g.reporter.count(), 0);
}

TEST(FormsFile, APairSaveCutShortIsCompletedOrUndoneByTheNextLoad) {
    const QByteArray oldForms = EncodePlainForms(sampleForms());
    const QByteArray newForms = PlainHeader(0);
    const QByteArray settings = ReadFixture(QStringLiteral("settings-default.dat"));
    // The first 16 hex digits of the hash of settings.dat are part of the pending file's name. If
    // they match the settings on disk, those were written and the pending forms belong to them, so
    // they move into place. If not, the save stopped earlier and the pending file is dropped.
    const QString written = QString::fromLatin1(
        QCryptographicHash::hash(settings, QCryptographicHash::Sha256).toHex().left(16)); // names the settings
    struct Case {
        const char* what;
        QString pendingName;
        QByteArray expected;
    } cases[] = {
        {"killed after the settings were written", QStringLiteral("forms.dat.pending-") + written, newForms},
        {"killed before the settings were written", QStringLiteral("forms.dat.pending-0123456789abcdef"), oldForms},
    };
    for (const Case& c : cases) {
        StorageFixture f;
        f.dir.write(QStringLiteral("forms.dat"), oldForms);
        f.dir.write(QStringLiteral("settings.dat"), settings);
        f.dir.write(c.pendingName, newForms);
        // Files with a saving- name may be incomplete, so they are removed in both cases and not
        // taken over.
        f.dir.write(QStringLiteral("forms.dat.saving-Ab3dE9"), "killed between writing and renaming");
        f.dir.write(QStringLiteral("settings.dat.saving-xY12z0"), "killed between writing and renaming");
        ASSERT_TRUE(f.storage.LoadSettings()) << c.what;
        ASSERT_TRUE(f.storage.LoadForms(f.storage.formsPath(), false)) << c.what;
        EXPECT_EQ(f.formsBytes(), c.expected) << c.what;
        EXPECT_EQ(folderEntries(f.dir), kPair) << c.what;
        EXPECT_EQ(f.reporter.count(), 0) << c.what;
    }
}

TEST(FormsFile, AnEncryptedFileThatDoesNotDecipherIsAnErrorNotAnEmptyList) {
    StorageFixture keys;
    keys.storage.MakeEncryptionSecrets("pw");
    keys.storage.forms = sampleForms();
    keys.storage.SaveFormsFile();
    const QByteArray enciphered = keys.formsBytes();
    StorageFixture other;
    // The secrets are drawn from the clock's milliseconds: a new one gives new secrets.
    for (const std::uint32_t tick = TickCount(); TickCount() == tick;) {
    }
    // Salts and seeds are drawn afresh, so the same password leads to another key.
    other.storage.MakeEncryptionSecrets("pw"); // the same password, new secrets
    other.storage.forms = sampleForms();
    other.storage.SaveFormsFile();
    struct Case {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"enciphered under other secrets", other.formsBytes()},
        {"not enciphered at all", EncodePlainForms(sampleForms())},
        {"cut short", enciphered.left(64)},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        StorageFixture f;
        f.dir.write(QStringLiteral("forms.dat"), c.file);
        f.storage.cipher = keys.storage.cipher;
        EXPECT_FALSE(f.storage.LoadEncryptedForms()) << c.what;
        // An empty list without an error would be dangerous, because the next save could write it
        // over the forms.
        EXPECT_EQ(f.storage.forms.count(), 0) << c.what;
        EXPECT_EQ(f.reporter.lines(), QStringList{QStringLiteral("Error: Forms file has been corrupted.")}) << c.what;
    }
}

TEST(FormsFile, EncryptedRoundTripAndTheEmptyList) {
    StorageFixture f;
    f.storage.MakeEncryptionSecrets("pw");
    ASSERT_EQ(f.storage.encryptionState, EncryptionState::Encrypted);
    f.storage.SaveFormsFile();
    ASSERT_EQ(f.formsBytes().size(), 32);
    FormsCipher::Failure failure;
    // The empty list is 10 characters, the count and one separator, and 22 blanks fill the block
    // of 32.
    EXPECT_EQ(*f.storage.cipher.decrypt(f.formsBytes(), &failure), "0 ||||||||" + QByteArray(22, ' '));

    f.storage.forms = sampleForms();
    f.storage.SaveFormsFile();
    f.storage.forms.clear();
    f.storage.settings.formsEncryption = true;
    ASSERT_TRUE(f.storage.LoadEncryptedForms());
    FormList expected = sampleForms();
    // The title held a blank and eight bars, which is the separator. It loses one bar on saving,
    // or the reader would split the title there.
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

    // While locked, the list in memory can be empty although the file is not, so a save must leave
    // the file alone.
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

    // The decoder hands back the forms it got to and tells through the flag whether the text was
    // whole. A field count of 99999 with nothing behind it still gives the one form but is not
    // well formed. A negative count passes as an empty list.
    struct Case {
        const char* what;
        QByteArray text;
        int forms;
        bool wellFormed;
    } cases[] = {
        {"whole, with blank padding", whole + "       ", 3, true},
        {"empty", "", 0, false},
        {"count far beyond the items", "2147483647 ||||||||a ||||||||", 0, false},
        {"negative count", "-5 ||||||||", 0, true},
        {"field count beyond the items", "1 ||||||||n ||||||||t ||||||||u ||||||||1 ||||||||0 ||||||||99999 ||||||||",
         1, false},
        {"option count beyond the items",
         whole.left(whole.indexOf("2 ||||||||Denmark")) + "2000000000 ||||||||x ||||||||", 1, false},
        {"cut in the middle", whole.left(whole.size() / 2), 1, false},
        {"no separators at all", QByteArray(1000, '|'), 0, false},
        {"more after the last form", whole + "x ||||||||", 3, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so a decoder that does not set it fails the
        // check.
        bool wellFormed = !c.wellFormed;
        EXPECT_EQ(DecodeFormsText(c.text, &wellFormed).count(), c.forms) << c.what;
        EXPECT_EQ(wellFormed, c.wellFormed) << c.what;
    }
}

namespace {

// Several megabytes of forms, so that readers give memory back on the way: texts on either side of
// the compact texts' inline limit, options, non-ASCII and, where the encoding keeps them, zero bytes
// (deciphered text ends a block at its first zero byte).
FormList largeForms(bool zeroBytes = true) {
    FormList forms;
    for (int i = 0; i < 4000; ++i) {
        const QByteArray n = QByteArray::number(i);
        const int f =
            forms.AddForm("form " + n, "Ünïcode title " + n, "http://127.0.0.1/a/rather/long/path/" + n, i % 3, i % 3);
        // Even j gives a text of more than 23 bytes, which goes on the heap, and odd j a short one
        // such as v3999, which stays inline.
        for (int j = 0; j < 10; ++j) {
            const QByteArray value = j % 2 ? QByteArray("v") + n : QByteArray("a value past the limit ") + n;
            forms.fields(f) << FormField{j == 1 ? "password" : "text", "field" + QByteArray::number(j), value, {}, -1,
                                         "id" + QByteArray::number(j)};
        }
        forms.fields(f) << SelectField("choice", {"one", zeroBytes ? QByteArray("t\0wo", 4) : "two", "three"}, 1);
    }
    return forms;
}

} // namespace

TEST(FormsFile, LargeFilesReadWhileGivingTheirMemoryBackGiveTheSameForms) {
    const FormList forms = largeForms();
    const QByteArray plain = EncodePlainForms(forms);
    // The file has to exceed 2 MiB, or the reader might have no reason to give memory back on the
    // way.
    ASSERT_GT(plain.size(), 2 << 20);

    FormList read;
    bool headerMatched = false;
    // The encoded file is passed as a temporary that nobody else holds, so its buffer may be used
    // up while reading.
    ASSERT_TRUE(DecodePlainFormsConsuming(EncodePlainForms(forms), FormList(), &read, &headerMatched));
    EXPECT_EQ(read, forms);

    // A buffer someone else still holds is read, not used up.
    QByteArray held = plain;
    // Copying a QByteArray shares the buffer, so using it up here would destroy the bytes of held
    // and plain.
    ASSERT_TRUE(DecodePlainFormsConsuming(QByteArray(held), FormList(), &read, &headerMatched));
    EXPECT_EQ(read, forms);
    EXPECT_EQ(held, plain);

    // Damage found far into the file still leaves nothing read.
    EXPECT_FALSE(DecodePlainFormsConsuming(plain.left(plain.size() - 5), FormList(), &read, &headerMatched));
    EXPECT_TRUE(headerMatched);
    // The list still held the 4000 forms of the call before, so being empty shows that a failure
    // clears it.
    EXPECT_TRUE(read.isEmpty());

    bool wellFormed = false;
    EXPECT_EQ(DecodeFormsTextConsuming(QByteArray(EncodeFormsText(forms) + "      "), &wellFormed), forms);
    EXPECT_TRUE(wellFormed);
    const QByteArray text = EncodeFormsText(forms);
    // The cut takes three bars off the last separator, so the last field is incomplete and
    // dropped. The forms before it, and the earlier fields of the last form, stay.
    const FormList cut = DecodeFormsTextConsuming(text.left(text.size() - 3), &wellFormed);
    EXPECT_FALSE(wellFormed);
    ASSERT_EQ(cut.count(), forms.count());
    EXPECT_EQ(cut.at(0), forms.at(0));
    EXPECT_EQ(cut.fields(cut.count() - 1).size(), forms.fields(forms.count() - 1).size() - 1);
}

TEST(FormsFile, AnUnchangedListIsNotWrittenAgainAndEveryChangeIs) {
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        StorageFixture f;
        if (encrypted)
            f.storage.MakeEncryptionSecrets("pw");
        // Zero bytes are left out when encrypting, as they would not survive the round trip
        // compared below.
        f.storage.forms = largeForms(!encrypted);
        const QString path = f.storage.formsPath();
        // A save writes a new file and renames it over the old one, so the inode number changes
        // with each real write and stays when the write is skipped. Comparing bytes alone could
        // not tell the two apart.
        auto fileId = [&] {
            struct stat info {};
            ::stat(QFile::encodeName(path).constData(), &info);
            return info.st_ino;
        };
        ASSERT_TRUE(f.storage.SaveFormsFile());
        const auto first = fileId();
        const QByteArray bytes = f.formsBytes();
        ASSERT_TRUE(f.storage.SaveFormsFile());
        EXPECT_EQ(fileId(), first) << "an unchanged list leaves the file in place";
        EXPECT_EQ(f.formsBytes(), bytes);

        // A change of one byte deep in the list, the size unchanged, is written.
        FieldList& fields = f.storage.forms.fields(f.storage.forms.count() - 1);
        // The last form is number 3999, so this changes the final digit of its first value and
        // keeps the length. A comparison by size or of the first part of the file would miss it.
        fields[0].value = QByteArray("a value past the limit 3998");
        ASSERT_TRUE(f.storage.SaveFormsFile());
        EXPECT_NE(fileId(), first);
        EXPECT_EQ(f.formsBytes().size(), bytes.size());
        EXPECT_NE(f.formsBytes(), bytes);
        StorageFixture g;
        // The second fixture gets the cipher directly, so the encrypted file can be read without
        // settings or a password.
        g.storage.cipher = f.storage.cipher;
        g.dir.write(QStringLiteral("forms.dat"), f.formsBytes());
        ASSERT_TRUE(encrypted ? g.storage.LoadEncryptedForms() : g.storage.LoadForms(g.storage.formsPath(), false))
            << g.reporter.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(g.storage.forms, f.storage.forms);

        // The same bytes in a file others may read are written again, owner-only.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        // Changing permissions keeps the inode, so the new number after the save comes from a
        // rewrite. Equal bytes are not enough to skip it while others can read the file.
        const auto readable = fileId();
        ASSERT_TRUE(f.storage.SaveFormsFile());
        EXPECT_NE(fileId(), readable);
        EXPECT_EQ(FileMode(path), 0600);
    }
}
