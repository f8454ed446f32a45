#include "CsvText.h"

#include <array>
#include <limits>

namespace csvtext {

namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

QByteArray TrimWhiteSpace(const QByteArray& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text.at(begin)))
        ++begin;
    while (end > begin && isWhiteSpace(text.at(end - 1)))
        --end;
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

int ReadDecimal(const QByteArray& text) {
    qsizetype i = 0;
    while (i < text.size() && isWhiteSpace(text.at(i)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == '+' || text.at(i) == '-')) {
        negative = text.at(i) == '-';
        ++i;
    }
    // Accumulate as a negative number so that the int's smallest value fits too.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= '0' && text.at(i) <= '9'; ++i) {
        if (value < limit)
            value = value * 10 + (text.at(i) - '0');
    }
    if (negative)
        return value >= limit ? std::numeric_limits<int>::min() : int(-value);
    return value > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(value);
}

bool IsFieldType(const QByteArray& type) {
    static const std::array<const char*, 10> types = {"text",   "password", "checkbox", "hidden", "radio",
                                                      "select", "textarea", "submit",   "image",  "button"};
    for (const char* t : types) {
        if (type == t)
            return true;
    }
    return false;
}

} // namespace csvtext
