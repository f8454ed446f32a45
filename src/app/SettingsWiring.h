/*
 * Implements SettingsHost on top of a CMainWindow, so that its callers need only the interface.
 */
#pragma once

#include "SettingsHost.h"

class CMainWindow;

// The settings pages' view of the main window.
class MainWindowSettingsHost : public SettingsHost {
public:
    explicit MainWindowSettingsHost(CMainWindow& window) : m_window(window) {}

    bool formsLocked() const override;
    void requestToggleLock() override;
    void DiscardLockedForms() override;
    void MakeEncryptionSecrets(const QByteArray& password) override;
    void setNotEncrypted() override;
    bool saveSettingsAndForms() override;
    HotKeyRegistration reregisterHotKey(quint32 stored, int id) override;

private:
    // Held by reference and not owned: the window must outlive this host.
    CMainWindow& m_window;
};
