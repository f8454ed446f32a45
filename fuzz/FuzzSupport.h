#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// What the fuzz targets share.

inline QByteArray FuzzBytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A file holding the input, for the readers that take a path. One per process, in a folder of its
// own under $TMPDIR, rewritten for every input and removed at exit.
class FuzzInputFile {
public:
    FuzzInputFile() {
        const char* tmp = std::getenv("TMPDIR");
        m_folder = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/bq-fuzz-XXXXXX";
        if (!mkdtemp(m_folder.data()))
            std::abort();
        m_path = QString::fromLocal8Bit(m_folder) + QStringLiteral("/input");
    }
    ~FuzzInputFile() {
        QFile::remove(m_path);
        rmdir(m_folder.constData());
    }
    FuzzInputFile(const FuzzInputFile&) = delete;
    FuzzInputFile& operator=(const FuzzInputFile&) = delete;

    const QString& write(const QByteArray& bytes) {
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            std::abort();
        return m_path;
    }

private:
    QByteArray m_folder;
    QString m_path;
};

// A broken promise of the code under test: abort, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                   \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)
