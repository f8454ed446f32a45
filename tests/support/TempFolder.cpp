/*
 * Gives tests a temporary folder with small helpers to write and read files, load fixtures and
 * look up a file's mode.
 */
#include "TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

TempFolder::TempFolder() {
    EXPECT_TRUE(m_dir.isValid());
}

void TempFolder::write(const QString& name, const QByteArray& bytes) const {
    QFile f(file(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    f.write(bytes);
}

QByteArray TempFolder::read(const QString& name) const {
    QFile f(file(name));
    // A file that cannot be opened reads as empty, just like an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray ReadFixture(const QString& name) {
    QFile f(QStringLiteral(BQ_FIXTURES_DIR "/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

int FileMode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Drops the file type and keeps the permission and special bits: 0100600 becomes 0600.
    return int(st.st_mode & 07777);
}
