#pragma once

#include "AppSettings.h"
#include "FormList.h"
#include "FormsCipher.h"
#include "OlderFormsFiles.h"

#include <QString>

class Reporter;

enum class EncryptionState { NotEncrypted, Encrypted };
enum class FormsLockState { Unlocked, Locked };

// The program's stored data: the forms list, the settings record, the forms cipher and the
// run-time states that decide how forms.dat is read and written. One instance lives for the
// whole run; the operations report through the given Reporter.
class Storage {
public:
    Storage(const QString& dataFolder, Reporter& reporter);

    FormList forms;
    AppSettings settings;
    FormsCipher cipher;
    bool settingsWereMissing = false;
    EncryptionState encryptionState = EncryptionState::NotEncrypted;
    FormsLockState formsLockState = FormsLockState::Unlocked;

    QString dataFolder() const { return m_dataFolder; }
    QString formsPath() const { return m_formsPath; }
    QString settingsPath() const { return m_settingsPath; }
    // The tool works on files the user names instead of the data folder's.
    void setFormsPath(const QString& path) { m_formsPath = path; }
    void setSettingsPath(const QString& path) { m_settingsPath = path; }
    Reporter& reporter() { return *m_reporter; }
    // The operations report through this reporter from here on.
    void setReporter(Reporter& reporter) { m_reporter = &reporter; }

    // settings.dat
    bool LoadSettings();
    bool SaveSettings();
    void SetDefaultSettings();

    // forms.dat and exported files in the plain encoding. LoadForms appends to the list.
    bool LoadForms(const QString& path, bool importMode);
    bool SaveForms(const QString& path);
    // forms.dat in the encrypted encoding, with the cipher's current key and IV.
    bool LoadEncryptedForms();
    bool SaveEncryptedForms();
    // What every change to the forms list calls afterwards. True when what had to be written was
    // written (nothing is, while the forms are locked).
    bool SaveFormsFile();
    // SaveSettings and SaveFormsFile as one change, for when the two files only make sense together:
    // encryption switched on or off, or a new encryption password. Until both are written the old
    // pair stays in place; a run killed halfway is completed or undone by the next LoadSettings.
    bool SaveSettingsAndFormsFile();

    // Older forms files; appends to the list.
    bool ImportDat(const QString& path, OlderLayout layout);

    // Encryption password handling (the key and IV land in `cipher`).
    void MakeEncryptionSecrets(const QByteArray& password);
    bool CheckEncryptionPassword(const QByteArray& password);

    // Where the first write over a forms.dat that was never read keeps the old file; empty until then.
    QString unreadFormsBackupPath() const { return m_unreadBackupPath; }

private:
    bool readFile(const QString& path, QByteArray* data);
    bool writeFile(const QString& path, const QByteArray& data);
    // Before the first write over the data folder's forms.dat in a run where it could not be read,
    // keep the old one.
    void keepUnreadFormsFile();
    bool isFormsPath(const QString& path) const;
    // Where SaveSettingsAndFormsFile puts the new forms until the settings they belong to are written.
    QString pendingFormsPath(const QByteArray& settingsBytes) const;
    void finishInterruptedSave();

    QString m_dataFolder;
    QString m_formsPath;
    QString m_settingsPath;
    Reporter* m_reporter;
    bool m_formsFileRead = false;
    QString m_unreadBackupPath;
};
