#include "FileIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLeftoverMark = QStringLiteral(".saving-");
constexpr int kLeftoverSuffix = 6;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closing reports what the last write-back found (some file systems say it only here).
    bool close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

QByteArray randomSuffix() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix;
    for (int i = 0; i < kLeftoverSuffix; ++i)
        suffix.append(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return suffix;
}

bool writeAll(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The new contents in a file beside the target. An unnamed file (O_TMPFILE) is given a name only when
// it is whole, so a kill during the write leaves nothing behind; where the file system has no unnamed
// files, a named one is made instead (mkostemp creates it with mode 0600).
int openNewContents(const QByteArray& folder, const QByteArray& target, QByteArray* namedPath) {
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    *namedPath = target + kLeftoverMark.toLatin1() + QByteArray(kLeftoverSuffix, 'X');
    return ::mkostemp(namedPath->data(), O_CLOEXEC);
}

// Gives the unnamed file a name of its own beside the target, ready to be renamed over it.
bool nameNewContents(int fd, const QByteArray& target, QByteArray* namedPath) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        *namedPath = target + kLeftoverMark.toLatin1() + randomSuffix();
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, namedPath->constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool syncFolder(const QByteArray& folder) {
    Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return false;
    // Some file systems cannot flush a folder; the rename is then as safe as they make it.
    return ::fsync(dir.get()) == 0 || errno == EINVAL;
}

} // namespace

ReadResult ReadWholeFile(const QString& path, QByteArray* data, int* errorCode) {
    data->clear();
    *errorCode = 0;
    Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT)
            return ReadResult::Missing;
        *errorCode = errno;
        return ReadResult::Failed;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        *errorCode = errno;
        return ReadResult::Failed;
    }
    if (S_ISDIR(info.st_mode)) {
        *errorCode = EISDIR;
        return ReadResult::Failed;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *errorCode = errno;
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    *data = std::move(bytes);
    return ReadResult::Ok;
}

bool WriteFileAtomically(const QString& path, const QByteArray& data, int* errorCode) {
    *errorCode = 0;
    const QByteArray target = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    QByteArray namedPath;
    Descriptor file(openNewContents(folder, target, &namedPath));
    if (file.get() < 0) {
        *errorCode = errno;
        return false;
    }
    // Whatever fails from here on, the target keeps its old contents and nothing is left beside it.
    auto fail = [&] {
        *errorCode = errno ? errno : EIO;
        if (!namedPath.isEmpty())
            ::unlink(namedPath.constData());
        return false;
    };
    // The mode asked for at creation is narrowed by the umask only; make it exactly owner-only.
    if (::fchmod(file.get(), S_IRUSR | S_IWUSR) != 0 || !writeAll(file.get(), data) || ::fsync(file.get()) != 0)
        return fail();
    if (namedPath.isEmpty() && !nameNewContents(file.get(), target, &namedPath)) {
        namedPath.clear();
        return fail();
    }
    if (!file.close() || ::rename(namedPath.constData(), target.constData()) != 0)
        return fail();
    // Without this the rename may live only in memory, and a power loss could bring the old name back.
    if (!syncFolder(folder)) {
        *errorCode = errno;
        return false;
    }
    return true;
}

bool FileAlreadyHolds(const QString& path, qsizetype size, const std::function<bool(const BytePieceSink&)>& produce) {
    // Not through a link: a write would put a file of its own in the link's place.
    Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        (info.st_mode & 07777) != (S_IRUSR | S_IWUSR) || info.st_uid != ::geteuid() || qint64(info.st_size) != size)
        return false;
    // Sizes agree, so only the bytes can differ: compared a piece at a time, so that the whole
    // file is never in memory beside the bytes to write.
    QByteArray buffer;
    qsizetype compared = 0;
    const auto compare = [&](QByteArrayView piece) {
        if (buffer.size() < piece.size())
            buffer.resize(piece.size());
        for (qsizetype done = 0; done < piece.size();) {
            const ssize_t n = ::read(file.get(), buffer.data() + done, size_t(piece.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        compared += piece.size();
        return std::memcmp(buffer.constData(), piece.data(), size_t(piece.size())) == 0;
    };
    if (!produce(compare) || compared != size)
        return false;
    char more;
    if (::read(file.get(), &more, 1) != 0) // grown since the size was taken
        return false;
    // The bytes may still be only in memory (written by a run that died before its flush):
    // flushing a file that is already on the disk costs next to nothing.
    return ::fsync(file.get()) == 0;
}

bool FileAlreadyHolds(const QString& path, const QByteArray& data) {
    return FileAlreadyHolds(path, data.size(), [&](const BytePieceSink& sink) {
        constexpr qsizetype kPiece = qsizetype(1) << 20;
        for (qsizetype at = 0; at < data.size(); at += kPiece) {
            if (!sink(QByteArrayView(data).sliced(at, std::min(kPiece, data.size() - at))))
                return false;
        }
        return true;
    });
}

bool RenameFileDurably(const QString& from, const QString& to, int* errorCode) {
    *errorCode = 0;
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0 ||
        !syncFolder(QFile::encodeName(QFileInfo(to).absolutePath()))) {
        *errorCode = errno;
        return false;
    }
    return true;
}

void RemoveLeftoverSaves(const QString& path) {
    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    const QString pattern = info.fileName() + kLeftoverMark + QString(kLeftoverSuffix, QLatin1Char('?'));
    for (const QString& name : folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);
}

QString FileOpenErrorText(int errorCode) {
    return QStringLiteral("File open error %1").arg(errorCode);
}

QString FileOpenErrorText(const QString& path, int errorCode) {
    return QStringLiteral("File open error: %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errorCode)));
}
