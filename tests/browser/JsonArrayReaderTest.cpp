/*
 * Walks JsonArrayReader over literal texts and checks both the values it hands out and whether it
 * reports failure. A reader moves forward step by step: enter goes into an array, the read calls
 * take the next value, and leave goes back out past whatever was not read. A wrong read puts the
 * reader into a failed state that later calls cannot undo. The last test holds skipping and
 * entering to the same depth limit.
 */
#include "JsonArrayReader.h"

#include <gtest/gtest.h>

namespace {

// Reads a one-item array holding a string.
QByteArray stringOf(const QByteArray& json, bool* ok) {
    // The chain stops at the first failing step, so the text means something only when ok is true.
    JsonArrayReader r(json);
    QByteArray out;
    *ok = r.enter() && r.readString(&out) && r.leave();
    return out;
}

TEST(JsonArrayReader, StringsComeOutAsUtf8WithEveryEscapeUndone) {
    const struct {
        QByteArray json;
        QByteArray text;
    } cases[] = {
        {R"(["plain"])", "plain"},
        {R"([""])", ""},
        {R"(["q\"b\\s\/"])", "q\"b\\s/"},
        {R"(["\b\f\n\r\t"])", "\b\f\n\r\t"},
        {R"(["\u0001\u00e9\u20ac"])", "\x01\xc3\xa9\xe2\x82\xac"},
        {"[\"raw \xc3\xa9 \xf0\x9f\x98\x80\"]", "raw \xc3\xa9 \xf0\x9f\x98\x80"},
        {R"(["\ud83d\ude00"])", "\xf0\x9f\x98\x80"},         // a pair of escaped surrogates
        {R"(["\ud83dx"])", "\xef\xbf\xbdx"},                 // a high surrogate alone
        {R"(["\ude00\ud83d"])", "\xef\xbf\xbd\xef\xbf\xbd"}, // the two halves the wrong way round
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(stringOf(c.json, &ok), c.text) << c.json.constData();
        // Needed beside the text check, because the [""] case and a failed read can both leave an
        // empty result.
        EXPECT_TRUE(ok) << c.json.constData();
    }
}

TEST(JsonArrayReader, NestedArraysNumbersAndNullKeepTheirPlaces) {
    JsonArrayReader r(R"([[0, [["a", -1, true, false, null, [1, 2]]]], "skipped", [3]])");
    int n = 0;
    QByteArray s;
    ASSERT_TRUE(r.enter());
    ASSERT_TRUE(r.enter());
    ASSERT_TRUE(r.readInt(&n));
    EXPECT_EQ(n, 0);
    ASSERT_TRUE(r.enter());
    ASSERT_TRUE(r.enter());
    ASSERT_TRUE(r.readString(&s));
    EXPECT_EQ(s, "a");
    ASSERT_TRUE(r.readInt(&n));
    EXPECT_EQ(n, -1);
    // true and false come out of readInt as 1 and 0.
    ASSERT_TRUE(r.readInt(&n));
    EXPECT_EQ(n, 1);
    ASSERT_TRUE(r.readInt(&n));
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(r.atArrayEnd());
    EXPECT_TRUE(r.readNull());
    // Unlike a wrong readInt, a readNull that finds another value does not fail the reader: the
    // leave below still works and ok() holds at the end.
    EXPECT_FALSE(r.readNull()); // the next value is an array
    ASSERT_TRUE(r.leave());     // skips [1, 2]
    EXPECT_TRUE(r.atArrayEnd());
    ASSERT_TRUE(r.leave());
    ASSERT_TRUE(r.leave());
    ASSERT_TRUE(r.skipValue());
    ASSERT_TRUE(r.enter());
    ASSERT_TRUE(r.readInt(&n));
    EXPECT_EQ(n, 3);
    ASSERT_TRUE(r.leave());
    ASSERT_TRUE(r.leave());
    EXPECT_TRUE(r.ok());
}

TEST(JsonArrayReader, TextOfAnotherShapeFailsAndStaysFailed) {
    const QByteArray bad[] = {
        "", R"("a")", R"([1])", R"(["open)", R"(["\x"])", R"(["\u12"])", R"(["\u12g4"])", R"([{"a": 1}])", "[",
    };
    for (const QByteArray& json : bad) {
        bool ok = true;
        stringOf(json, &ok);
        EXPECT_FALSE(ok) << json.constData();
    }
    JsonArrayReader r("[[1]");
    int n = 0;
    EXPECT_TRUE(r.enter());
    EXPECT_FALSE(r.readInt(&n)); // an array where a number should be
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.enter()); // and nothing reads after that
}

TEST(JsonArrayReader, NestingBeyondTheLimitFailsInsteadOfRunningOutOfStack) {
    const int limit = JsonArrayReader::kMaxDepth;
    // With a limit of 3 this would be [[[]]].
    const QByteArray atLimit = QByteArray(limit, '[') + QByteArray(limit, ']');
    JsonArrayReader fits(atLimit);
    EXPECT_TRUE(fits.skipValue());
    EXPECT_TRUE(fits.ok());

    const QByteArray overLimit = QByteArray(limit + 1, '[') + QByteArray(limit + 1, ']');
    // Opening brackets with nothing to close them, so the reader has to stop at the limit and
    // cannot wait for the end of the text.
    const QByteArray hostile(100000, '[');
    for (const QByteArray& json : {overLimit, hostile}) {
        JsonArrayReader skipped(json);
        EXPECT_FALSE(skipped.skipValue()) << json.size();
        EXPECT_FALSE(skipped.ok());
        JsonArrayReader entered(json);
        int depth = 0;
        // The loop ends when enter refuses the bracket after the limit, so depth counts exactly
        // the levels allowed.
        while (entered.enter())
            ++depth;
        EXPECT_EQ(depth, limit);
        EXPECT_FALSE(entered.ok());
    }
}

} // namespace
