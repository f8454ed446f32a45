#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Whole-file reads and atomic, owner-only writes for the program's files.
//
// A write goes to a file of its own beside the target, is flushed to the disk and only then renamed
// over the target, and the folder is flushed after the rename: a crash, a kill, a power loss or a
// full disk leaves the old file whole. Every file the program writes may hold saved passwords,
// hence mode 0600 from the moment the file exists.

enum class ReadResult { Ok, Missing, Failed };

// errorCode receives the system's error number (errno).
ReadResult ReadWholeFile(const QString& path, QByteArray* data, int* errorCode);
bool WriteFileAtomically(const QString& path, const QByteArray& data, int* errorCode);

// Whether the file is a regular, owner-only file (as WriteFileAtomically leaves it) that holds
// exactly these bytes, so that writing them again would change nothing. Anything it cannot read
// counts as different.
bool FileAlreadyHolds(const QString& path, const QByteArray& data);
// The same for `size` bytes that `produce` hands, a piece at a time, to the sink it is given (and
// stops handing on once the sink returns false), so that they need not be held whole.
using BytePieceSink = std::function<bool(QByteArrayView)>;
bool FileAlreadyHolds(const QString& path, qsizetype size, const std::function<bool(const BytePieceSink&)>& produce);

// Renames from over to and flushes the folder, so that the new name survives a power loss.
bool RenameFileDurably(const QString& from, const QString& to, int* errorCode);

// A save killed between writing its file and renaming it leaves that file beside the target under
// the target's name and ".saving-" with six characters; the next read of the target removes it.
void RemoveLeftoverSaves(const QString& path);

// The program's own text, "File open error %d".
QString FileOpenErrorText(int errorCode);
// The tool's text, which names the file and the system's reason.
QString FileOpenErrorText(const QString& path, int errorCode);
