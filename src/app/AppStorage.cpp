/*
 * Passes the main window's file operations on to one Storage object and returns its result.
 * Storage works on its own members, so the order in a call matters: the reporter first, then the
 * caller's data, then the operation, then what it changed. The encryption and lock states live in
 * Storage too, so a state set here is the one its later saves find.
 */
#include "AppStorage.h"

#include "Storage.h"

// The main window works on the Storage's own settings and forms; a caller that passes other
// objects gets them copied in and out, so that the files always see what the window sees. Each
// call reports through the reporter it is given.

bool FileAppStorage::LoadSettings(AppSettings& settings, Reporter& reporter) {
    m_storage.setReporter(reporter);
    const bool ok = m_storage.LoadSettings();
    // Copied out even when loading failed, so that the caller holds the same settings as Storage
    // either way.
    if (&settings != &m_storage.settings)
        settings = m_storage.settings;
    return ok;
}

bool FileAppStorage::SaveSettings(const AppSettings& settings, Reporter& reporter) {
    m_storage.setReporter(reporter);
    if (&settings != &m_storage.settings)
        m_storage.settings = settings;
    return m_storage.SaveSettings();
}

bool FileAppStorage::LoadForms(FormList& forms, Reporter& reporter) {
    m_storage.setReporter(reporter);
    const bool ok = m_storage.LoadForms(m_storage.formsPath(), false);
    if (&forms != &m_storage.forms)
        forms = m_storage.forms;
    return ok;
}

bool FileAppStorage::SaveFormsFile(const FormList& forms, Reporter& reporter) {
    m_storage.setReporter(reporter);
    if (&forms != &m_storage.forms)
        m_storage.forms = forms;
    return m_storage.SaveFormsFile();
}

EncryptionState FileAppStorage::encryptionState() const {
    return m_storage.encryptionState;
}

FormsLockState FileAppStorage::formsLockState() const {
    return m_storage.formsLockState;
}

void FileAppStorage::setEncryptionState(EncryptionState state) {
    m_storage.encryptionState = state;
}

void FileAppStorage::setFormsLockState(FormsLockState state) {
    m_storage.formsLockState = state;
}

// The caller's forms go in first because loading appends to them: a list of 2 forms and a file of
// 3 come back as 5.
bool FileAppStorage::LoadEncryptedForms(FormList& forms, Reporter& reporter) {
    m_storage.setReporter(reporter);
    if (&forms != &m_storage.forms)
        m_storage.forms = forms;
    const bool ok = m_storage.LoadEncryptedForms();
    if (&forms != &m_storage.forms)
        forms = m_storage.forms;
    return ok;
}

bool FileAppStorage::SaveSettingsAndFormsFile(const AppSettings& settings, const FormList& forms, Reporter& reporter) {
    m_storage.setReporter(reporter);
    if (&settings != &m_storage.settings)
        m_storage.settings = settings;
    if (&forms != &m_storage.forms)
        m_storage.forms = forms;
    return m_storage.SaveSettingsAndFormsFile();
}

void FileAppStorage::MakeEncryptionSecrets(AppSettings& settings, const QByteArray& password) {
    if (&settings != &m_storage.settings)
        m_storage.settings = settings;
    m_storage.MakeEncryptionSecrets(password);
    // Brings the new salts, seeds and verifier back to the caller. Without this, saving the
    // caller's settings later would copy the old ones over them.
    if (&settings != &m_storage.settings)
        settings = m_storage.settings;
}

bool FileAppStorage::CheckEncryptionPassword(const AppSettings& settings, const QByteArray& password) {
    if (&settings != &m_storage.settings)
        m_storage.settings = settings;
    return m_storage.CheckEncryptionPassword(password);
}
