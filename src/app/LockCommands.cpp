// The forms lock of the main window: Lock/Unlock, discarding locked forms, and the password dialog.
#include "CMainWindow.h"
#include "CWindowLeftPanel.h"
#include "CWindowProxySettings.h"
#include "CWindowSavedNewItem.h"
#include "EncryptionSecrets.h"
#include "GlobalHotKeys.h"

#include <QToolBar>

// Moves the main window between a locked state, in which m_forms is empty, and an unlocked one.
// ToggleLock saves before it clears the list, and on the way back asks for the password before it
// loads the list again; DiscardLockedForms leaves the locked state with no password and nothing
// loaded. These paths keep the editor pages, the lock flag and the settings page's controls in
// step with m_forms. The password test is a callback picked by mode and handed to m_passwordPrompt
// when that is set, otherwise to a dialog.
bool CMainWindow::askPassword(PasswordCheckMode mode) {
    CCheckPassword::Check check;
    if (mode == PasswordCheckMode::ProtectPassword)
        check = [this](const QByteArray& password) {
            return CheckProtectPassword(password, m_settings.protectPasswordHash);
        };
    else
        check = [this](const QByteArray& password) { return m_storage.CheckEncryptionPassword(m_settings, password); };
    if (m_passwordPrompt)
        return m_passwordPrompt->askPassword(mode, check);
    DialogPasswordPrompt prompt(m_reporter);
    return prompt.askPassword(mode, check);
}

bool CMainWindow::checkProtectPassword() {
    // A check set in m_checkProtectPassword replaces the prompt altogether, and its answer is
    // returned as it is.
    if (m_checkProtectPassword)
        return m_checkProtectPassword();
    return askPassword(PasswordCheckMode::ProtectPassword);
}

void CMainWindow::dropEditorPages() {
    for (int i = 0; i < m_editorPages.size(); ++i) {
        // An editor page is filed under PageFirstEditor plus its index, and its entry goes before
        // the page is deleted so that m_pages keeps no dangling pointer.
        m_pages.remove(PageFirstEditor + i);
        delete m_editorPages.at(i);
    }
    m_editorPages.clear();
}

void CMainWindow::updateLockControls() {
    if (auto* settingsPage = qobject_cast<CWindowProxySettings*>(page(PageSettings)))
        settingsPage->UpdateLockControls();
}

void CMainWindow::ToggleLock() {
    if (!ConfirmLeavePage())
        return;
    const bool locked = formsLocked();
    if (!locked && !m_settings.formsEncryption) {
        m_reporter.message(displayName(), QString(),
                           QStringLiteral("To lock Forms, you need to turn on 'Forms Encryption' option!"));
        return;
    }
    if (!locked && m_forms.isEmpty()) {
        m_reporter.message(displayName(), QString(), QStringLiteral("Forms list is empty"));
        return;
    }
    // The button goes down before the outcome is known, so the paths below that leave the lock as
    // it was must release it.
    pressButton(CmdLock);
    SelectPage(PageFormsList);
    if (!locked) {
        // The forms leave memory only once they are safely on disk: a save that failed keeps them
        // here and unlocked, so that nothing typed since the last save is lost.
        const bool settingsSaved = m_storage.SaveSettings(m_settings, m_reporter);
        // SaveSettings has already run and only its result is tested here, so the forms file is
        // written even when the settings failed; either failure cancels the lock.
        if (!m_storage.SaveFormsFile(m_forms, m_reporter) || !settingsSaved) {
            releaseButton(CmdLock);
            m_toolBar->update();
            return;
        }
        setFormsLocked(true);
        dropEditorPages();
        m_forms.clear();
        runCommand(CmdTools);
        updateLockControls();
    } else {
        if (askPassword(PasswordCheckMode::EncryptionPassword)) {
            m_storage.LoadEncryptedForms(m_forms, m_reporter);
            dropEditorPages();
            for (int i = 0; i < m_forms.count(); ++i)
                registerEditorPage(i);
            setFormsLocked(false);
            BuildNavigationTree(TreeVariant::Forms);
            SelectPage(PageFormsList);
            runCommand(CmdTools);
            updateLockControls();
        } else {
            releaseButton(CmdLock);
        }
    }
    m_toolBar->update();
}

void CMainWindow::DiscardLockedForms() {
    // Without this test the call would clear forms that are open and in use.
    if (!formsLocked())
        return;
    m_storage.setEncryptionState(EncryptionState::NotEncrypted);
    setFormsLocked(false);
    dropEditorPages();
    m_forms.clear();
    updateLockControls();
    if (m_leftPanel && m_leftPanel->variant() != TreeVariant::Help)
        BuildNavigationTree(TreeVariant::Tools);
    m_toolBar->update();
}

HotKeyRegistration CMainWindow::reregisterHotKey(quint32 stored, int id) {
    if (!m_hotKeys)
        return HotKeyCode(stored) == 0 ? HotKeyRegistration::NoKey : HotKeyRegistration::Unavailable;
    // The same id is registered again on the next line, so its earlier key is released first.
    m_hotKeys->unregisterHotKey(id);
    return m_hotKeys->registerStoredHotKey(stored, id);
}
