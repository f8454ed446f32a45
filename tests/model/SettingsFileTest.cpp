/*
 * Pins down the settings file byte for byte and the way Storage loads and saves it. The stored
 * fixture is the reference: saving default settings must give exactly those bytes, and the damaged
 * inputs are made by patching a copy of it at fixed offsets. A missing file, a bad file and a
 * failed save are told apart by the return value, the reported lines and the settingsWereMissing
 * flag. A change in the order or width of the fields breaks the offsets here as well as the
 * fixture.
 */
#include "SettingsCodec.h"
#include "StorageTestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

QByteArray defaultFile() {
    return ReadFixture(QStringLiteral("settings-default.dat"));
}

// Offsets of the fields that come before the first string.
constexpr qsizetype kSplitterOffset = 30 + 5 * 4;
// Good for the default file alone: a string with its length at offset 82 comes before this field,
// so a longer string would push the field further back.
constexpr qsizetype kReservedAOffset = 86 + 1;

// Works on its own copy and returns it. The offset is not checked and must leave four bytes before
// the end.
QByteArray withInt(QByteArray file, qsizetype offset, qint32 value) {
    qToLittleEndian(value, file.data() + offset);
    return file;
}

} // namespace

TEST(SettingsFile, DefaultsWriteTheKnownFileAndReadBack) {
    StorageFixture f;
    EXPECT_FALSE(f.storage.LoadSettings());
    EXPECT_TRUE(f.storage.settingsWereMissing);
    EXPECT_EQ(f.storage.settings, AppSettings{});
    ASSERT_TRUE(f.storage.SaveSettings());
    EXPECT_FALSE(f.storage.settingsWereMissing);
    EXPECT_EQ(f.dir.read(QStringLiteral("settings.dat")), defaultFile());
    EXPECT_EQ(defaultFile().size(), 152);
    EXPECT_EQ(FileMode(f.storage.settingsPath()), 0600);

    StorageFixture g;
    g.dir.write(QStringLiteral("settings.dat"), defaultFile());
    // Spoils one value first, so that equality with the defaults shows the file was really read.
    g.storage.settings.windowWidth = 0;
    EXPECT_TRUE(g.storage.LoadSettings());
    EXPECT_EQ(g.storage.settings, AppSettings{});
    EXPECT_EQ(g.reporter.count(), 0);
}

// The second storage starts from nothing but the bytes of the first, so a field left out by either
// the writer or the reader shows up as a difference.
TEST(SettingsFile, BothPasswordsMakeItGrowTo298AndEveryFieldRoundTrips) {
    StorageFixture f;
    AppSettings& s = f.storage.settings;
    s.protectWithPassword = true;
    s.protectPasswordHash = QByteArray(64, 'A');
    f.storage.MakeEncryptionSecrets("pw");
    s.formsEncryption = true;
    s.windowLeft = -5;
    s.hotKeyFill = 0xFFFF000F;
    s.reservedA = 77;
    s.reservedB = -3;
    s.generatorDigits = false;
    ASSERT_TRUE(f.storage.SaveSettings());
    EXPECT_EQ(f.dir.read(QStringLiteral("settings.dat")).size(), 298);

    StorageFixture g;
    g.dir.write(QStringLiteral("settings.dat"), f.dir.read(QStringLiteral("settings.dat")));
    ASSERT_TRUE(g.storage.LoadSettings());
    EXPECT_EQ(g.storage.settings, s); // reserved fields too
}

// The limit is applied while decoding: 120 and even -1 come back as 180, while 400 stays as
// stored.
TEST(SettingsFile, DividerBelowTheMinimumReadsAsTheMinimum) {
    struct Case {
        qint32 stored, loaded;
    } cases[] = {{120, 180}, {-1, 180}, {180, 180}, {400, 400}};
    for (const Case& c : cases) {
        AppSettings s;
        ASSERT_EQ(DecodeSettings(withInt(defaultFile(), kSplitterOffset, c.stored), &s), SettingsDecodeResult::Ok);
        EXPECT_EQ(s.splitterPosition, c.loaded) << c.stored;
    }
    AppSettings s;
    DecodeSettings(withInt(defaultFile(), kReservedAOffset, 1234), &s);
    EXPECT_EQ(s.reservedA, 1234);
}

TEST(SettingsFile, BadFilesAreReportedAndLeaveTheDefaults) {
    QByteArray otherVersion = defaultFile();
    otherVersion[28] = '6';
    QByteArray noTerminator = defaultFile();
    noTerminator[29] = 'x';
    QByteArray hugeString = defaultFile();
    qToLittleEndian<quint32>(0x7fffffff, hugeString.data() + 82);
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"other version", otherVersion},
        {"header not terminated", noTerminator},
        {"truncated", defaultFile().left(100)},
        {"header only", defaultFile().left(30)},
        {"string longer than the file", hugeString},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        StorageFixture f;
        f.dir.write(QStringLiteral("settings.dat"), c.bytes);
        f.storage.settings = AppSettings{};
        // These zeros differ from the defaults, so the comparison below passes only if a failed
        // load puts the defaults back.
        f.storage.settings.windowWidth = 0; // what a fresh start would hold before reading
        f.storage.settings.hotKeySave = 0;
        EXPECT_FALSE(f.storage.LoadSettings()) << c.what;
        EXPECT_EQ(f.reporter.lines(), QStringList{QStringLiteral("Error: Wrong settings.dat")}) << c.what;
        EXPECT_EQ(f.storage.settings, AppSettings{}) << c.what;
        // A damaged file still counts as present, so it is not taken for a first run.
        EXPECT_FALSE(f.storage.settingsWereMissing);
    }
}

TEST(SettingsFile, FailedSaveKeepsTheFileAndTheFirstRunFlag) {
    StorageFixture f;
    f.storage.LoadSettings();
    // A folder of the same name makes opening the file for writing fail.
    QDir(f.dir.path()).mkdir(QStringLiteral("settings.dat"));
    EXPECT_FALSE(f.storage.SaveSettings());
    EXPECT_TRUE(f.storage.settingsWereMissing);
    ASSERT_EQ(f.reporter.count(), 1);
    EXPECT_TRUE(f.reporter.texts()[0].startsWith(QStringLiteral("File open error ")));
}
