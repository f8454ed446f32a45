#include "CsvReader.h"

#include "CsvText.h"
#include "TextRules.h"

namespace {

constexpr qint64 kBlockSize = 64 * 1024;

enum class LineMode { Record, PlainHeader, TypedHeader };

// A line with every pair of double quotes replaced by an escape token that does not occur in it,
// so that the searches for the end of a quoted cell see only the quotes that delimit cells.
struct PreparedLine {
    QByteArray bytes;
    QByteArray token;
    // Where the last unit of the line starts (a byte, or the token when the line ends with a pair of
    // quotes): that unit is taken as the CR of the line end.
    qsizetype last = -1;
    bool endsWithCr = false;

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

// The token is a blank and at least seven bars; it occurs in the line exactly when some blank is
// followed by that many bars, so one pass finds the shortest token that does not occur.
QByteArray chooseToken(const QByteArray& line) {
    qsizetype longestRun = 0;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (line.at(i) != ' ')
            continue;
        qsizetype j = i + 1;
        while (j < n && line.at(j) == '|')
            ++j;
        longestRun = std::max(longestRun, j - i - 1);
        i = j - 1;
    }
    return QByteArray(" ") + QByteArray(std::max<qsizetype>(7, longestRun + 1), '|');
}

PreparedLine prepare(const QByteArray& line) {
    PreparedLine p;
    p.endsWithCr = line.endsWith('\r');
    const qsizetype n = line.size();
    if (!line.contains("\"\"")) {
        // Nothing to escape: no token, and the line is used as it is.
        p.bytes = line;
        p.last = n - 1;
        return p;
    }
    p.token = chooseToken(line);
    p.bytes.reserve(n + n / 2);
    bool lastWasToken = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (line.at(i) == '"' && i + 1 < n && line.at(i + 1) == '"') {
            p.bytes += p.token;
            ++i;
            lastWasToken = true;
        } else {
            p.bytes += line.at(i);
            lastWasToken = false;
        }
    }
    p.last = lastWasToken ? p.bytes.size() - p.token.size() : p.bytes.size() - 1;
    return p;
}

QByteArray decode(const PreparedLine& p, qsizetype from, qsizetype to) {
    if (to <= from)
        return {};
    QByteArray cell = p.bytes.mid(from, to - from);
    if (!p.token.isEmpty() && cell.contains(' '))
        cell.replace(p.token, "\"");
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
    const qsizetype tokenSize = p.token.size();
    while (e < p.last) {
        // A quoted cell whose content begins with escaped quotes: the pairs come before its opening
        // quote once the line is prepared.
        qsizetype escapes = 0;
        qsizetype q = e;
        while (tokenSize > 0 && q + tokenSize <= b.size() && b.at(q) == ' ' &&
               std::equal(p.token.begin(), p.token.end(), b.begin() + q)) {
            q += tokenSize;
            ++escapes;
        }
        const bool quoted = (escapes > 0 && q < b.size() && b.at(q) == '"') || (escapes == 0 && b.at(e) == '"');
        if (quoted) {
            const QByteArray leading(escapes, '"');
            const qsizetype c = p.closingQuote(q + 1);
            if (c < 0) {
                if (mode == LineMode::Record) {
                    open = leading + decode(p, q + 1, b.size());
                    return true;
                }
                cells.append(leading + decode(p, q + 1, p.last));
                return false;
            }
            QByteArray cell = leading + decode(p, q + 1, c);
            cells.append(mode == LineMode::Record ? withCrLfBreaks(cell) : cell);
            e = c + 2;
            continue;
        }
        qsizetype c = b.indexOf(',', e);
        if (c < 0)
            c = p.last;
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
    }
    return {};
}

bool CsvReader::readLine(QByteArray& line) {
    if (m_error != CsvReadError::None)
        return false;
    qsizetype searchFrom = m_pos;
    for (;;) {
        const qsizetype lf = m_buffer.indexOf('\n', searchFrom);
        if (lf >= 0) {
            line = m_buffer.mid(m_pos, lf - m_pos);
            m_pos = lf + 1;
            break;
        }
        if (m_deviceAtEnd) {
            if (m_pos >= m_buffer.size())
                return false;
            line = m_buffer.mid(m_pos);
            m_pos = m_buffer.size();
            break;
        }
        // Keep only the unfinished line, then read the next block after it.
        if (m_pos > 0) {
            m_buffer.remove(0, m_pos);
            m_pos = 0;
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
    if (line.contains('\0')) {
        m_error = CsvReadError::BinaryData;
        return false;
    }
    return true;
}

bool CsvReader::readHeader(QList<QByteArray>& cells, CsvHeaderFormat format) {
    cells.clear();
    QByteArray line;
    if (!readLine(line))
        return false;
    PreparedLine p = prepare(line);
    QByteArray unused;
    tokenize(p, 0, format == CsvHeaderFormat::Plain ? LineMode::PlainHeader : LineMode::TypedHeader, cells, unused);
    return true;
}

bool CsvReader::ReadCsvRecord(QList<QByteArray>& cells) {
    cells.clear();
    QByteArray line;
    if (!readLine(line))
        return false;
    PreparedLine p = prepare(line);
    QByteArray open;
    bool continued = tokenize(p, 0, LineMode::Record, cells, open);
    while (continued) {
        // The reader took the LF off the line; a line without CR still had a break there.
        if (!p.endsWithCr)
            open += '\n';
        if (!readLine(line)) {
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
