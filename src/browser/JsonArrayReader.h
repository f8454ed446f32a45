#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Reads the page helper's answers in one pass: JSON arrays of strings, numbers, booleans, null
// and more arrays, as JSON.stringify writes them. Strings come out as UTF-8 straight away; a
// general JSON document would build a tree of values first and convert every string twice, which
// on a page of thousands of fields costs more than the browser takes to describe them.
//
// Commas are skipped as they come. Every read returns false once the text does not have the
// expected shape, and so does every read after it.
//
// Arrays nest at most kMaxDepth deep: the helper's answers nest a handful of levels, and a text
// that opens more would otherwise run the stack out in skipValue().
class JsonArrayReader {
public:
    static constexpr int kMaxDepth = 64;

    explicit JsonArrayReader(QByteArrayView text) : m_text(text) {}

    bool enter();      // the '[' of an array
    bool leave();      // its ']', skipping the items not read
    bool atArrayEnd(); // true when the array's items are all read (or the text is bad)
    bool readString(QByteArray* out);
    bool readInt(int* out); // an integer, or a boolean as 0 or 1
    bool readNull();        // true, and consumed, only when the next value is null
    bool skipValue();
    bool ok() const { return m_ok; }
    // How far into the text the reader has come.
    qsizetype position() const { return m_at; }

private:
    void skipSeparators();
    bool fail() { return m_ok = false; }
    bool readCodeUnit(char16_t* unit);

    QByteArrayView m_text;
    qsizetype m_at = 0;
    int m_depth = 0; // arrays entered and not left
    bool m_ok = true;
};
