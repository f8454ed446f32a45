#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

// How the cells of the first line are read: the plain format trims unquoted names, the typed one
// keeps them for the name==type rule.
enum class CsvHeaderFormat { Plain, Typed };

enum class CsvReadError {
    None,
    ReadFailed, // the device reported an error before the end of the file
    BinaryData, // a zero byte: not a text file
    TooLong,    // a record longer than kMaxCsvRecordBytes
};

// The longest record (a line, or the lines of a quoted cell that runs on) the reader takes. Reading
// is linear in the record's size; the limit keeps a hostile file from taking all the memory.
constexpr qsizetype kMaxCsvRecordBytes = 64 * 1024 * 1024;

// Reads a comma-separated file one record at a time, holding no more than the record in hand and
// one block of the file.
//
// The rules are those our CSV files have always been read with, quirks included, because stored
// files depend on them:
// - a pair of double quotes stands for one double quote, everywhere in a line;
// - a cell that starts with a double quote ends at the next double quote followed by a comma, or
//   else at the next double quote; commas and line breaks inside it are data;
// - a line ends with CR LF, a lone LF, or (at the end of the file) a lone CR; only those bytes are
//   removed, and an empty cell after a trailing comma is not a cell;
// - a quoted cell with nothing between its quotes is empty;
// - a quoted cell left open at the end of a line goes on in the next line (the line break becomes
//   CR LF); a record still open at the end of the file is dropped.
class CsvReader {
public:
    explicit CsvReader(QIODevice& device);

    // The cells of the first line; false when the file has no first line.
    bool readHeader(QList<QByteArray>& cells, CsvHeaderFormat format);
    // The cells of the next record; false at the end of the file (or when reading failed, see error()).
    // A blank line is a record without cells.
    bool ReadCsvRecord(QList<QByteArray>& cells);

    CsvReadError error() const { return m_error; }
    QString errorString() const;
    // Physical lines read so far (1-based number of the last line read).
    qint64 lineNumber() const { return m_lineNumber; }

private:
    // The next physical line without its line end; `end` is the line end's last byte before LF that
    // counts ('\r' after CR LF or a lone CR at the end of the file, '\n' after a lone LF, 0 for none).
    bool readLine(QByteArray& line, char& end);
    bool refuseLongRecord(qsizetype size);

    QIODevice& m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_deviceAtEnd = false;
    CsvReadError m_error = CsvReadError::None;
    qint64 m_lineNumber = 0;
};

// The name==type rule of a typed header cell: when the cell holds "==" after its first byte, the
// part before is the name and the part after the type (lower case; "text" unless one of the ten
// field types); otherwise the cell is the name and the type is "text".
struct CsvTypedName {
    QByteArray name;
    QByteArray type;
};
CsvTypedName SplitTypedHeaderCell(const QByteArray& cell);
