#include "JsonArrayReader.h"

#include <QChar>
#include <climits>

namespace {

bool isSeparator(char c) {
    return c == ',' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

void appendUtf8(QByteArray* out, char32_t c) {
    if (c < 0x80) {
        out->append(char(c));
    } else if (c < 0x800) {
        out->append(char(0xC0 | (c >> 6)));
        out->append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->append(char(0xE0 | (c >> 12)));
        out->append(char(0x80 | ((c >> 6) & 0x3F)));
        out->append(char(0x80 | (c & 0x3F)));
    } else {
        out->append(char(0xF0 | (c >> 18)));
        out->append(char(0x80 | ((c >> 12) & 0x3F)));
        out->append(char(0x80 | ((c >> 6) & 0x3F)));
        out->append(char(0x80 | (c & 0x3F)));
    }
}

} // namespace

void JsonArrayReader::skipSeparators() {
    while (m_at < m_text.size() && isSeparator(m_text[m_at])) {
        ++m_at;
    }
}

bool JsonArrayReader::enter() {
    skipSeparators();
    if (!m_ok || m_at >= m_text.size() || m_text[m_at] != '[' || m_depth >= kMaxDepth) {
        return fail();
    }
    ++m_at;
    ++m_depth;
    return true;
}

bool JsonArrayReader::atArrayEnd() {
    skipSeparators();
    return !m_ok || m_at >= m_text.size() || m_text[m_at] == ']';
}

bool JsonArrayReader::leave() {
    while (m_ok && !atArrayEnd()) {
        skipValue();
    }
    if (!m_ok || m_at >= m_text.size() || m_depth == 0) {
        return fail();
    }
    ++m_at;
    --m_depth;
    return true;
}

bool JsonArrayReader::readCodeUnit(char16_t* unit) {
    if (m_at + 4 > m_text.size()) {
        return fail();
    }
    bool ok = false;
    *unit = char16_t(QByteArray(m_text.data() + m_at, 4).toUShort(&ok, 16));
    m_at += 4;
    return ok || fail();
}

bool JsonArrayReader::readString(QByteArray* out) {
    skipSeparators();
    if (!m_ok || m_at >= m_text.size() || m_text[m_at] != '"') {
        return fail();
    }
    ++m_at;
    out->clear();
    qsizetype run = m_at; // the start of the bytes copied as they are
    while (m_at < m_text.size()) {
        const char c = m_text[m_at];
        if (c == '"') {
            out->append(m_text.data() + run, m_at - run);
            ++m_at;
            return true;
        }
        if (c != '\\') {
            ++m_at;
            continue;
        }
        out->append(m_text.data() + run, m_at - run);
        if (++m_at >= m_text.size()) {
            break;
        }
        const char escaped = m_text[m_at++];
        switch (escaped) {
        case '"':
        case '\\':
        case '/':
            out->append(escaped);
            break;
        case 'b':
            out->append('\b');
            break;
        case 'f':
            out->append('\f');
            break;
        case 'n':
            out->append('\n');
            break;
        case 'r':
            out->append('\r');
            break;
        case 't':
            out->append('\t');
            break;
        case 'u': {
            char16_t unit = 0;
            if (!readCodeUnit(&unit)) {
                return false;
            }
            char32_t code = unit;
            if (QChar::isHighSurrogate(unit) && m_at + 6 <= m_text.size() && m_text[m_at] == '\\' &&
                m_text[m_at + 1] == 'u') {
                const qsizetype back = m_at;
                m_at += 2;
                char16_t low = 0;
                if (readCodeUnit(&low) && QChar::isLowSurrogate(low)) {
                    code = QChar::surrogateToUcs4(unit, low);
                } else {
                    m_ok = true;
                    m_at = back;
                }
            }
            // A surrogate left alone is not a character: it reads as the replacement character,
            // as it does everywhere else in the program.
            appendUtf8(out, QChar::isSurrogate(code) ? char32_t(0xFFFD) : code);
            break;
        }
        default:
            return fail();
        }
        run = m_at;
    }
    return fail();
}

bool JsonArrayReader::readInt(int* out) {
    skipSeparators();
    if (!m_ok || m_at >= m_text.size()) {
        return fail();
    }
    if (m_text.sliced(m_at).startsWith("true")) {
        m_at += 4;
        *out = 1;
        return true;
    }
    if (m_text.sliced(m_at).startsWith("false")) {
        m_at += 5;
        *out = 0;
        return true;
    }
    const bool negative = m_text[m_at] == '-';
    if (negative) {
        ++m_at;
    }
    const qsizetype digits = m_at;
    qint64 value = 0;
    while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9' && value <= INT_MAX) {
        value = value * 10 + (m_text[m_at++] - '0');
    }
    if (m_at == digits || value > INT_MAX || (m_at < m_text.size() && (m_text[m_at] == '.' || m_text[m_at] == 'e'))) {
        return fail(); // the helper sends only integers that fit
    }
    *out = int(negative ? -value : value);
    return true;
}

bool JsonArrayReader::readNull() {
    skipSeparators();
    if (m_ok && m_text.sliced(m_at).startsWith("null")) {
        m_at += 4;
        return true;
    }
    return false;
}

bool JsonArrayReader::skipValue() {
    skipSeparators();
    if (!m_ok || m_at >= m_text.size()) {
        return fail();
    }
    const char c = m_text[m_at];
    if (c == '[') {
        return enter() && leave();
    }
    if (c == '"') {
        QByteArray ignored;
        return readString(&ignored);
    }
    if (c == '{' || c == ']') {
        return fail(); // the helper answers with no objects
    }
    // A number or a word.
    while (m_at < m_text.size() && !isSeparator(m_text[m_at]) && m_text[m_at] != ']') {
        ++m_at;
    }
    return true;
}
