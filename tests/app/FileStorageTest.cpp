// The shell over the real settings.dat and forms.dat in a temporary data folder.
#include "ShellFixture.h"
#include "Storage.h"
#include "TempFolder.h"

#include <QDir>
#include <QFileInfo>

TEST(FileStorage, FormsAndPlacementSurviveARestart) {
    TempFolder folder;
    {
        // The first run sits in a block of its own, so its window and storage are gone before the
        // second run opens the same folder. The second run can learn the form and the placement
        // only from the files.
        ScriptedReporter reporter;
        Storage storage(folder.path(), reporter);
        FileAppStorage files(storage);
        ScriptedDialogs dialogs;
        CMainWindow w(storage.settings, storage.forms, files, reporter, dialogs);
        w.InitMainWindow();
        dialogs.name("Bank");
        w.runCommand(CmdNew);
        ASSERT_EQ(storage.forms.count(), 1);
        EXPECT_FALSE(folder.read("forms.dat").isEmpty()); // saved at once, not only at exit
        // The window moves after the form was saved, so the placement needs a later save of its
        // own to reach the next run.
        w.setGeometry(60, 70, 800, 640);
        w.runCommand(CmdExit);
        ASSERT_TRUE(w.hasExited());
        EXPECT_TRUE(reporter.lines().isEmpty()) << reporter.lines().join('\n').toStdString();
    }
    ScriptedReporter reporter;
    Storage storage(folder.path(), reporter);
    FileAppStorage files(storage);
    ScriptedDialogs dialogs;
    CMainWindow w(storage.settings, storage.forms, files, reporter, dialogs);
    w.InitMainWindow();
    ASSERT_EQ(storage.forms.count(), 1);
    EXPECT_EQ(storage.forms.name(0), "Bank");
    EXPECT_NE(w.page(PageFirstEditor), nullptr);
    EXPECT_EQ(w.geometry(), QRect(60, 70, 800, 640));
    EXPECT_TRUE(reporter.lines().isEmpty()) << reporter.lines().join('\n').toStdString();
}

TEST(FileStorage, TheWindowAndTheFilesShareOneLockState) {
    TempFolder folder;
    ScriptedReporter reporter;
    {
        Storage earlier(folder.path(), reporter);
        earlier.SetDefaultSettings();
        // The stored setting alone must make the next start encrypted and locked, for this folder
        // holds no forms.dat.
        earlier.settings.formsEncryption = true;
        ASSERT_TRUE(earlier.SaveSettings());
    }
    Storage storage(folder.path(), reporter);
    FileAppStorage files(storage);
    ScriptedDialogs dialogs;
    CMainWindow w(storage.settings, storage.forms, files, reporter, dialogs);
    w.InitMainWindow();
    EXPECT_EQ(storage.encryptionState, EncryptionState::Encrypted);
    EXPECT_EQ(storage.formsLockState, FormsLockState::Locked);
    EXPECT_TRUE(w.formsLocked());

    // What the storage holds is what the window sees, whichever side changed it.
    storage.formsLockState = FormsLockState::Unlocked;
    EXPECT_FALSE(w.formsLocked());
    w.runCommand(CmdNew); // not refused as locked: it asks for a name
    EXPECT_EQ(dialogs.asked.size(), 1);
    w.setFormsLocked(true);
    EXPECT_EQ(storage.formsLockState, FormsLockState::Locked);
    // With a form in the list, the missing file below cannot be put down to an empty list.
    storage.forms.AddForm("Bank", "", "", 0, 0);
    files.SaveFormsFile(storage.forms, reporter);
    EXPECT_FALSE(QFileInfo::exists(folder.file("forms.dat"))); // nothing is written while locked
}

TEST(FileStorage, AFailedSaveIsReportedThroughTheGivenReporter) {
    TempFolder folder;
    ScriptedReporter own;
    Storage storage(folder.path(), own);
    FileAppStorage files(storage);
    // Opening a directory for writing fails for root too, whereas root would get past a permission
    // bit.
    QDir(folder.path()).mkdir(QStringLiteral("forms.dat")); // a folder where the file should be
    // The storage was built with one reporter and the call is handed another; the error has to
    // reach the second and leave the first empty.
    ScriptedReporter given;
    EXPECT_FALSE(files.SaveFormsFile(storage.forms, given));
    EXPECT_EQ(given.lines(), QStringList{QStringLiteral("Error: File open error 21")}); // EISDIR
    EXPECT_TRUE(own.lines().isEmpty());
    // The settings go to their own file, so the blocked forms.dat does not stop them.
    EXPECT_TRUE(files.SaveSettings(storage.settings, given));
}
