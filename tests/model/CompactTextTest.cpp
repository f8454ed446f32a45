/*
 * Checks a byte string that keeps short texts inside the object and longer ones in a heap block,
 * with QByteArray as the reference for contents, order and hash. One table of texts on either side
 * of the inline limit feeds the three tests. Entries in it must differ in their bytes, because the
 * set test expects one set entry for each.
 */
#include "CompactText.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* what;
    QByteArray bytes;
    bool inlined;
};

// Entries built from kInlineLimit move with it. The others fix it between 13 bytes, the short
// non-ASCII text in UTF-8, and 18, one less than the long text with zero bytes.
const TextCase kCases[] = {
    {"empty", QByteArray(), true},
    {"one byte", QByteArray("a"), true},
    {"exactly the inline limit", QByteArray(CompactText::kInlineLimit, 'x'), true},
    {"one over the inline limit", QByteArray(CompactText::kInlineLimit + 1, 'y'), false},
    {"zero bytes inside, short", QByteArray("a\0b\0", 4), true},
    {"zero bytes inside, long", QByteArray("0123456789\0abcdef\0\0", 19), false},
    {"only zero bytes at the limit", QByteArray(CompactText::kInlineLimit, '\0'), true},
    {"non-ASCII, short", QByteArray("Ünïcode ✓"), true},
    {"non-ASCII, long", QByteArray("Ünïcode ✓ and a little more text"), false},
    {"bytes that are not UTF-8", QByteArray("\xff\xfe\x80 long enough to be on the heap"), false},
};

} // namespace

TEST(CompactText, KeepsEveryByteInlineOrOnTheHeap) {
    for (const TextCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const CompactText text(c.bytes);
        EXPECT_EQ(text.isInline(), c.inlined);
        EXPECT_EQ(text.size(), c.bytes.size());
        EXPECT_EQ(text.isEmpty(), c.bytes.isEmpty());
        EXPECT_EQ(text.toByteArray(), c.bytes);
        EXPECT_TRUE(text == c.bytes);
        EXPECT_EQ(text.constData()[text.size()], '\0'); // usable where a C string is expected
        EXPECT_EQ(qHash(text), qHash(QByteArrayView(c.bytes)));

        // Copies, moves and assignments keep the bytes; the moved-from text is empty.
        CompactText copy = text;
        EXPECT_EQ(copy, text);
        CompactText moved = std::move(copy);
        EXPECT_EQ(moved.toByteArray(), c.bytes);
        EXPECT_TRUE(copy.isEmpty());
        // The target starts with a heap block of its own, which the assignment has to let go of
        // even when the new text is inline.
        CompactText assigned("something else that is long enough");
        assigned = moved;
        EXPECT_EQ(assigned.toByteArray(), c.bytes);
        const CompactText& same = assigned;
        assigned = same; // self-assignment
        EXPECT_EQ(assigned.toByteArray(), c.bytes);
        assigned.clear();
        EXPECT_TRUE(assigned.isEmpty());
        EXPECT_EQ(moved.toByteArray(), c.bytes); // a shared block outlives the copy that let go
    }
}

TEST(CompactText, ComparesByBytesAcrossEveryCase) {
    for (const TextCase& a : kCases) {
        // Ten texts make 100 pairs, so the order is checked in both directions and for equal
        // texts.
        for (const TextCase& b : kCases) {
            SCOPED_TRACE(std::string(a.what) + " / " + b.what);
            const CompactText x(a.bytes), y(b.bytes);
            EXPECT_EQ(x == y, a.bytes == b.bytes);
            EXPECT_EQ(x < y, a.bytes < b.bytes);
        }
    }
    // Texts that differ only after a zero byte, and a prefix against the longer text.
    EXPECT_NE(CompactText(QByteArray("ab\0c", 4)), CompactText(QByteArray("ab\0d", 4)));
    // Three bytes against four: a C string comparison would stop at the zero and call them equal.
    EXPECT_NE(CompactText("abc"), CompactText(QByteArray("abc\0", 4)));
    EXPECT_TRUE(CompactText("abc") == "abc");
    EXPECT_FALSE(CompactText("abc") == "abcd");
}

TEST(CompactText, EqualTextsMeetInOneSetEntry) {
    QSet<CompactText> set;
    for (const TextCase& c : kCases) {
        set.insert(CompactText(c.bytes));
        // A second object with the same bytes must find the first, so 20 inserts leave 10 entries.
        set.insert(CompactText(c.bytes));
    }
    EXPECT_EQ(set.size(), qsizetype(std::size(kCases)));
}
