/*
 * Trims byte strings and reads leading numbers from them; both trims share one template and differ
 * only in the characters they drop.
 */
#include "TextRules.h"

#include <limits>

namespace {

template <typename Drop> QByteArray trimmed(const QByteArray& text, Drop drop) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // A text made only of dropped characters leaves begin equal to end, so the second loop does
    // not run and the result is empty.
    while (begin < end && drop(text.at(begin)))
        ++begin;
    while (end > begin && drop(text.at(end - 1)))
        --end;
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

QByteArray TrimBlanks(const QByteArray& text) {
    return trimmed(text, [](char c) { return c == ' '; });
}

QByteArray TrimWhiteSpace(const QByteArray& text) {
    return trimmed(text, isWhiteSpace);
}

qint32 LeadingNumber(const QByteArray& text) {
    qsizetype i = 0;
    // atoi skips what isspace() accepts, vertical tab and form feed included.
    while (i < text.size() && (isWhiteSpace(text.at(i)) || text.at(i) == '\v' || text.at(i) == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == '+' || text.at(i) == '-')) {
        negative = text.at(i) == '-';
        ++i;
    }
    // 2147483648, one above the largest qint32 and the magnitude of the smallest.
    constexpr qint64 limit = qint64(std::numeric_limits<qint32>::max()) + 1;
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= '0' && text.at(i) <= '9'; ++i) {
        // Further digits are passed over once the limit is reached, so value stays at or below
        // 21474836479 and cannot overflow 64 bits.
        if (value < limit)
            value = value * 10 + (text.at(i) - '0');
    }
    if (negative)
        return value >= limit ? std::numeric_limits<qint32>::min() : qint32(-value);
    return value > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max() : qint32(value);
}
