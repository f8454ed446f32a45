// The GNOME custom-shortcut writer against a private gsettings backend: the keyfile backend in a
// temporary folder, with the fixture schemas of tests/fixtures/gnome-schemas.
#include "GnomeCustomShortcuts.h"

#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Schema whose custom-keybindings key holds the list of entry paths; an entry takes effect in
// GNOME only when its path is in that list.
const QString kList = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
// Schema of a single entry. The trailing colon is needed because gsettings addresses a relocatable
// schema as schema:path, so an entry's path is appended directly.
const QString kEntry = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:");
const QString kFolder = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");
// The second field of each action serves twice: save-form ends the entry's path
// (bramblequill-save-form/) and becomes the command's option (--save-form).
const HotKeyActions kActions = {{162, QStringLiteral("save-form"), QStringLiteral("Save web form")},
                                {164, QStringLiteral("fill-form"), QStringLiteral("Fill web form")},
                                {166, QStringLiteral("fill-and-submit"), QStringLiteral("Fill and submit")}};
// A stored key has the virtual key in its high 16 bits and the modifier flags in its low ones:
// 0x00570006 is 0x57 (W) with 6 = 2 (Ctrl) + 4 (Alt). Action 166 has 0, so its entry is written
// with an empty binding.
const QHash<int, quint32> kKeys = {{162, 0x00570006}, {164, 0x00460006}, {166, 0}};

// Gives each test its own settings store. The writer under test and the helpers get the same
// environment, so get() reads what add() wrote, through gsettings itself and not through the
// writer's code.
class GnomeShortcuts : public ::testing::Test {
protected:
    // Only the copy handed to child processes is changed, not the environment of the test program.
    // With the keyfile backend the settings land below XDG_CONFIG_HOME, so they go to the
    // temporary folder and not to the settings of whoever runs the tests.
    GnomeShortcuts() {
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("GSETTINGS_BACKEND", "keyfile");
        environment.insert("GSETTINGS_SCHEMA_DIR", QStringLiteral(BQ_GNOME_SCHEMAS));
        environment.insert("XDG_CONFIG_HOME", folder.path());
    }
    // What gsettings itself reads back.
    QString get(const QString& schema, const QString& key) {
        // The result is GVariant text, so strings come back with their quotes, as in
        // 'gnome-terminal'; the expectations in the tests include them. Failures use EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start("gsettings", {"get", schema, key});
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    // The value must be GVariant text too, so callers put quotes around strings. A failed ASSERT
    // leaves only this helper; the calling test runs on, already marked as failed.
    void set(const QString& schema, const QString& key, const QString& value) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start("gsettings", {"set", schema, key, value});
        ASSERT_TRUE(process.waitForFinished(30000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    // Text that does not parse makes value() throw, which fails the test instead of passing for an
    // empty list.
    QStringList list() { return GnomeCustomShortcuts::parseStringArray(get(kList, "custom-keybindings")).value(); }
    QString entryKey(const QString& entry, const QString& key) { return get(kEntry + kFolder + entry + "/", key); }

    TempFolder folder;
    QProcessEnvironment environment;
};

TEST_F(GnomeShortcuts, AddsTheThreeCommandsToAnEmptyListAndUpdatesThemWithoutDuplicates) {
    const GnomeCustomShortcuts writer(environment);
    const QList<GnomeShortcut> shortcuts =
        GnomeCustomShortcuts::forActions(kActions, kKeys, "/usr/bin/bramblequill", "Bramble Quill");
    ASSERT_TRUE(writer.add(shortcuts).ok);
    // The expected order is that of kActions.
    const QStringList ours = {kFolder + "bramblequill-save-form/", kFolder + "bramblequill-fill-form/",
                              kFolder + "bramblequill-fill-and-submit/"};
    EXPECT_EQ(list(), ours);
    EXPECT_EQ(entryKey("bramblequill-save-form", "name"), "'Bramble Quill: Save web form'");
    EXPECT_EQ(entryKey("bramblequill-save-form", "command"), "'/usr/bin/bramblequill --save-form'");
    EXPECT_EQ(entryKey("bramblequill-save-form", "binding"), "'<Control><Alt>w'");
    EXPECT_EQ(entryKey("bramblequill-fill-and-submit", "binding"), "''"); // no key: the user sets one in GNOME

    QHash<int, quint32> changed = kKeys;
    changed[164] = 0x00460005; // Shift+Alt+F
    ASSERT_TRUE(
        writer.add(GnomeCustomShortcuts::forActions(kActions, changed, "/usr/bin/bramblequill", "Bramble Quill")).ok);
    // The second add finds the entries by their paths: the list neither grows nor changes order,
    // and only the binding differs.
    EXPECT_EQ(list(), ours);
    EXPECT_EQ(entryKey("bramblequill-fill-form", "binding"), "'<Alt><Shift>f'");
}

TEST_F(GnomeShortcuts, KeepsTheUsersOwnEntriesAndTheirOrder) {
    const QString own = kFolder + "custom0/";
    // This path lies outside the usual folder and contains an apostrophe, so the writer must both
    // keep entries it does not know and quote them correctly when it writes the list back.
    const QString odd = "/org/gnome/elsewhere/it's mine/";
    set(kEntry + own, "name", "\"Bob's terminal\"");
    set(kEntry + own, "command", "'gnome-terminal'");
    set(kList, "custom-keybindings",
        GnomeCustomShortcuts::formatStringArray({own, kFolder + "bramblequill-fill-form/", odd}));

    ASSERT_TRUE(GnomeCustomShortcuts(environment)
                    .add(GnomeCustomShortcuts::forActions(kActions, kKeys, "/usr/bin/bramblequill", "Bramble Quill"))
                    .ok);
    // The fill-form entry that was already listed stays in second place between the user's own;
    // just the two missing ones are appended, in action order.
    EXPECT_EQ(list(), (QStringList{own, kFolder + "bramblequill-fill-form/", odd, kFolder + "bramblequill-save-form/",
                                   kFolder + "bramblequill-fill-and-submit/"}));
    EXPECT_EQ(entryKey("custom0", "name"), "\"Bob's terminal\"");
    EXPECT_EQ(entryKey("custom0", "command"), "'gnome-terminal'");
}

TEST_F(GnomeShortcuts, ACommandPathWithSpacesAndQuotesRunsTheProgram) {
    // A stand-in for the program that writes down the arguments it was given.
    const QString programFolder = folder.file("my programs/it's here");
    ASSERT_TRUE(QDir().mkpath(programFolder));
    const QString program = programFolder + "/bramblequill";
    const QString record = folder.file("arguments.txt");
    // The script writes one argument per line to the record file. arg() fills in %1 alone; the %s
    // is left for the shell's printf.
    folder.write("my programs/it's here/bramblequill",
                 QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(record).toUtf8());
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ASSERT_TRUE(GnomeCustomShortcuts(environment)
                    .add(GnomeCustomShortcuts::forActions(kActions, kKeys, program, "Bramble Quill"))
                    .ok);
    // gsettings prints the command as one quoted string. Brackets around it make a one-element
    // array, so parseStringArray can take off the GVariant quoting and leave just the shell
    // quoting.
    const std::optional<QStringList> stored =
        GnomeCustomShortcuts::parseStringArray("[" + entryKey("bramblequill-fill-form", "command") + "]");
    ASSERT_TRUE(stored && stored->size() == 1);
    // GNOME splits the command as a shell does, without running a shell; sh splits it the same way.
    QProcess run;
    run.start("sh", {"-c", stored->first()});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    // Exactly one line shows that the path, with its spaces and apostrophe, stayed the program's
    // name and did not spill into the arguments.
    EXPECT_EQ(folder.read("arguments.txt"), "--fill-form\n");
}

TEST_F(GnomeShortcuts, FailuresSayWhyAndWriteNothing) {
    QProcessEnvironment noSchema = environment;
    noSchema.insert("GSETTINGS_SCHEMA_DIR", folder.path()); // the fixture's schemas are not there
    noSchema.insert("XDG_DATA_DIRS", folder.path());        // nor the system's
    QProcessEnvironment noProgram = environment;
    noProgram.insert("PATH", folder.path());
    // Each reason is a word the error must contain, so that the two failures can be told apart: a
    // schema that is not found, and a gsettings program that is not found, where the message names
    // the package.
    const struct {
        QProcessEnvironment environment;
        const char* reason;
    } cases[] = {{noSchema, "schema"}, {noProgram, "libglib2.0-bin"}};
    for (const auto& c : cases) {
        const GnomeCustomShortcuts::Result result =
            GnomeCustomShortcuts(c.environment)
                .add(GnomeCustomShortcuts::forActions(kActions, kKeys, "/usr/bin/bramblequill", "Bramble Quill"));
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(QLatin1String(c.reason))) << result.error.toStdString();
    }
    // Both environments are copies that keep XDG_CONFIG_HOME, so this is the file either case
    // would have created.
    EXPECT_FALSE(QFile::exists(folder.file("glib-2.0/settings/keyfile")));
}

// An empty list and unreadable text must stay distinct: the first gives an empty QStringList, the
// second nullopt. gsettings prints an empty array with its type, as @as [].
TEST(GnomeSettingsText, StringArraysReadAsGsettingsPrintsThem) {
    const struct {
        const char* text;
        std::optional<QStringList> expected;
    } cases[] = {
        {"@as []", QStringList{}},
        {"[]", QStringList{}},
        {"['/a/']", QStringList{"/a/"}},
        {"['/a/', \"/b'c/\"]", QStringList{"/a/", "/b'c/"}},
        {"['back\\\\slash', 'tab\\tand \\u00e9']", QStringList{"back\\slash", "tab\tand \u00e9"}},
        {"['/a/'", std::nullopt},
        {"['/a/' '/b/']", std::nullopt},
        {"['/a/'] junk", std::nullopt},
        {"[", std::nullopt},
        {"nothing", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GnomeCustomShortcuts::parseStringArray(QString::fromUtf8(c.text)), c.expected) << c.text;
    // Round trip through both directions: quotes, backslashes and line breaks must survive being
    // written and read again.
    const QStringList awkward = {"it's", "back\\slash", "line\nend", "\"quoted\""};
    EXPECT_EQ(GnomeCustomShortcuts::parseStringArray(GnomeCustomShortcuts::formatStringArray(awkward)), awkward);
}

} // namespace
