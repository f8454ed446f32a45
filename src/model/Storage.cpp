#include "Storage.h"

#include "EncryptionSecrets.h"
#include "FileIo.h"
#include "FormsCodec.h"
#include "Reporter.h"
#include "SettingsCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kVersionMismatch = QStringLiteral("File format doesn't match selected program version.");
const QString kFormsCorrupted = QStringLiteral("Forms file has been corrupted.");

} // namespace

Storage::Storage(const QString& dataFolder, Reporter& reporter)
    : m_dataFolder(dataFolder), m_formsPath(QDir(dataFolder).filePath(QStringLiteral("forms.dat"))),
      m_settingsPath(QDir(dataFolder).filePath(QStringLiteral("settings.dat"))), m_reporter(reporter) {}

bool Storage::readFile(const QString& path, QByteArray* data) {
    int code = 0;
    if (ReadWholeFile(path, data, &code) == ReadResult::Ok)
        return true;
    m_reporter.error(FileOpenErrorText(code));
    return false;
}

bool Storage::writeFile(const QString& path, const QByteArray& data) {
    int code = 0;
    if (WriteFileAtomically(path, data, &code))
        return true;
    m_reporter.error(FileOpenErrorText(code));
    return false;
}

void Storage::SetDefaultSettings() {
    settings = AppSettings{};
    forms.clear();
}

bool Storage::LoadSettings() {
    const QString path = settingsPath();
    if (!QFileInfo::exists(path)) {
        SetDefaultSettings();
        settingsWereMissing = true;
        return false;
    }
    // Whatever goes wrong below, the program runs on the defaults rather than on zeros.
    settings = AppSettings{};
    QByteArray data;
    if (!readFile(path, &data))
        return false;
    if (DecodeSettings(data, &settings) != SettingsDecodeResult::Ok) {
        m_reporter.error(QStringLiteral("Wrong settings.dat"));
        return false;
    }
    return true;
}

bool Storage::SaveSettings() {
    if (!writeFile(settingsPath(), EncodeSettings(settings)))
        return false;
    settingsWereMissing = false;
    return true;
}

bool Storage::LoadForms(const QString& path, int firstIndex, bool importMode) {
    Q_UNUSED(firstIndex); // the list itself knows how many forms come before the new ones
    if (!QFileInfo::exists(path))
        return false;
    QByteArray data;
    if (!readFile(path, &data))
        return false;
    // On a first run without settings.dat an existing forms.dat is not read.
    if (!importMode && settingsWereMissing)
        return false;
    FormList read;
    bool headerMatched = false;
    if (!DecodePlainForms(data, forms, &read, &headerMatched)) {
        m_reporter.error(importMode ? kVersionMismatch : kFormsCorrupted);
        return false;
    }
    forms.appendAll(std::move(read));
    if (!importMode && path == formsPath())
        m_formsFileRead = true;
    return true;
}

void Storage::keepUnreadFormsFile() {
    if (m_formsFileRead)
        return;
    const QString path = formsPath();
    m_formsFileRead = true; // from here on forms.dat is ours
    if (!QFileInfo::exists(path))
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString backup = path + QStringLiteral(".unread-") + stamp;
    for (int n = 2; QFileInfo::exists(backup); ++n)
        backup = path + QStringLiteral(".unread-") + stamp + QLatin1Char('-') + QString::number(n);
    if (QFile::copy(path, backup)) {
        QFile::setPermissions(backup, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_unreadBackupPath = backup;
    }
}

bool Storage::SaveForms(const QString& path) {
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(formsPath()).absoluteFilePath())
        keepUnreadFormsFile();
    return writeFile(path, EncodePlainForms(forms));
}

bool Storage::LoadEncryptedForms() {
    const QString path = formsPath();
    if (!QFileInfo::exists(path) || settingsWereMissing)
        return false;
    // A file that cannot be deciphered leaves the text, and so the list, empty.
    if (cipher.DecryptFileToText(path, m_reporter))
        m_formsFileRead = true;
    forms.appendAll(DecodeFormsText(cipher.text));
    cipher.text.clear();
    return true;
}

bool Storage::SaveEncryptedForms() {
    keepUnreadFormsFile();
    cipher.text = EncodeFormsText(forms);
    const bool saved = cipher.EncryptTextToFile(formsPath(), m_reporter);
    cipher.text.clear();
    return saved;
}

void Storage::SaveFormsFile() {
    if (encryptionState == EncryptionState::NotEncrypted)
        SaveForms(formsPath());
    else if (formsLockState == FormsLockState::Unlocked)
        SaveEncryptedForms();
}

bool Storage::ImportDat(const QString& path, int firstIndex, OlderLayout layout) {
    Q_UNUSED(firstIndex);
    if (!QFileInfo::exists(path))
        return false;
    QByteArray data;
    if (!readFile(path, &data))
        return false;
    FormList read;
    if (!DecodeOlderForms(data, layout, forms, &read)) {
        m_reporter.error(kVersionMismatch);
        return false;
    }
    forms.appendAll(std::move(read));
    return true;
}

void Storage::MakeEncryptionSecrets(const QByteArray& password) {
    ::MakeEncryptionSecrets(password, TickCount(), settings, cipher);
    encryptionState = EncryptionState::Encrypted;
}

bool Storage::CheckEncryptionPassword(const QByteArray& password) {
    return ::CheckEncryptionPassword(password, settings, cipher);
}

void Storage::DeriveEncryptionKeys(const QByteArray& password) {
    ::DeriveEncryptionKeys(password, settings, cipher);
}
