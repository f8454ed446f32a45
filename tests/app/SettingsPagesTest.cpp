// The settings pages, the password dialog and the forms lock, on real files in a temporary data
// folder.
#include "Autostart.h"
#include "CCheckPassword.h"
#include "CWindowFillSettings.h"
#include "CWindowProxySettings.h"
#include "EncryptionSecrets.h"
#include "HotKeyEdit.h"
#include "MessageBoxes.h"
#include "ShellFixture.h"
#include "Storage.h"
#include "TempFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Answers the password dialog from a queue of typed passwords, as a user would: each one is
// checked, and the first accepted one ends it; an empty queue cancels.
class ScriptedPasswords : public PasswordPrompt {
public:
    // Passwords not yet tried when one is accepted stay queued for the next question.
    QList<QByteArray> typed;
    // One entry for each question, also for those that end in a cancel, so tests can count how
    // often the user was asked.
    QList<PasswordCheckMode> asked;
    // With "wrong" and "secret" queued, the first is taken and refused, the second is taken and
    // accepted, and the call returns true with an empty queue. With only a wrong one queued, the
    // call returns false, as if the user had given up after one try.
    bool askPassword(PasswordCheckMode mode, const CCheckPassword::Check& check) override {
        asked << mode;
        while (!typed.isEmpty())
            if (check(typed.takeFirst()))
                return true;
        return false;
    }
};

// The program on a data folder: the real storage under a window, with the scripted boxes.
struct FileShell {
    // The folder is borrowed, not owned, so that a second FileShell can be opened on the same
    // files to play a restart.
    TempFolder& folder;
    // Declared before the storage, which takes the reporter in its constructor; the storage in
    // turn comes before the adapter built on it.
    ScriptedReporter reporter;
    Storage storage;
    FileAppStorage files;
    ScriptedDialogs dialogs;
    ScriptedPasswords passwords;
    // Declared last and so destroyed first, while the storage, reporter, dialogs and passwords it
    // was given still exist.
    std::unique_ptr<CMainWindow> window;

    explicit FileShell(TempFolder& f) : folder(f), storage(f.path(), reporter), files(storage) {}
    // The scripted prompt is set between construction and InitMainWindow(), so that a password
    // asked for from start-up on is answered by the queue and not by a real dialog. The page
    // accessors below need the window, so they may be used only after this call.
    CMainWindow& start() {
        window = std::make_unique<CMainWindow>(storage.settings, storage.forms, files, reporter, dialogs);
        window->setPasswordPrompt(&passwords);
        window->InitMainWindow();
        return *window;
    }
    // The cast gives null if the page is of another type.
    CWindowProxySettings* settingsPage() const {
        return qobject_cast<CWindowProxySettings*>(window->page(PageSettings));
    }
    CWindowFillSettings* fillPage() const { return qobject_cast<CWindowFillSettings*>(window->page(PageFillSettings)); }
};

// The old text is removed first, because keyClicks() types at the cursor and would otherwise add
// to a placeholder. An empty text just clears the edit.
void typeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Switches encryption on with the password typed twice and applies.
void switchEncryptionOn(CWindowProxySettings* page, const QString& password) {
    // A click toggles, so a box that is already ticked must be left alone.
    if (!page->encryptionBox()->isChecked())
        page->encryptionBox()->click();
    typeInto(page->encryptionEdit(), password);
    typeInto(page->encryptionConfirmEdit(), password);
    page->applyButton()->click();
}

// Reads the file through a Storage of its own, so the shell under test keeps its state and what
// comes back is what is on disk. The tests count on an enciphered file giving an empty list here,
// not a failure. The list is returned by value and outlives the reader.
FormList plainForms(const QString& path) {
    SilentReporter silent;
    Storage reader(QFileInfo(path).absolutePath(), silent);
    reader.LoadForms(path, false);
    return reader.forms;
}

const QString kLockWithout = "Bramble Quill: To lock Forms, you need to turn on 'Forms Encryption' option!";

} // namespace

TEST(SettingsPage, EncryptionOnSurvivesARestartUnlocksAfterAWrongPasswordAndSwitchesOffAgain) {
    TempFolder folder;
    {
        // The block ends the first run completely before the files are examined and before the
        // next shell starts on them.
        FileShell shell(folder);
        CMainWindow& w = shell.start();
        // The form goes straight into the storage's list and not through the window, which is why
        // a command for the window follows.
        shell.storage.forms.AddForm("Login", "title", "http://x/", 1, 0);
        w.runCommand(CmdImportedForms);
        shell.reporter.clear();
        switchEncryptionOn(shell.settingsPage(), "secret"); // 6 characters
        // Six characters are below the recommended eight, which gives a warning but does not stop
        // encryption from being switched on.
        EXPECT_EQ(shell.reporter.lines(),
                  QStringList({"Warning: For safe encryption recommended password length is 8 characters or more."}));
        EXPECT_TRUE(shell.storage.settings.formsEncryption);
        EXPECT_EQ(shell.storage.encryptionState, EncryptionState::Encrypted);
        EXPECT_FALSE(w.formsLocked());
        EXPECT_EQ(shell.storage.forms.count(), 1);
        // The edits show the first characters of the verifier, never the password.
        EXPECT_EQ(shell.settingsPage()->encryptionEdit()->text().toUtf8(),
                  shell.storage.settings.passwordVerifier.left(8));
        // Nothing is left to apply once the values are stored.
        EXPECT_FALSE(shell.settingsPage()->applyButton()->isEnabled());
        w.ExitProgram();
    }
    // On disk: enciphered, and not the plain encoding.
    EXPECT_FALSE(folder.read("forms.dat").contains("Login"));
    // Reading the file as plain must yield no forms, even though one was saved.
    EXPECT_TRUE(plainForms(folder.file("forms.dat")).isEmpty());
    {
        QProcess tool;
        // A separate program has to decipher the file too, which shows that the two files and the
        // password are enough. It gets settings.dat as well, because the verifier and the salts
        // are kept in the settings and not with the forms.
        tool.start(BQ_FORMS_TOOL,
                   {"show", folder.file("forms.dat"), "--encrypted", "--settings", folder.file("settings.dat")});
        tool.write("secret\n");
        // Ends the tool's input, so it cannot go on waiting for more after the password line.
        tool.closeWriteChannel();
        // The exit code and the output mean something only once the process has finished, so the
        // test stops here if it has not.
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        EXPECT_TRUE(tool.readAllStandardOutput().contains("\"Login\""));
    }
    {
        FileShell shell(folder);
        CMainWindow& w = shell.start();
        // The second start finds encrypted forms and has no password, so it comes up locked with
        // an empty list, and the encryption box cannot be changed.
        EXPECT_TRUE(w.formsLocked());
        EXPECT_EQ(shell.storage.forms.count(), 0);
        EXPECT_TRUE(shell.settingsPage()->unlockButton()->isVisibleTo(shell.settingsPage()));
        EXPECT_FALSE(shell.settingsPage()->encryptionBox()->isEnabled());

        // Differs from the real password only in the case of one letter. After it is refused the
        // queue is empty, which counts as a cancel.
        shell.passwords.typed = {"Secret"}; // wrong: nothing changes
        w.runCommand(CmdLock);
        EXPECT_TRUE(w.formsLocked());
        EXPECT_EQ(shell.storage.forms.count(), 0);
        EXPECT_EQ(w.toolButton(CmdLock)->text(), "Unlock");

        // Both are tried within a single question: the first is refused, the second unlocks.
        shell.passwords.typed = {"wrong", "secret"};
        shell.settingsPage()->unlockButton()->click();
        EXPECT_EQ(shell.passwords.asked.last(), PasswordCheckMode::EncryptionPassword);
        EXPECT_FALSE(w.formsLocked());
        // Must stop here if the list is empty, since the next check reads form 0.
        ASSERT_EQ(shell.storage.forms.count(), 1);
        EXPECT_EQ(shell.storage.forms.name(0), "Login");
        // Unlocking has to bring back the editor page and its tree item as well as the form data.
        EXPECT_EQ(w.editorPages().size(), 1);
        EXPECT_TRUE(shell.window->leftPanel()->itemForPage(EditorPage(0)));
        EXPECT_EQ(w.toolButton(CmdLock)->text(), "Lock");
        EXPECT_FALSE(shell.settingsPage()->unlockButton()->isVisibleTo(shell.settingsPage()));
        EXPECT_TRUE(shell.settingsPage()->encryptionBox()->isEnabled());
        EXPECT_TRUE(shell.settingsPage()->encryptionEdit()->isEnabled());

        // Switching off while unlocked: forms.dat is plain again, the salts and verifier are gone.
        shell.settingsPage()->encryptionBox()->click();
        // Unticking disables the edit at once, but the stored settings change only with Apply.
        EXPECT_FALSE(shell.settingsPage()->encryptionEdit()->isEnabled());
        shell.settingsPage()->applyButton()->click();
        EXPECT_FALSE(shell.storage.settings.formsEncryption);
        EXPECT_TRUE(shell.storage.settings.passwordVerifier.isEmpty());
        EXPECT_TRUE(shell.storage.settings.saltKey.isEmpty());
        EXPECT_EQ(shell.storage.encryptionState, EncryptionState::NotEncrypted);
        // Read back from disk, since the list in memory would look the same whether or not the
        // file had been rewritten.
        const FormList plain = plainForms(folder.file("forms.dat"));
        ASSERT_EQ(plain.count(), 1);
        EXPECT_EQ(plain.name(0), "Login");
        w.ExitProgram();
    }
}

TEST(SettingsPage, ApplyChecksInOrderAndKeepsAnUneditedPlaceholder) {
    TempFolder folder;
    FileShell shell(folder);
    shell.start();
    CWindowProxySettings* page = shell.settingsPage();
    // A copy, compared after each refused Apply to show that nothing was stored.
    const AppSettings before = shell.storage.settings;

    // The rows fix the order of the checks: empty passwords come before wrong confirmations, and
    // protection comes before encryption. In the first row both are empty and protection is
    // reported; in the second, "a" passes and encryption is reported. In the third both
    // confirmations differ and protection is reported; in the fourth protection is off, so the
    // encryption message gets its turn.
    const struct {
        bool protect, encryption;
        QString protectText, protectConfirm, encryptionText, encryptionConfirm, expected;
    } cases[] = {
        {true, true, "", "", "", "", "Password for 'Protect with password' option is empty. Please try again."},
        {true, true, "a", "a", "", "", "Password for 'Forms Encryption' option is empty. Please try again."},
        {true, true, "a", "b", "c", "d",
         "Confirmation password for 'Protect with password' option is wrong. Please try again."},
        {false, true, "", "", "c", "d",
         "Confirmation password for 'Forms Encryption' option is wrong. Please try again."},
    };
    for (const auto& c : cases) {
        // Unticks what the previous row ticked; without it the clicks below would switch the boxes
        // off instead of on.
        page->Reset();
        shell.reporter.clear();
        if (c.protect)
            page->protectBox()->click();
        if (c.encryption)
            page->encryptionBox()->click();
        typeInto(page->protectEdit(), c.protectText);
        typeInto(page->protectConfirmEdit(), c.protectConfirm);
        typeInto(page->encryptionEdit(), c.encryptionText);
        typeInto(page->encryptionConfirmEdit(), c.encryptionConfirm);
        page->applyButton()->click();
        EXPECT_EQ(shell.reporter.lines(), QStringList({"Warning: " + c.expected}));
        // A refused Apply is all or nothing, and the button stays enabled so that the user can
        // correct the text and try again.
        EXPECT_EQ(shell.storage.settings, before) << c.expected.toStdString();
        EXPECT_TRUE(page->applyButton()->isEnabled());
    }

    page->Reset();
    EXPECT_FALSE(page->protectEdit()->isEnabled());
    page->protectBox()->click();
    EXPECT_TRUE(page->protectEdit()->isEnabled());
    typeInto(page->protectEdit(), "Guard");
    typeInto(page->protectConfirmEdit(), "Guard");
    page->applyButton()->click();
    // Only the hash is stored, and the edit then shows its first eight characters in place of the
    // five typed.
    const QByteArray hash = Sha256Hex("Guard");
    EXPECT_EQ(shell.storage.settings.protectPasswordHash, hash);
    EXPECT_EQ(page->protectEdit()->text().toUtf8(), hash.left(8));
    // Applying again with the placeholder in the edits keeps the stored hash.
    page->startAtLoginBox()->click();
    // The click on another box gives Apply a change to store; a click on a disabled button would
    // do nothing. If the eight characters shown were taken for a new password, the hash would
    // differ afterwards.
    page->applyButton()->click();
    EXPECT_EQ(shell.storage.settings.protectPasswordHash, hash);
    EXPECT_TRUE(CheckProtectPassword("Guard", hash));
    // Passwords are compared with regard to case.
    EXPECT_FALSE(CheckProtectPassword("guard", hash));
}

TEST(SettingsPage, StartAtLoginIsWrittenOnLoadAndRemovedByApply) {
    TempFolder folder;
    FileShell shell(folder);
    // Removes an entry left by an earlier test, so the check after start() shows that this start
    // wrote it.
    QFile::remove(AutostartEntryPath());
    shell.start();
    CWindowProxySettings* page = shell.settingsPage();
    EXPECT_TRUE(IsAutostartOn()); // on by default: written at start-up
    EXPECT_TRUE(page->startAtLoginBox()->isChecked());
    page->startAtLoginBox()->click();
    // The entry is not touched by the tick alone; it goes when Apply is pressed.
    EXPECT_TRUE(page->applyButton()->isEnabled());
    page->applyButton()->click();
    EXPECT_FALSE(IsAutostartOn());
    EXPECT_FALSE(shell.storage.settings.startWithWindows);
    page->startAtLoginBox()->click();
    page->applyButton()->click();
    EXPECT_TRUE(IsAutostartOn());
    QFile entry(AutostartEntryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The path is expected in quotes, so that a folder name with blanks stays one argument.
    EXPECT_TRUE(entry.readAll().contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\""));
}

TEST(SettingsPage, HotKeysAreTypedStoredAndANoneKeyIsStoredAsZero) {
    TempFolder folder;
    FileShell shell(folder);
    shell.start();
    CWindowProxySettings* page = shell.settingsPage();
    HotKeyEdit* save = page->hotKeyControl(HotKeySaveId);
    EXPECT_EQ(save->text(), "Ctrl + Alt + W");
    EXPECT_EQ(save->accessibleName(), "Save web form");
    // The expected value holds the key in its upper half, 0x53 being the code of S, and 0x0003 in
    // the lower half for Ctrl and Shift together.
    QTest::keyClick(save, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(save->hotKey(), 0x00530003u);
    EXPECT_TRUE(page->applyButton()->isEnabled());
    HotKeyEdit* fill = page->hotKeyControl(HotKeyFillId);
    // Backspace clears the key instead of being taken as one; "None" is then stored as 0 by Apply.
    QTest::keyClick(fill, Qt::Key_Backspace);
    EXPECT_EQ(fill->text(), "None");
    page->applyButton()->click();
    EXPECT_EQ(shell.storage.settings.hotKeySave, 0x00530003u);
    EXPECT_EQ(shell.storage.settings.hotKeyFill, 0u);
    // Without a way to take system-wide keys the page says so beside the key, and not for "None".
    EXPECT_FALSE(page->hotKeyNote(HotKeySaveId)->text().isEmpty());
    EXPECT_TRUE(page->hotKeyNote(HotKeyFillId)->text().isEmpty());
    // Stored in the file as well.
    SilentReporter silent;
    // A second Storage on the same folder, so the value comes from the file and not from the
    // settings in memory.
    Storage reread(folder.path(), silent);
    ASSERT_TRUE(reread.LoadSettings());
    EXPECT_EQ(reread.settings.hotKeySave, 0x00530003u);
}

TEST(FillSettingsPage, ShowsTheDefaultsClampsTheDelayAndAppliesToTheFile) {
    TempFolder folder;
    FileShell shell(folder);
    shell.start();
    CWindowFillSettings* page = shell.fillPage();
    // These checks depend on a new folder without settings.dat, so the page shows the built-in
    // defaults.
    EXPECT_EQ(page->pageIdentificationList()->currentText(), "By page url");
    EXPECT_FALSE(page->fillOnlyEmptyBox()->isChecked());
    EXPECT_TRUE(page->useCurrentFormBox()->isChecked());
    EXPECT_EQ(page->delayEdit()->value(), 1000);
    EXPECT_TRUE(page->fullDropDownBox()->isChecked());
    EXPECT_TRUE(page->byValueButton()->isChecked());
    EXPECT_TRUE(page->onClickBox()->isChecked());
    EXPECT_TRUE(page->idFromNameBox()->isChecked());
    EXPECT_TRUE(page->nameFromIdBox()->isChecked());
    EXPECT_EQ(page->afterGoList()->currentText(), "Open form in a new tab");
    EXPECT_TRUE(page->minimizeBox()->isChecked());
    EXPECT_EQ(page->linkingList()->currentText(), "By field name and field type");
    EXPECT_EQ(page->fillActionList()->currentText(), "Fill form");
    // Filling in the page at start-up must not count as a change by the user.
    EXPECT_FALSE(page->applyButton()->isEnabled());

    // The same item chosen again is no change.
    emit page->afterGoList()->activated(1);
    EXPECT_FALSE(page->applyButton()->isEnabled());

    // The delay is held within 1 to 60000: 0 becomes 1 and 70000 becomes 60000. The signal is
    // emitted by hand because typing alone does not finish the edit; that takes Enter or loss of
    // focus.
    for (const auto& [typed, shown] : {std::pair{"0", 1}, std::pair{"70000", 60000}}) {
        page->delayEdit()->selectAll();
        QTest::keyClicks(page->delayEdit(), typed);
        emit page->delayEdit()->editingFinished();
        EXPECT_EQ(page->delayEdit()->value(), shown) << typed;
    }
    EXPECT_TRUE(page->applyButton()->isEnabled());
    page->byNumberButton()->click();
    page->afterGoList()->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test sends it itself.
    emit page->afterGoList()->activated(2);
    // Removed so that its return after Apply shows that this page writes the forms file as well as
    // the settings.
    QFile::remove(folder.file("forms.dat"));
    page->applyButton()->click();
    // The last value typed was 70000, so the limited value is the one stored.
    EXPECT_EQ(shell.storage.settings.fillSubmitDelayMs, 60000);
    EXPECT_EQ(shell.storage.settings.selectFieldsBy, 0);
    EXPECT_EQ(shell.storage.settings.afterGoAction, 2);
    EXPECT_FALSE(page->applyButton()->isEnabled());
    EXPECT_TRUE(QFile::exists(folder.file("forms.dat")));
    SilentReporter silent;
    Storage reread(folder.path(), silent);
    ASSERT_TRUE(reread.LoadSettings());
    EXPECT_EQ(reread.settings.fillSubmitDelayMs, 60000);

    // Reset brings the stored values back.
    page->fillOnlyEmptyBox()->click();
    EXPECT_TRUE(page->hasUnappliedChanges());
    page->resetButton()->click();
    EXPECT_FALSE(page->fillOnlyEmptyBox()->isChecked());
    EXPECT_FALSE(page->hasUnappliedChanges());
}

TEST(FormsLock, RefusalsLockingSavesFirstAndDiscardUnlocksEmpty) {
    TempFolder folder;
    FileShell shell(folder);
    CMainWindow& w = shell.start();
    w.runCommand(CmdLockUnlock);
    // Encryption is still off at this point, so locking is refused with a hint.
    EXPECT_EQ(shell.reporter.lines(), QStringList({kLockWithout}));

    switchEncryptionOn(shell.settingsPage(), "long enough");
    shell.reporter.clear();
    w.runCommand(CmdLock);
    // With encryption on, an empty list is still refused, and the state stays unlocked.
    EXPECT_EQ(shell.reporter.lines(), QStringList({"Bramble Quill: Forms list is empty"}));
    EXPECT_FALSE(w.formsLocked());

    shell.storage.forms.AddForm("Bank", "t", "http://bank/", 1, 0);
    w.runCommand(CmdImportedForms);
    // Changed in memory and not saved by the test. Locking empties the list, so it must write the
    // forms first or this change would be lost; the check after unlocking looks for it.
    shell.storage.forms.url(0) = "http://changed/";
    w.runCommand(CmdLock);
    EXPECT_TRUE(w.formsLocked());
    EXPECT_EQ(shell.storage.forms.count(), 0);
    EXPECT_TRUE(w.editorPages().isEmpty());
    EXPECT_EQ(w.toolButton(CmdLock)->text(), "Unlock");
    EXPECT_TRUE(shell.settingsPage()->unlockButton()->isVisibleTo(shell.settingsPage()));
    // Commands that need the forms refuse.
    shell.reporter.clear();
    w.runCommand(CmdNew);
    // The command is refused with a message and does not ask for the password.
    EXPECT_EQ(shell.reporter.lines(), QStringList({"ATTENTION!: You need to unlock Forms"}));

    shell.passwords.typed = {"long enough"};
    w.runCommand(CmdLockUnlock);
    ASSERT_EQ(shell.storage.forms.count(), 1);
    EXPECT_EQ(shell.storage.forms.url(0), "http://changed/");

    // Locked again, then encryption switched off: the locked forms are given up after asking.
    w.runCommand(CmdLock);
    ASSERT_TRUE(w.formsLocked());
    shell.reporter.clear();
    // Called on the window directly; the next test reaches the same unlocked state through the
    // page's Apply button.
    w.DiscardLockedForms();
    EXPECT_FALSE(w.formsLocked());
    EXPECT_EQ(shell.storage.encryptionState, EncryptionState::NotEncrypted);
    EXPECT_EQ(w.toolButton(CmdLock)->text(), "Lock");
    EXPECT_FALSE(shell.settingsPage()->unlockButton()->isVisibleTo(shell.settingsPage()));
}

TEST(FormsLock, SwitchingOffWhileLockedAsksAndNoKeepsEverything) {
    TempFolder folder;
    {
        FileShell shell(folder);
        shell.start();
        shell.storage.forms.AddForm("Bank", "t", "http://bank/", 1, 0);
        shell.window->runCommand(CmdImportedForms);
        switchEncryptionOn(shell.settingsPage(), "long enough");
        shell.window->ExitProgram();
    }
    // The raw bytes are kept, so that the answer No can be shown to leave the file exactly as it
    // was.
    const QByteArray enciphered = folder.read("forms.dat");
    FileShell shell(folder);
    CMainWindow& w = shell.start();
    ASSERT_TRUE(w.formsLocked());
    // The box is disabled while locked; Apply still follows its rule when it is unchecked.
    CWindowProxySettings* page = shell.settingsPage();
    // setChecked() works on a disabled box, where click() would have no effect.
    page->encryptionBox()->setChecked(false);
    page->startAtLoginBox()->click();
    // The answer is queued before Apply, because the question comes up during that click.
    shell.reporter.answer(false);
    page->applyButton()->click();
    EXPECT_EQ(shell.reporter.lines(), QStringList({"Warning: All forms data will be lost. Are you sure?"}));
    EXPECT_TRUE(w.formsLocked());
    EXPECT_TRUE(shell.storage.settings.formsEncryption);
    // No puts the tick back, so the page agrees again with the stored setting.
    EXPECT_TRUE(page->encryptionBox()->isChecked());
    EXPECT_EQ(folder.read("forms.dat"), enciphered);

    page->encryptionBox()->setChecked(false);
    page->startAtLoginBox()->click();
    shell.reporter.answer(true);
    page->applyButton()->click();
    EXPECT_FALSE(w.formsLocked());
    EXPECT_FALSE(shell.storage.settings.formsEncryption);
    // After Yes the file is a plain one without forms: the enciphered forms are gone for good.
    EXPECT_TRUE(plainForms(folder.file("forms.dat")).isEmpty());
    EXPECT_NE(folder.read("forms.dat"), enciphered);
}

TEST(ProtectPassword, AskedBeforeAHiddenWindowIsShownAndNotWhenItIsVisible) {
    TempFolder folder;
    FileShell shell(folder);
    // Written to disk before start(), so the settings are in place when the window comes up.
    shell.storage.settings.protectWithPassword = true;
    shell.storage.settings.protectPasswordHash = Sha256Hex("Guard");
    shell.storage.SaveSettings();
    CMainWindow& w = shell.start();
    w.hide();
    // Wrong in case and the only one queued, so the question ends as a cancel and the window stays
    // hidden.
    shell.passwords.typed = {"guard"};
    w.runCommand(CmdOpenMainWindow);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(shell.passwords.asked, QList<PasswordCheckMode>({PasswordCheckMode::ProtectPassword}));

    shell.passwords.typed = {"Guard"};
    // A second start of the program has to pass the same password question as the menu command.
    w.onSecondStart();
    EXPECT_TRUE(w.isVisible());
    // The window is visible by now, so this call must not ask again and the count stays at 2.
    w.onSecondStart();
    EXPECT_EQ(shell.passwords.asked.size(), 2);
}

TEST(ProtectPassword, ASecondStartDuringStartUpWaitsForTheWindow) {
    TempFolder folder;
    folder.write("settings.dat", "not a settings file at all, long enough to be read");
    FileShell shell(folder);
    // Built by hand and not with start(), because the second start has to arrive between
    // construction and InitMainWindow().
    shell.window = std::make_unique<CMainWindow>(shell.storage.settings, shell.storage.forms, shell.files,
                                                 shell.reporter, shell.dialogs);
    shell.window->onSecondStart(); // arrives while "Wrong settings.dat" would be open
    EXPECT_FALSE(shell.window->isVisible());
    shell.window->InitMainWindow();
    // Lets events still queued after start-up run before the window is expected to be visible.
    QApplication::processEvents();
    EXPECT_TRUE(shell.window->isVisible());
    EXPECT_TRUE(shell.window->leftPanel()->isVisible());
}

TEST(CCheckPasswordDialog, EmptyAndWrongPasswordsKeepItOpenOnlyOneAtATime) {
    ScriptedReporter reporter;
    // Records what reaches the check. The empty password must not appear here, since the dialog
    // refuses it by itself.
    QList<QByteArray> checked;
    CCheckPassword dialog(
        [&](const QByteArray& password) {
            checked << password;
            return password == "right";
        },
        reporter);
    EXPECT_EQ(dialog.windowTitle(), "Enter password");
    EXPECT_TRUE(dialog.okButton()->isDefault());
    // Neither Accepted (1) nor Rejected (0), so the check at the end fails if the inner dialog
    // never ran.
    int nested = -1;
    // exec() blocks, so the steps are queued beforehand and run from its own event loop once the
    // dialog is open.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.okButton()->click();
        typeInto(dialog.passwordEdit(), "wrong");
        QTest::keyClick(dialog.passwordEdit(), Qt::Key_Return);
        EXPECT_TRUE(dialog.passwordEdit()->text().isEmpty());
        // Would accept any password, so its rejection can only come from the first dialog being
        // open. It has to return at once, as nobody is there to answer it.
        CCheckPassword second([](const QByteArray&) { return true; }, reporter);
        nested = second.exec();
        typeInto(dialog.passwordEdit(), "right");
        QTest::keyClick(dialog.passwordEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(nested, QDialog::Rejected);
    EXPECT_EQ(reporter.lines(), QStringList({"Error: Please enter password.", "Error: Wrong password."}));
    EXPECT_EQ(checked, QList<QByteArray>({"wrong", "right"}));
    // The password is cleared from the edit after success too, not just after a wrong try.
    EXPECT_TRUE(dialog.passwordEdit()->text().isEmpty());
    EXPECT_FALSE(CCheckPassword::isOpen());
}

TEST(MessageBoxes, EnterPressesTheFocusedButton) {
    CAnswerBox box(nullptr, "Warning", QString(), "Sure?");
    // Runs inside exec(), as above. Focus on Yes outranks the default answer, which is No when
    // Enter goes to the box itself.
    QTimer::singleShot(0, &box, [&] {
        box.yesButton()->setFocus();
        QTest::keyClick(box.yesButton(), Qt::Key_Return);
    });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
}

TEST(ToolBar, ButtonsRunTheirCommandsFromTheKeyboardAndTheAccessibilityAction) {
    Shell shell;
    CMainWindow& w = shell.start();
    w.show();
    // Keyboard focus, and with it QApplication::focusWidget(), needs an active window.
    QApplication::setActiveWindow(&w);
    // toolButton() gives the action; the toolbar is asked for the widget that shows it, which can
    // take focus and keys.
    auto* help = qobject_cast<QToolButton*>(w.toolBar()->widgetForAction(w.toolButton(CmdHelpPages)));
    auto* tools = qobject_cast<QToolButton*>(w.toolBar()->widgetForAction(w.toolButton(CmdTools)));
    ASSERT_TRUE(help && tools);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(help);
    ASSERT_TRUE(accessible && accessible->actionInterface());
    EXPECT_EQ(accessible->text(QAccessible::Name), "Help");
    const QStringList actions = accessible->actionInterface()->actionNames();
    ASSERT_FALSE(actions.isEmpty());
    // Runs the action under the name the button itself offers, the way a screen reader would.
    accessible->actionInterface()->doAction(actions.first());
    QApplication::processEvents();
    EXPECT_EQ(w.leftPanel()->variant(), TreeVariant::Help);
    EXPECT_TRUE(w.isPressed(CmdHelpPages));
    EXPECT_TRUE(help->isChecked());

    // F6 moves the focus into the toolbar, and the Tools button is expected to get it even though
    // Help is the pressed one.
    QTest::keyClick(&w, Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), tools);
    QTest::keyClick(tools, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(w.leftPanel()->variant(), TreeVariant::Tools);
    EXPECT_TRUE(w.isPressed(CmdTools));
    // Tools and Help exclude each other: pressing one releases the other.
    EXPECT_FALSE(w.isPressed(CmdHelpPages));
}

TEST(SaveCommand, AFailedSaveIsNotReportedAsSaved) {
    TempFolder folder;
    FileShell shell(folder);
    CMainWindow& w = shell.start();
    // A save that works comes first, to show the message that must be absent after the failure.
    w.runCommand(CmdSave);
    EXPECT_EQ(shell.reporter.texts().last(), "All settings have been saved.");
    QFile::remove(folder.file("settings.dat"));
    // A folder of that name makes opening the file for writing fail whatever the user's rights
    // are, which read-only permissions would not do for root.
    ASSERT_TRUE(QDir(folder.path()).mkdir("settings.dat")); // nothing can be written there now
    shell.reporter.clear();
    w.runCommand(CmdSave);
    EXPECT_FALSE(shell.reporter.texts().contains("All settings have been saved."));
    EXPECT_EQ(shell.reporter.texts().last(), "The settings could not all be saved.");
}
