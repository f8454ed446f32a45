#include "Storage.h"

#include "EncryptionSecrets.h"
#include "FileIo.h"
#include "FormsCodec.h"
#include "Reporter.h"
#include "SettingsCodec.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

const QString kVersionMismatch = QStringLiteral("File format doesn't match selected program version.");
const QString kFormsCorrupted = QStringLiteral("Forms file has been corrupted.");
const QString kPendingMark = QStringLiteral(".pending-");

} // namespace

Storage::Storage(const QString& dataFolder, Reporter& reporter)
    : m_dataFolder(dataFolder), m_formsPath(QDir(dataFolder).filePath(QStringLiteral("forms.dat"))),
      m_settingsPath(QDir(dataFolder).filePath(QStringLiteral("settings.dat"))), m_reporter(&reporter) {}

bool Storage::readFile(const QString& path, QByteArray* data) {
    RemoveLeftoverSaves(path);
    int code = 0;
    if (ReadWholeFile(path, data, &code) == ReadResult::Ok)
        return true;
    m_reporter->fileError(path, code ? code : ENOENT);
    return false;
}

bool Storage::writeFile(const QString& path, const QByteArray& data) {
    int code = 0;
    if (WriteFileAtomically(path, data, &code))
        return true;
    m_reporter->fileError(path, code);
    return false;
}

bool Storage::isFormsPath(const QString& path) const {
    return QFileInfo(path).absoluteFilePath() == QFileInfo(formsPath()).absoluteFilePath();
}

void Storage::SetDefaultSettings() {
    settings = AppSettings{};
    forms.clear();
}

bool Storage::LoadSettings() {
    finishInterruptedSave();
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
        m_reporter->error(QStringLiteral("Wrong settings.dat"));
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

bool Storage::LoadForms(const QString& path, bool importMode) {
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
    if (!DecodePlainFormsConsuming(std::move(data), forms, &read, &headerMatched)) {
        m_reporter->error(importMode ? kVersionMismatch : kFormsCorrupted);
        return false;
    }
    forms.appendAll(std::move(read));
    // Its forms are in the list now, by start-up or by an import: writing over it loses nothing.
    if (isFormsPath(path))
        m_formsFileRead = true;
    return true;
}

void Storage::keepUnreadFormsFile() {
    if (m_formsFileRead)
        return;
    m_formsFileRead = true; // from here on forms.dat is ours
    // Only the program's own forms.dat is kept: the files named on the tool's command line are the
    // user's to replace.
    const QString path = formsPath();
    if (m_dataFolder.isEmpty() || path != QDir(m_dataFolder).filePath(QStringLiteral("forms.dat")))
        return;
    QByteArray old;
    int code = 0;
    if (ReadWholeFile(path, &old, &code) != ReadResult::Ok)
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString backup = path + QStringLiteral(".unread-") + stamp;
    for (int n = 2; QFileInfo::exists(backup); ++n)
        backup = path + QStringLiteral(".unread-") + stamp + QLatin1Char('-') + QString::number(n);
    // Written like every other file of the program: owner-only from the start.
    if (WriteFileAtomically(backup, old, &code))
        m_unreadBackupPath = backup;
}

bool Storage::SaveForms(const QString& path) {
    if (isFormsPath(path))
        keepUnreadFormsFile();
    // An unchanged list costs a read rather than a write and a flush to the disk, and the bytes
    // it is compared with are made a piece at a time.
    if (FileAlreadyHolds(path, PlainFormsSize(forms),
                         [this](const BytePieceSink& sink) { return EncodePlainFormsInPieces(forms, sink); }))
        return true;
    return writeFile(path, EncodePlainForms(forms));
}

bool Storage::LoadEncryptedForms() {
    const QString path = formsPath();
    if (!QFileInfo::exists(path) || settingsWereMissing)
        return false;
    RemoveLeftoverSaves(path);
    if (!cipher.DecryptFileToText(path, *m_reporter))
        return false;
    // The file carries no check value: text deciphered under other secrets, or a file that is not
    // enciphered at all, shows itself by not following the format.
    bool wellFormed = false;
    // Used up and wiped as the forms are made.
    FormList read = DecodeFormsTextConsuming(std::move(cipher.text), &wellFormed);
    cipher.text.clear();
    if (!wellFormed) {
        m_reporter->error(kFormsCorrupted);
        return false;
    }
    forms.appendAll(std::move(read));
    m_formsFileRead = true;
    return true;
}

bool Storage::SaveEncryptedForms() {
    keepUnreadFormsFile();
    cipher.text = EncodeFormsText(forms);
    const bool saved = cipher.EncryptTextToFile(formsPath(), *m_reporter);
    cipher.text.fill('\0');
    cipher.text.clear();
    return saved;
}

bool Storage::SaveFormsFile() {
    if (encryptionState == EncryptionState::NotEncrypted)
        return SaveForms(formsPath());
    if (formsLockState == FormsLockState::Unlocked)
        return SaveEncryptedForms();
    return true;
}

QString Storage::pendingFormsPath(const QByteArray& settingsBytes) const {
    const QByteArray digest = QCryptographicHash::hash(settingsBytes, QCryptographicHash::Sha256).toHex().left(16);
    return formsPath() + kPendingMark + QString::fromLatin1(digest);
}

bool Storage::SaveSettingsAndFormsFile() {
    const QByteArray settingsBytes = EncodeSettings(settings);
    std::optional<QByteArray> formsBytes;
    if (encryptionState == EncryptionState::NotEncrypted) {
        formsBytes = EncodePlainForms(forms);
    } else if (formsLockState == FormsLockState::Unlocked) {
        cipher.text = EncodeFormsText(forms);
        formsBytes = cipher.encryptText(*m_reporter);
        cipher.text.fill('\0');
        cipher.text.clear();
        if (!formsBytes)
            return false;
    }
    if (!formsBytes)
        return SaveSettings(); // locked: forms.dat stays as it is
    // The new forms wait beside forms.dat under a name drawn from the new settings. Writing
    // settings.dat decides: from then on the pending file belongs to the settings in place and the
    // next LoadSettings puts it in place should this run not get to it; before, it is thrown away.
    const QString pending = pendingFormsPath(settingsBytes);
    if (!writeFile(pending, *formsBytes))
        return false;
    if (!writeFile(settingsPath(), settingsBytes)) {
        QFile::remove(pending);
        return false;
    }
    settingsWereMissing = false;
    keepUnreadFormsFile();
    int code = 0;
    if (!RenameFileDurably(pending, formsPath(), &code)) {
        m_reporter->fileError(formsPath(), code);
        return false;
    }
    return true;
}

void Storage::finishInterruptedSave() {
    if (formsPath().isEmpty())
        return;
    const QFileInfo formsFile(formsPath());
    QDir folder = formsFile.absoluteDir();
    const QStringList pending = folder.entryList({formsFile.fileName() + kPendingMark + QLatin1Char('*')},
                                                 QDir::Files | QDir::Hidden | QDir::System);
    if (pending.isEmpty())
        return;
    RemoveLeftoverSaves(settingsPath());
    QByteArray settingsBytes;
    int code = 0;
    const QString committed = ReadWholeFile(settingsPath(), &settingsBytes, &code) == ReadResult::Ok
                                  ? QFileInfo(pendingFormsPath(settingsBytes)).fileName()
                                  : QString();
    for (const QString& name : pending) {
        if (name != committed) {
            folder.remove(name); // the settings were not written: the old pair stands
        } else if (!RenameFileDurably(folder.filePath(name), formsPath(), &code)) {
            m_reporter->fileError(formsPath(), code);
        }
    }
}

bool Storage::ImportDat(const QString& path, OlderLayout layout) {
    if (!QFileInfo::exists(path))
        return false;
    QByteArray data;
    if (!readFile(path, &data))
        return false;
    FormList read;
    if (!DecodeOlderForms(data, layout, forms, &read)) {
        m_reporter->error(kVersionMismatch);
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
