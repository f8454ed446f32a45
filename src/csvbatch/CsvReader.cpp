#include "CsvReader.h"

#include "CsvText.h"
#include "TextRules.h"

namespace {

constexpr qint64 kBlockSize = 64 * 1024;

// A pair of double quotes is replaced by this byte before a line is tokenized, so that the searches
// for the end of a quoted cell see only the quotes that delimit cells. A line never holds a zero byte
// (the reader refuses binary files), so the stand-in cannot be confused with data, and the line
// never grows.
constexpr char kEscapedQuote = '\0';

enum class LineMode { Record, PlainHeader, TypedHeader };

struct PreparedLine {
    QByteArray bytes;
    bool hasEscapes = false;

    qsizetype size() const { return bytes.size(); }

    // Searches for the end of a quoted cell only ever move forward within a line; the last answer is
    // kept so that a line of many quoted cells is not searched again and again from each cell.
    qsizetype quoteCommaFrom = -1, quoteCommaAt = -1;
    qsizetype quoteFrom = -1, quoteAt = -1;

    qsizetype closingQuote(qsizetype from) {
        if (quoteCommaFrom < 0 || from < quoteCommaFrom || (quoteCommaAt >= 0 && quoteCommaAt < from)) {
            quoteCommaFrom = from;
            quoteCommaAt = bytes.indexOf("\",", from);
        }
        if (quoteCommaAt >= 0)
            return quoteCommaAt;
        if (quoteFrom < 0 || from < quoteFrom || (quoteAt >= 0 && quoteAt < from)) {
            quoteFrom = from;
            quoteAt = bytes.indexOf('"', from);
        }
        return quoteAt;
    }
};

PreparedLine prepare(const QByteArray& line) {
    PreparedLine p;
    const qsizetype first = line.indexOf("\"\"");
    if (first < 0) {
        p.bytes = line;
        return p;
    }
    p.hasEscapes = true;
    p.bytes = line;
    char* out = p.bytes.data() + first;
    const char* in = line.constData() + first;
    const char* const end = line.constData() + line.size();
    while (in < end) {
        if (in[0] == '"' && in + 1 < end && in[1] == '"') {
            *out++ = kEscapedQuote;
            in += 2;
        } else {
            *out++ = *in++;
        }
    }
    p.bytes.truncate(out - p.bytes.constData());
    return p;
}

QByteArray decode(const PreparedLine& p, qsizetype from, qsizetype to) {
    if (to <= from)
        return {};
    QByteArray cell = p.bytes.mid(from, to - from);
    if (p.hasEscapes)
        cell.replace(kEscapedQuote, '"');
    return cell;
}

QByteArray withoutLineBreaks(QByteArray cell) {
    cell.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return cell;
}

// CR LF, a lone CR and a lone LF all become CR LF.
QByteArray withCrLfBreaks(const QByteArray& cell) {
    if (!cell.contains('\r') && !cell.contains('\n'))
        return cell;
    QByteArray out;
    out.reserve(cell.size() + 16);
    const qsizetype n = cell.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = cell.at(i);
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < n && cell.at(i + 1) == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Tokenizes a prepared line from position e. When a quoted cell of a record is left open at the end
// of the line, its content so far is put in `open` and the function returns true.
bool tokenize(PreparedLine& p, qsizetype e, LineMode mode, QList<QByteArray>& cells, QByteArray& open) {
    const QByteArray& b = p.bytes;
    const qsizetype n = b.size();
    while (e < n) {
        // "" standing alone is an empty quoted cell, not an escaped quote.
        if (b.at(e) == kEscapedQuote && (e + 1 == n || b.at(e + 1) == ',')) {
            cells.append(QByteArray());
            e += 2;
            continue;
        }
        // A quoted cell whose content begins with escaped quotes: the pairs come before its opening
        // quote once the line is prepared.
        qsizetype q = e;
        while (q < n && b.at(q) == kEscapedQuote)
            ++q;
        const qsizetype escapes = q - e;
        const bool quoted = q < n && b.at(q) == '"';
        if (quoted) {
            const QByteArray leading(escapes, '"');
            const qsizetype c = p.closingQuote(q + 1);
            if (c < 0) {
                if (mode == LineMode::Record) {
                    open = leading + decode(p, q + 1, n);
                    return true;
                }
                cells.append(leading + decode(p, q + 1, n));
                return false;
            }
            QByteArray cell = leading + decode(p, q + 1, c);
            cells.append(mode == LineMode::Record ? withCrLfBreaks(cell) : cell);
            e = c + 2;
            continue;
        }
        qsizetype c = b.indexOf(',', e);
        if (c < 0)
            c = n;
        QByteArray cell = decode(p, e, c);
        if (mode == LineMode::Record)
            cell = withoutLineBreaks(cell);
        else if (mode == LineMode::PlainHeader)
            cell = TrimWhiteSpace(withoutLineBreaks(cell));
        cells.append(cell);
        e = c + 1;
    }
    return false;
}

} // namespace

CsvReader::CsvReader(QIODevice& device) : m_device(device) {}

QString CsvReader::errorString() const {
    switch (m_error) {
    case CsvReadError::None:
        return {};
    case CsvReadError::ReadFailed:
        return QStringLiteral("The file could not be read: %1").arg(m_device.errorString());
    case CsvReadError::BinaryData:
        return QStringLiteral("The file is not a text file (line %1 holds a zero byte).").arg(m_lineNumber);
    case CsvReadError::TooLong:
        return QStringLiteral("The record that ends at line %1 is longer than %2 MB, more than a form can hold.")
            .arg(m_lineNumber)
            .arg(kMaxCsvRecordBytes / (1024 * 1024));
    }
    return {};
}

bool CsvReader::refuseLongRecord(qsizetype size) {
    if (size <= kMaxCsvRecordBytes)
        return false;
    m_error = CsvReadError::TooLong;
    return true;
}

bool CsvReader::readLine(QByteArray& line, char& end) {
    if (m_error != CsvReadError::None)
        return false;
    qsizetype searchFrom = m_pos;
    for (;;) {
        const qsizetype lf = m_buffer.indexOf('\n', searchFrom);
        if (lf >= 0) {
            const bool crLf = lf > m_pos && m_buffer.at(lf - 1) == '\r';
            line = m_buffer.mid(m_pos, lf - m_pos - (crLf ? 1 : 0));
            end = crLf ? '\r' : '\n';
            m_pos = lf + 1;
            break;
        }
        if (m_deviceAtEnd) {
            if (m_pos >= m_buffer.size())
                return false;
            const bool cr = m_buffer.endsWith('\r');
            line = m_buffer.mid(m_pos, m_buffer.size() - m_pos - (cr ? 1 : 0));
            end = cr ? '\r' : 0;
            m_pos = m_buffer.size();
            break;
        }
        // Keep only the unfinished line, then read the next block after it.
        if (m_pos > 0) {
            m_buffer.remove(0, m_pos);
            m_pos = 0;
        }
        if (refuseLongRecord(m_buffer.size())) {
            ++m_lineNumber;
            return false;
        }
        searchFrom = m_buffer.size();
        const qsizetype had = m_buffer.size();
        m_buffer.resize(had + kBlockSize);
        const qint64 got = m_device.read(m_buffer.data() + had, kBlockSize);
        if (got < 0) {
            m_buffer.resize(had);
            m_error = CsvReadError::ReadFailed;
            return false;
        }
        m_buffer.resize(had + got);
        if (got == 0)
            m_deviceAtEnd = true;
    }
    ++m_lineNumber;
    if (refuseLongRecord(line.size()))
        return false;
    if (line.contains('\0')) {
        m_error = CsvReadError::BinaryData;
        return false;
    }
    return true;
}

bool CsvReader::readHeader(QList<QByteArray>& cells, CsvHeaderFormat format) {
    cells.clear();
    QByteArray line;
    char end = 0;
    if (!readLine(line, end))
        return false;
    PreparedLine p = prepare(line);
    QByteArray unused;
    tokenize(p, 0, format == CsvHeaderFormat::Plain ? LineMode::PlainHeader : LineMode::TypedHeader, cells, unused);
    return true;
}

bool CsvReader::ReadCsvRecord(QList<QByteArray>& cells) {
    cells.clear();
    QByteArray line;
    char end = 0;
    if (!readLine(line, end))
        return false;
    PreparedLine p = prepare(line);
    QByteArray open;
    bool continued = tokenize(p, 0, LineMode::Record, cells, open);
    qsizetype recordSize = line.size();
    while (continued) {
        // The line break belongs to the open cell; withCrLfBreaks makes it CR LF.
        if (end)
            open += end;
        if (!readLine(line, end) || refuseLongRecord(recordSize += line.size() + 1)) {
            cells.clear(); // the file ended inside a quoted cell: the record is lost
            return false;
        }
        p = prepare(line);
        const qsizetype c = p.closingQuote(0);
        if (c < 0) {
            open += decode(p, 0, p.size());
            continue;
        }
        open += decode(p, 0, c);
        cells.append(withCrLfBreaks(open));
        open.clear();
        continued = tokenize(p, c + 2, LineMode::Record, cells, open);
    }
    return true;
}

CsvTypedName SplitTypedHeaderCell(const QByteArray& cell) {
    const qsizetype at = cell.indexOf("==");
    if (at <= 0)
        return {cell, "text"};
    CsvTypedName out;
    out.name = TrimWhiteSpace(cell.left(at));
    out.type = TrimWhiteSpace(cell.mid(at + 2)).toLower();
    if (!csvtext::IsFieldType(out.type))
        out.type = "text";
    return out;
}
