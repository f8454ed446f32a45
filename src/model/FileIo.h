#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reads and atomic, owner-only writes for the program's files.
//
// A write goes to a temporary file beside the target and is renamed over it only when complete,
// so a crash or a full disk leaves the old file whole. Every file the program writes may hold
// saved passwords, hence mode 0600.

enum class ReadResult { Ok, Missing, Failed };

// errorCode receives the system's error number (or Qt's file error when the system gave none).
ReadResult ReadWholeFile(const QString& path, QByteArray* data, int* errorCode);
bool WriteFileAtomically(const QString& path, const QByteArray& data, int* errorCode);

// "File open error %d"
QString FileOpenErrorText(int errorCode);
