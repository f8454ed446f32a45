#pragma once

#include "GlobalHotKeys.h"

#include <QByteArray>

// What the settings pages need of the main window: the forms lock, the encryption material and
// the files, and the global hot keys.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;

    virtual bool formsLocked() const = 0;
    // The Lock/Unlock command (2007).
    virtual void requestToggleLock() = 0;
    // Command 2020: the locked forms are given up, the forms count as not enciphered.
    virtual void DiscardLockedForms() = 0;
    virtual void MakeEncryptionSecrets(const QByteArray& password) = 0;
    virtual void setNotEncrypted() = 0;
    // settings.dat and forms.dat as one change; false when either could not be written (reported).
    virtual bool saveSettingsAndForms() = 0;
    // Withdraws the hot key of id and registers the stored value again.
    virtual HotKeyRegistration reregisterHotKey(quint32 stored, int id) = 0;
};
