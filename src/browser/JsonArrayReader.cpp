/*
 * Moves one cursor, m_at, over a byte view while m_depth counts the open arrays. A caller enters
 * an array, reads its items in order until atArrayEnd(), then leaves it, which skips whatever was
 * not read. The first mismatch clears m_ok, which makes the later reads fail, so a caller may
 * check once at the end. The text is not copied, so it must outlive the reader.
 */
#include "JsonArrayReader.h"

#include <QChar>
#include <climits>

namespace {

// The comma counts as white space, so "[1,,2]" reads like "[1,2]".
bool isSeparator(char c) {
    return c == ',' || c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Writes c at w; the next place to write is returned.
char* putUtf8(char* w, char32_t c) {
    // The range picks the length: U+20AC takes three bytes, E2 82 AC.
    if (c < 0x80) {
        *w++ = char(c);
    } else if (c < 0x800) {
        *w++ = char(0xC0 | (c >> 6));
        *w++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *w++ = char(0xE0 | (c >> 12));
        *w++ = char(0x80 | ((c >> 6) & 0x3F));
        *w++ = char(0x80 | (c & 0x3F));
    } else {
        *w++ = char(0xF0 | (c >> 18));
        *w++ = char(0x80 | ((c >> 12) & 0x3F));
        *w++ = char(0x80 | ((c >> 6) & 0x3F));
        *w++ = char(0x80 | (c & 0x3F));
    }
    return w;
}

} // namespace

void JsonArrayReader::skipSeparators() {
    while (m_at < m_text.size() && isSeparator(m_text[m_at])) {
        ++m_at;
    }
}

bool JsonArrayReader::enter() {
    skipSeparators();
    // The depth test bounds the recursion through skipValue(): a 65th array open at once fails.
    if (!m_ok || m_at >= m_text.size() || m_text[m_at] != '[' || m_depth >= kMaxDepth) {
        return fail();
    }
    ++m_at;
    ++m_depth;
    return true;
}

bool JsonArrayReader::atArrayEnd() {
    skipSeparators();
    // Bad or cut-off text also counts as the end, so that a caller's loop stops; leave() then
    // reports the failure.
    return !m_ok || m_at >= m_text.size() || m_text[m_at] == ']';
}

bool JsonArrayReader::leave() {
    // Ends on any text, because skipValue() either moves forward or clears m_ok.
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
    // Checks against the whole text only; readString() keeps the digits inside the string.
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
    // The closing quote first: no escape makes a string longer, so its bytes go into one buffer that
    // never grows on the way (a script's answer of JSON text, inside a string, has an escape at
    // every other quote).
    qsizetype end = m_at;
    bool escaped = false;
    for (;; ++end) {
        end = m_text.indexOf('"', end);
        if (end < 0) {
            return fail();
        }
        // A quote closes the string only after an even run of backslashes: \" goes on, while \\"
        // ends with an escaped backslash.
        qsizetype backslashes = 0;
        while (end - backslashes > m_at && m_text[end - backslashes - 1] == '\\') {
            ++backslashes;
        }
        escaped = escaped || backslashes > 0;
        if (backslashes % 2 == 0) {
            break;
        }
    }
    // The flag covers only backslashes right before a quote; the search finds the others, such as
    // \n. Without any, the bytes are copied as they stand.
    if (!escaped && m_text.sliced(m_at, end - m_at).indexOf('\\') < 0) {
        *out = QByteArray(m_text.data() + m_at, end - m_at);
        m_at = end + 1;
        return true;
    }
    // Sized for the escaped length before data() is taken, so w stays valid; truncate() cuts the
    // rest.
    out->resize(end - m_at);
    char* const begin = out->data();
    char* w = begin;
    while (m_at < end) {
        const char c = m_text[m_at++];
        if (c != '\\') {
            *w++ = c;
            continue;
        }
        if (m_at >= end) {
            return fail();
        }
        switch (m_text[m_at++]) {
        case '"':
            *w++ = '"';
            break;
        case '\\':
            *w++ = '\\';
            break;
        case '/':
            *w++ = '/';
            break;
        case 'b':
            *w++ = '\b';
            break;
        case 'f':
            *w++ = '\f';
            break;
        case 'n':
            *w++ = '\n';
            break;
        case 'r':
            *w++ = '\r';
            break;
        case 't':
            *w++ = '\t';
            break;
        case 'u': {
            char16_t unit = 0;
            // Bounded by end, so a short escape cannot take the closing quote as a digit.
            if (m_at + 4 > end || !readCodeUnit(&unit)) {
                return fail();
            }
            char32_t code = unit;
            if (QChar::isHighSurrogate(unit) && m_at + 6 <= end && m_text[m_at] == '\\' && m_text[m_at + 1] == 'u') {
                const qsizetype back = m_at;
                m_at += 2;
                char16_t low = 0;
                if (readCodeUnit(&low) && QChar::isLowSurrogate(low)) {
                    code = QChar::surrogateToUcs4(unit, low);
                } else {
                    // Not a pair: the failure is undone and the cursor put back, so the next pass
                    // reads the second escape by itself, and fails there if its digits are bad.
                    m_ok = true;
                    m_at = back;
                }
            }
            // A surrogate left alone is not a character: it reads as the replacement character,
            // as it does everywhere else in the program.
            w = putUtf8(w, QChar::isSurrogate(code) ? char32_t(0xFFFD) : code);
            break;
        }
        default:
            return fail();
        }
    }
    out->truncate(w - begin);
    m_at = end + 1;
    return true;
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
    // Stopping once value exceeds INT_MAX keeps a long digit run from overflowing the 64 bits.
    while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9' && value <= INT_MAX) {
        value = value * 10 + (m_text[m_at++] - '0');
    }
    // The size is tested without the sign, so -2147483648 is refused too.
    if (m_at == digits || value > INT_MAX || (m_at < m_text.size() && (m_text[m_at] == '.' || m_text[m_at] == 'e'))) {
        return fail(); // the helper sends only integers that fit
    }
    *out = int(negative ? -value : value);
    return true;
}

bool JsonArrayReader::readNull() {
    skipSeparators();
    // A mismatch leaves m_ok set and the value unread, so the caller can try another read.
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
        // leave() calls back here for each item, so nested arrays are skipped whole.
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
        // The word's spelling is not checked, and a ']' stays for leave().
        ++m_at;
    }
    return true;
}
