/*
 * Fixes the exact results of the number and trimming rules for byte strings, through tables of
 * inputs and expected values.
 */
#include "TextRules.h"

#include <QList>
#include <gtest/gtest.h>
#include <limits>

// Reading stops at the first character that doesn't fit, and numbers too large for an int stop at
// its limits.
TEST(TextRules, LeadingNumberReadsLikeAtoi) {
    const QList<std::pair<QByteArray, qint32>> cases = {
        {"3", 3},
        {"  -2x", -2},
        {"+7", 7},
        {"\t12 3", 12},
        {"abc", 0},
        {"", 0},
        {"- 4", 0},
        {"99999999999", std::numeric_limits<int>::max()},
        {"-99999999999", std::numeric_limits<int>::min()},
        {"  42abc", 42},
        {"-1", -1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(LeadingNumber(text), value) << text.constData();
}

// Blanks are spaces alone; white space adds tab, CR and LF, but neither takes \v or \f.
TEST(TextRules, TheTwoTrimsNeverMix) {
    struct Case {
        QByteArray text, blanks, whiteSpace;
    } cases[] = {
        {"  name  ", "name", "name"},  {"\t name\r\n", "\t name\r\n", "name"},
        {" \tname", "\tname", "name"}, {"   ", "", ""},
        {"a b", "a b", "a b"},         {"\vx\f", "\vx\f", "\vx\f"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimBlanks(c.text), c.blanks) << c.text.constData();
        EXPECT_EQ(TrimWhiteSpace(c.text), c.whiteSpace) << c.text.constData();
    }
}
