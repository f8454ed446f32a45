#include "CsvReader.h"

#include "CsvText.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <limits>

namespace {

using Cells = QList<QByteArray>;
using Records = QList<Cells>;

// Every record after the first line, read the way the import reads them.
Records recordsOf(const QByteArray& file) {
    QByteArray data = file;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    CsvReader reader(buffer);
    Cells cells;
    EXPECT_TRUE(reader.readHeader(cells, CsvHeaderFormat::Plain));
    Records out;
    while (reader.ReadCsvRecord(cells))
        out.append(cells);
    EXPECT_EQ(reader.error(), CsvReadError::None);
    return out;
}

Cells headerOf(const QByteArray& file, CsvHeaderFormat format) {
    QByteArray data = file;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    CsvReader reader(buffer);
    Cells cells;
    EXPECT_TRUE(reader.readHeader(cells, format));
    return cells;
}

std::string show(const Records& records) {
    std::string out;
    for (const Cells& r : records) {
        out += "[";
        for (const QByteArray& c : r)
            out += "<" + c.toStdString() + ">";
        out += "]";
    }
    return out;
}

struct RecordCase {
    const char* what;
    QByteArray file;
    Records expected;
};

} // namespace

TEST(CsvReader, TokenizesRecordsWithTheStoredFilesQuirks) {
    const QList<RecordCase> cases = {
        {"CR LF file", "Login,Password\r\nalice,secret\r\nbob,pw\r\n", {{"alice", "secret"}, {"bob", "pw"}}},
        {"LF only: the last unquoted cell loses its last byte, one of length one is not read",
         "h\nalice,secret\nx,y\n",
         {{"alice", "secre"}, {"x"}}},
        {"LF only: a quoted last cell keeps its bytes", "h\nalice,\"secret\"\n", {{"alice", "secret"}}},
        {"no LF after the last line", "h\r\na,bc", {{"a", "b"}}},
        {"an empty cell after a trailing comma is not a cell", "h\r\na,b,\r\n,\r\n", {{"a", "b"}, {""}}},
        {"LF only: a trailing comma keeps the cell before it", "h\na,b,\n", {{"a", "b"}}},
        {"comma inside a quoted cell", "h\r\n\"a,b\",c\r\n", {{"a,b", "c"}}},
        {"quoted cell starting with an escaped quote", "h\r\n\"\"\"quoted\"\" text\"\r\n", {{"\"quoted\" text"}}},
        {"escaped quotes in an unquoted cell", "h\r\na\"\"b,c\r\n", {{"a\"b", "c"}}},
        {"a quote not followed by a comma stays in the cell", "h\r\n\"ab\"cd\",x\r\n", {{"ab\"cd", "x"}}},
        {"without a quote before a comma the cell ends at the next quote", "h\r\n\"ab\"cd\r\n", {{"ab", "d"}}},
        {"CR and LF removed from unquoted cells, lone CR in quoted ones becomes CR LF",
         "h\r\na\rb,\"c\rd\",e\r\n",
         {{"ab", "c\r\nd", "e"}}},
        {"blank line is a record without cells", "h\r\na\r\n\r\nb\r\n", {{"a"}, {}, {"b"}}},
        {"bars that look like the escape token", "h\r\na ||||||||\"\"b,c\r\n", {{"a ||||||||\"b", "c"}}},
        {"LF only: a pair of quotes at the end is the unit taken as CR", "h\na,b\"\"\n", {{"a", "b"}}},
    };
    for (const RecordCase& c : cases)
        EXPECT_EQ(show(recordsOf(c.file)), show(c.expected)) << c.what;
}

TEST(CsvReader, JoinsTheLinesOfAQuotedCellWithCrLf) {
    const QList<RecordCase> cases = {
        {"two lines, CR LF", "h\r\n\"line1\r\nline2\",x\r\nnext\r\n", {{"line1\r\nline2", "x"}, {"next"}}},
        {"cells before the open cell stay in the record", "h\r\na,\"one\r\ntwo\"\r\n", {{"a", "one\r\ntwo"}}},
        {"three lines with an escaped quote in the middle line",
         "h\r\n\"a\r\nb\"\"c\r\nd\",e\r\n",
         {{"a\r\nb\"c\r\nd", "e"}}},
        {"LF only: the line break is kept", "h\n\"line1\nline2\",xy\n", {{"line1\r\nline2", "x"}}},
        {"a record still open at the end of the file is dropped", "h\r\na\r\n\"open\r\nstill\r\n", {{"a"}}},
    };
    for (const RecordCase& c : cases)
        EXPECT_EQ(show(recordsOf(c.file)), show(c.expected)) << c.what;
}

TEST(CsvReader, HeaderCellsOfBothFormats) {
    EXPECT_EQ(show({headerOf("  Login ,\"  Pass  \",x\r\n", CsvHeaderFormat::Plain)}),
              show({{"Login", "  Pass  ", "x"}}));
    // An open quote in the header ends with the line instead of running on.
    EXPECT_EQ(show({headerOf("a,\"b\r\nc,d\r\n", CsvHeaderFormat::Plain)}), show({{"a", "b"}}));
    // The typed header keeps its cells for the name==type rule.
    EXPECT_EQ(show({headerOf(" Remember == CHECKBOX ,x\r\n", CsvHeaderFormat::Typed)}),
              show({{" Remember == CHECKBOX ", "x"}}));

    struct Case {
        QByteArray cell, name, type;
    };
    const QList<Case> cases = {
        {"Remember==CHECKBOX", "Remember", "checkbox"},
        {" Colour == Select ", "Colour", "select"},
        {"Colour==Paint", "Colour", "text"},
        {"==x", "==x", "text"},
        {"n==", "n", "text"},
        {"a===b", "a", "text"},
        {"Plain", "Plain", "text"},
    };
    for (const Case& c : cases) {
        const CsvTypedName typed = SplitTypedHeaderCell(c.cell);
        EXPECT_EQ(typed.name, c.name) << c.cell.constData();
        EXPECT_EQ(typed.type, c.type) << c.cell.constData();
    }
}

TEST(CsvReader, EmptyAndBinaryFiles) {
    QByteArray empty;
    QBuffer emptyBuffer(&empty);
    emptyBuffer.open(QIODevice::ReadOnly);
    CsvReader emptyReader(emptyBuffer);
    Cells cells;
    EXPECT_FALSE(emptyReader.readHeader(cells, CsvHeaderFormat::Plain));
    EXPECT_EQ(emptyReader.error(), CsvReadError::None);

    QByteArray binary("h\r\nok\r\nab\0cd\r\nlater\r\n", 21);
    QBuffer binaryBuffer(&binary);
    binaryBuffer.open(QIODevice::ReadOnly);
    CsvReader reader(binaryBuffer);
    ASSERT_TRUE(reader.readHeader(cells, CsvHeaderFormat::Plain));
    ASSERT_TRUE(reader.ReadCsvRecord(cells));
    EXPECT_FALSE(reader.ReadCsvRecord(cells));
    EXPECT_EQ(reader.error(), CsvReadError::BinaryData);
    EXPECT_EQ(reader.lineNumber(), 3);
    EXPECT_FALSE(reader.ReadCsvRecord(cells)) << "the reader stays failed";
}

TEST(CsvReader, ReadsLinesLongerThanItsBlock) {
    const QByteArray big(3 * 1024 * 1024 + 17, 'v');
    const QByteArray quoted = QByteArray(200000, 'q') + "\"\"" + QByteArray(200000, 'r');
    const Records records = recordsOf("h\r\n" + big + "x,\"" + quoted + "\"\r\nsmall,z\r\n");
    ASSERT_EQ(records.size(), 2);
    ASSERT_EQ(records[0].size(), 2);
    EXPECT_EQ(records[0][0], big + "x");
    EXPECT_EQ(records[0][1], QByteArray(200000, 'q') + "\"" + QByteArray(200000, 'r'));
    EXPECT_EQ(records[1], (Cells{"small", "z"}));
}
