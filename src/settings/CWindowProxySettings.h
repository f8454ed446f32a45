#pragma once

#include "AppSettings.h"
#include "CSettingsPage.h"
#include "GlobalHotKeys.h"
#include "Reporter.h"

class HotKeyEdit;
class HotKeysForSession;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsHost;

// The "Settings" page: start at login, the protect password, forms encryption and its password,
// and the three global hot keys. Nothing takes effect before Apply; Reset discards the changes.
class CWindowProxySettings : public CSettingsPage {
    Q_OBJECT
public:
    CWindowProxySettings(AppSettings& settings, SettingsHost& host, Reporter& reporter, QWidget* parent = nullptr);

    void Apply();
    // After locking and unlocking: the encryption controls, the note and "Unlock" follow the lock.
    void UpdateLockControls();
    // What the last registration of a hot key came to, shown beside its control.
    void showHotKeyResult(int id, HotKeyRegistration result);
    // How this session takes hot keys, for what the page says about them: what the portal
    // assigned, or the offer of GNOME's custom shortcuts. Without it the page speaks of X11 grabs.
    void setHotKeysForSession(HotKeysForSession* session);

    QCheckBox* startAtLoginBox() const { return m_startAtLogin; }
    QCheckBox* protectBox() const { return m_protect; }
    QLineEdit* protectEdit() const { return m_protectEdit; }
    QLineEdit* protectConfirmEdit() const { return m_protectConfirm; }
    QLabel* lockNote() const { return m_lockNote; }
    QPushButton* unlockButton() const { return m_unlock; }
    QCheckBox* encryptionBox() const { return m_encryption; }
    QLineEdit* encryptionEdit() const { return m_encryptionEdit; }
    QLineEdit* encryptionConfirmEdit() const { return m_encryptionConfirm; }
    HotKeyEdit* hotKeyControl(int id) const;
    QLabel* hotKeyNote(int id) const;
    QLabel* hotKeyDesktopNote() const { return m_desktopNote; }
    QPushButton* gnomeShortcutsButton() const { return m_addGnomeShortcuts; }
    QLabel* gnomeShortcutsResult() const { return m_gnomeResult; }

private:
    void Load() override;
    void enableEdits();
    void showPlaceholders();
    // Brings the login entry in line with the setting.
    static void syncStartEntry(bool on);
    bool warn(const QString& text);
    void showHotKeyNote(int index);
    void addGnomeShortcuts();

    AppSettings& m_settings;
    SettingsHost& m_host;
    Reporter& m_reporter;
    bool m_protectEdited = false;
    bool m_encryptionEdited = false;

    QCheckBox* m_startAtLogin = nullptr;
    QCheckBox* m_protect = nullptr;
    QLineEdit* m_protectEdit = nullptr;
    QLineEdit* m_protectConfirm = nullptr;
    QLabel* m_lockNote = nullptr;
    QPushButton* m_unlock = nullptr;
    QCheckBox* m_encryption = nullptr;
    QLineEdit* m_encryptionEdit = nullptr;
    QLineEdit* m_encryptionConfirm = nullptr;
    HotKeyEdit* m_hotKeys[3] = {};
    QLabel* m_hotKeyNotes[3] = {};
    HotKeyRegistration m_hotKeyResults[3] = {HotKeyRegistration::NoKey, HotKeyRegistration::NoKey,
                                             HotKeyRegistration::NoKey};
    HotKeysForSession* m_session = nullptr;
    QLabel* m_desktopNote = nullptr;
    QPushButton* m_addGnomeShortcuts = nullptr;
    QLabel* m_gnomeResult = nullptr;
};
