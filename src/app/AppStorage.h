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

private:
    Storage& m_storage;
};
