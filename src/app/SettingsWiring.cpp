/*
 * Passes each request of the settings pages on to the main window or its storage, and keeps no
 * state of its own.
 */
#include "SettingsWiring.h"

#include "CMainWindow.h"

bool MainWindowSettingsHost::formsLocked() const {
    return m_window.formsLocked();
}

void MainWindowSettingsHost::requestToggleLock() {
    // This goes through the window's command dispatch and does not call ToggleLock directly.
    m_window.runCommand(CmdLock);
}

void MainWindowSettingsHost::DiscardLockedForms() {
    m_window.DiscardLockedForms();
}

void MainWindowSettingsHost::MakeEncryptionSecrets(const QByteArray& password) {
    m_window.storage().MakeEncryptionSecrets(m_window.settings(), password);
}

void MainWindowSettingsHost::setNotEncrypted() {
    m_window.storage().setEncryptionState(EncryptionState::NotEncrypted);
}

bool MainWindowSettingsHost::saveSettingsAndForms() {
    // Storage gets the window's own settings, forms and reporter, so callers pass nothing.
    return m_window.storage().SaveSettingsAndFormsFile(m_window.settings(), m_window.forms(), m_window.reporter());
}

HotKeyRegistration MainWindowSettingsHost::reregisterHotKey(quint32 stored, int id) {
    return m_window.reregisterHotKey(stored, id);
}
