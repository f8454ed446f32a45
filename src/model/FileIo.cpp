#include "FileIo.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <unistd.h>
#include <sys/stat.h>

namespace {

int causeOf(const QFileDevice& file, int savedErrno) {
    if (savedErrno != 0)
        return savedErrno;
    return int(file.error());
}

} // namespace

ReadResult ReadWholeFile(const QString& path, QByteArray* data, int* errorCode) {
    data->clear();
    *errorCode = 0;
    QFileInfo info(path);
    if (!info.exists())
        return ReadResult::Missing;
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        *errorCode = causeOf(file, errno);
        return ReadResult::Failed;
    }
    errno = 0;
    *data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *errorCode = causeOf(file, errno);
        data->clear();
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

bool WriteFileAtomically(const QString& path, const QByteArray& data, int* errorCode) {
    *errorCode = 0;
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        *errorCode = causeOf(file, errno);
        return false;
    }
    // The temporary file is created with the umask's mode; narrow it before anything is written.
    // The rename then carries this mode over to the target.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        *errorCode = errno;
        file.cancelWriting();
        return false;
    }
    errno = 0;
    if (file.write(data) != data.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        *errorCode = causeOf(file, errno);
        file.cancelWriting();
        return false;
    }
    errno = 0;
    if (!file.commit()) {
        *errorCode = causeOf(file, errno);
        return false;
    }
    return true;
}

QString FileOpenErrorText(int errorCode) {
    return QStringLiteral("File open error %1").arg(errorCode);
}
