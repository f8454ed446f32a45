#pragma once

#include "AppSettings.h"
#include "FormList.h"
#include "Reporter.h"
#include "Storage.h"

// The program's two files as the main window uses them: settings.dat and forms.dat in the data
// folder. SaveFormsFile follows the save rule (plain, enciphered, or nothing while locked).
class AppStorage {
public:
    virtual ~AppStorage() = default;
    // False when the file was missing (the defaults stay).
    virtual bool LoadSettings(AppSettings& settings, Reporter& reporter) = 0;
    virtual bool SaveSettings(const AppSettings& settings, Reporter& reporter) = 0;
    virtual bool LoadForms(FormList& forms, Reporter& reporter) = 0;
    virtual bool SaveFormsFile(const FormList& forms, Reporter& reporter) = 0;
    // The run-time states that decide how SaveFormsFile writes (nothing while locked). They are
    // kept here, beside the files they govern, and the main window reads and sets them here only.
    virtual EncryptionState encryptionState() const = 0;
    virtual FormsLockState formsLockState() const = 0;
    virtual void setEncryptionState(EncryptionState state) = 0;
    virtual void setFormsLockState(FormsLockState state) = 0;

    // The forms lock and forms encryption. The defaults suit stores that never encipher.
    // Appends the forms of the enciphered forms.dat (read with the key of the last check).
    virtual bool LoadEncryptedForms(FormList& /*forms*/, Reporter& /*reporter*/) { return false; }
    // Settings and forms written as one change: a crash leaves the old pair or the new one.
    virtual bool SaveSettingsAndFormsFile(const AppSettings& settings, const FormList& forms, Reporter& reporter) {
        const bool settingsSaved = SaveSettings(settings, reporter);
        return SaveFormsFile(forms, reporter) && settingsSaved;
    }
    // New salts, seeds and verifier in the settings and a new key in memory; the forms count as
    // enciphered from here on.
    virtual void MakeEncryptionSecrets(AppSettings& /*settings*/, const QByteArray& /*password*/) {
        setEncryptionState(EncryptionState::Encrypted);
    }
    // True when the password matches the stored verifier; the key is then derived.
    virtual bool CheckEncryptionPassword(const AppSettings& /*settings*/, const QByteArray& /*password*/) {
        return false;
    }
};

// The real files, through the program's Storage (settings.dat and forms.dat in the data folder).
class FileAppStorage : public AppStorage {
public:
    explicit FileAppStorage(Storage& storage) : m_storage(storage) {}
    bool LoadSettings(AppSettings& settings, Reporter& reporter) override;
    bool SaveSettings(const AppSettings& settings, Reporter& reporter) override;
    bool LoadForms(FormList& forms, Reporter& reporter) override;
    bool SaveFormsFile(const FormList& forms, Reporter& reporter) override;
    EncryptionState encryptionState() const override;
    FormsLockState formsLockState() const override;
    void setEncryptionState(EncryptionState state) override;
    void setFormsLockState(FormsLockState state) override;
    bool LoadEncryptedForms(FormList& forms, Reporter& reporter) override;
    bool SaveSettingsAndFormsFile(const AppSettings& settings, const FormList& forms, Reporter& reporter) override;
    void MakeEncryptionSecrets(AppSettings& settings, const QByteArray& password) override;
    bool CheckEncryptionPassword(const AppSettings& settings, const QByteArray& password) override;

private:
    Storage& m_storage;
};
