/*
 * Feeds CSV bytes from memory to the reader and compares the header and records that come out. The
 * header is read first, then records until the reader returns false, and after that error() tells
 * a normal end from a failure. Most tables begin with a throwaway header line and hold one quirk
 * per case. Later tests cover zero bytes, very long lines, a device that fails partway and the
 * limit on the size of a record.
 */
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
    // QBuffer works on a QByteArray it can point to and change, so the const input is copied; the
    // copy has to live as long as the buffer.
    QByteArray data = file;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    CsvReader reader(buffer);
    Cells cells;
    // The header line has to be taken first, or it would come out as the first record.
    EXPECT_TRUE(reader.readHeader(cells, CsvHeaderFormat::Plain));
    Records out;
    // The same list is filled anew for each record, so each one is copied out before the next
    // read.
    while (reader.ReadCsvRecord(cells))
        out.append(cells);
    // The loop also ends on a failure; without this check a file cut short would pass for a
    // shorter one.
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

// The marks keep apart what looks alike: a record without cells shows as [] and one with a single
// empty cell as [<>].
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

// The same records must come out of a file whatever its line ends: CR LF, LF alone, and either
// with or without a line end after the last line.
QList<QByteArray> lineEndStyles(const QByteArray& crLfFile) {
    // This also changes the breaks inside quoted cells, so the LF files test that such a break
    // comes out as CR LF.
    QByteArray lf = crLfFile;
    lf.replace("\r\n", "\n");
    QList<QByteArray> styles = {crLfFile, lf};
    for (const QByteArray& file : QList<QByteArray>{crLfFile, lf}) {
        QByteArray unended = file;
        // CR LF is tested first, because such a file also ends with LF, and cutting one byte would
        // leave a lone CR behind.
        if (unended.endsWith("\r\n"))
            unended.chop(2);
        else if (unended.endsWith('\n'))
            unended.chop(1);
        styles.append(unended);
    }
    return styles;
}

// The index has to be 0 to 3 and follows the order in which lineEndStyles adds its files.
const char* styleName(int i) {
    static const char* names[] = {"CR LF", "LF", "CR LF, none after the last line", "LF, none after the last line"};
    return names[i];
}

} // namespace

// In the trailing comma case the line a,b, gives two cells and a line with just a comma gives one
// empty cell. An empty cell written as a pair of quotes does count at the end, so 1,"","" gives
// three.
TEST(CsvReader, GivesTheSameRecordsForEveryLineEnd) {
    // Written with CR LF; every case is also read with LF alone and without a last line end. A line
    // break inside a quoted cell is kept as CR LF whatever the file uses.
    const QList<RecordCase> cases = {
        {"plain records", "Login,Password\r\nalice,secret\r\nbob,pw\r\n", {{"alice", "secret"}, {"bob", "pw"}}},
        {"a last cell of one byte", "a,b,c\r\n1,2,3\r\n", {{"1", "2", "3"}}},
        {"a last cell with a leading zero", "first,zip\r\nJohn,08123\r\n", {{"John", "08123"}}},
        {"a quoted last cell", "h\r\nalice,\"secret\"\r\n", {{"alice", "secret"}}},
        {"empty quoted cells at the end", "a,b,c\r\n1,\"\",\"\"\r\n2,3,4\r\n", {{"1", "", ""}, {"2", "3", "4"}}},
        {"empty quoted cells at the start and in the middle", "h\r\n\"\",x,\"\",y\r\n", {{"", "x", "", "y"}}},
        {"escaped quotes inside a quoted cell", "a,b\r\n1,\"ha \"\"ha\"\" ha\"\r\n", {{"1", "ha \"ha\" ha"}}},
        {"a quoted cell over three lines",
         "a,b\r\n1,\"ha \r\n\"\"ha\"\" \r\nha\"\r\n3,4\r\n",
         {{"1", "ha \r\n\"ha\" \r\nha"}, {"3", "4"}}},
        {"a quoted cell over lines, first in its record",
         "a,b,c\r\n\"Once upon \r\na time\",5,6\r\n7,8,9\r\n",
         {{"Once upon \r\na time", "5", "6"}, {"7", "8", "9"}}},
        {"an empty cell after a trailing comma is not a cell", "h\r\na,b,\r\n,\r\n", {{"a", "b"}, {""}}},
        {"a blank line is a record without cells", "h\r\na\r\n\r\nb\r\n", {{"a"}, {}, {"b"}}},
        {"a pair of quotes at the end of an unquoted cell", "h\r\na,b\"\"\r\n", {{"a", "b\""}}},
    };
    for (const RecordCase& c : cases) {
        const QList<QByteArray> files = lineEndStyles(c.file);
        for (int i = 0; i < files.size(); ++i)
            EXPECT_EQ(show(recordsOf(files[i])), show(c.expected)) << c.what << " (" << styleName(i) << ")";
    }
}

TEST(CsvReader, HeaderNamesForEveryLineEnd) {
    for (const QByteArray& file : lineEndStyles("first,last,z\r\n1,2,3\r\n"))
        EXPECT_EQ(show({headerOf(file, CsvHeaderFormat::Plain)}), show({{"first", "last", "z"}}));
    // The quoted empty name keeps its place, or c would move to the second column.
    EXPECT_EQ(show({headerOf("a,\"\",c\n", CsvHeaderFormat::Plain)}), show({{"a", "", "c"}}));
}

TEST(CsvReader, TokenizesRecordsWithTheStoredFilesQuirks) {
    // A quoted cell ends at a quote followed by a comma, so "ab"cd",x gives ab"cd and x. If no
    // such quote follows, the cell ends at the next quote and the byte after it is skipped like a
    // comma: "ab"cd gives ab and d, and the c is lost. A doubled quote becomes one quote, in
    // unquoted cells too. In a quoted cell a lone CR and a CR LF each become one CR LF, so CR CR
    // LF gives two breaks.
    const QList<RecordCase> cases = {
        {"comma inside a quoted cell", "h\r\n\"a,b\",c\r\n", {{"a,b", "c"}}},
        {"quoted cell starting with an escaped quote", "h\r\n\"\"\"quoted\"\" text\"\r\n", {{"\"quoted\" text"}}},
        {"escaped quotes in an unquoted cell", "h\r\na\"\"b,c\r\n", {{"a\"b", "c"}}},
        {"a pair of quotes followed by more text is not an empty cell", "h\r\n\"\"x,y\r\n", {{"\"x", "y"}}},
        {"a quote not followed by a comma stays in the cell", "h\r\n\"ab\"cd\",x\r\n", {{"ab\"cd", "x"}}},
        {"without a quote before a comma the cell ends at the next quote", "h\r\n\"ab\"cd\r\n", {{"ab", "d"}}},
        {"CR and LF removed from unquoted cells, lone CR in quoted ones becomes CR LF",
         "h\r\na\rb,\"c\rd\",e\r\n",
         {{"ab", "c\r\nd", "e"}}},
        {"a stray CR before the line end of a quoted cell that runs on", "h\r\n\"a\r\r\nb\"\r\n", {{"a\r\n\r\nb"}}},
        {"bars and blanks are data", "h\r\na ||||||||\"\"b,c\r\n", {{"a ||||||||\"b", "c"}}},
        {"a lone CR ends the last line", "h\r\na,b\r", {{"a", "b"}}},
    };
    for (const RecordCase& c : cases)
        EXPECT_EQ(show(recordsOf(c.file)), show(c.expected)) << c.what;
}

TEST(CsvReader, HeaderCellsOfBothFormats) {
    // Blanks are cut from unquoted header cells, while those inside quotes are kept as part of the
    // name.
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
    // The cell is split at its first ==, so a===b gives the name a and the unknown type =b, which
    // becomes text. Name and type are trimmed and the type is put in small letters. An empty type,
    // as in n==, also gives text.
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
    // A file without a header line is not an error, so callers have to look at the return value as
    // well as at error().
    EXPECT_FALSE(emptyReader.readHeader(cells, CsvHeaderFormat::Plain));
    EXPECT_EQ(emptyReader.error(), CsvReadError::None);

    // The explicit 21 bytes carry the text past the zero byte, which sits in the third line.
    QByteArray binary("h\r\nok\r\nab\0cd\r\nlater\r\n", 21);
    QBuffer binaryBuffer(&binary);
    binaryBuffer.open(QIODevice::ReadOnly);
    CsvReader reader(binaryBuffer);
    ASSERT_TRUE(reader.readHeader(cells, CsvHeaderFormat::Plain));
    // The record before the zero byte still comes out. A caller that wants all or nothing has to
    // drop what it has taken once error() is set.
    ASSERT_TRUE(reader.ReadCsvRecord(cells));
    EXPECT_FALSE(reader.ReadCsvRecord(cells));
    EXPECT_EQ(reader.error(), CsvReadError::BinaryData);
    EXPECT_EQ(reader.lineNumber(), 3);
    EXPECT_FALSE(reader.ReadCsvRecord(cells)) << "the reader stays failed";
}

TEST(CsvReader, ReadsLinesLongerThanItsBlock) {
    // The odd 17 bytes keep the line from ending on a round megabyte, and the x added below marks
    // its true end.
    const QByteArray big(3 * 1024 * 1024 + 17, 'v');
    // The doubled quote stands in the middle of 400000 bytes and has to come out as a single
    // quote.
    const QByteArray quoted = QByteArray(200000, 'q') + "\"\"" + QByteArray(200000, 'r');
    const Records records = recordsOf("h\r\n" + big + "x,\"" + quoted + "\"\r\nsmall,z\r\n");
    ASSERT_EQ(records.size(), 2);
    ASSERT_EQ(records[0].size(), 2);
    EXPECT_EQ(records[0][0], big + "x");
    EXPECT_EQ(records[0][1], QByteArray(200000, 'q') + "\"" + QByteArray(200000, 'r'));
    // A short record after the long one shows that the reader goes on at the right byte.
    EXPECT_EQ(records[1], (Cells{"small", "z"}));
}

namespace {

// A device whose reads fail once it has handed out a given number of bytes, as a disk or network
// share that goes away partway through the file.
class FailingDevice : public QIODevice {
public:
    FailingDevice(QByteArray data, qint64 failAfter) : m_data(std::move(data)), m_failAfter(failAfter) {
        // The device opens itself, so a test can hand it straight to a reader.
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char* out, qint64 max) override {
        if (m_pos >= m_failAfter) {
            // The text has to be set before the failed return, as the reader's own error message
            // is expected to contain it.
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        // Takes the least of the room offered, the bytes left before the failure and the data
        // left. With a limit of 100000, two reads of 65536 would get 65536 and 34464 bytes, and
        // the third would get -1.
        const qint64 n = std::min({max, m_failAfter - m_pos, qint64(m_data.size()) - m_pos});
        memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
    // A sequential device has no total size to offer, so it is the failed read that shows the cut.
    bool isSequential() const override { return true; }

private:
    QByteArray m_data;
    qint64 m_failAfter;
    qint64 m_pos = 0;
};

} // namespace

TEST(CsvReader, AReadErrorIsNotTheEndOfTheFile) {
    QByteArray file = "h\r\n";
    for (int i = 0; i < 20000; ++i)
        file += "value" + QByteArray::number(i) + ",x\r\n";
    // The file is about 269000 bytes long, so the failure comes well before its end.
    FailingDevice device(file, 100000);
    CsvReader reader(device);
    Cells cells;
    ASSERT_TRUE(reader.readHeader(cells, CsvHeaderFormat::Plain));
    int records = 0;
    while (reader.ReadCsvRecord(cells))
        ++records;
    // How many records come out before the failure depends on how much the reader fetches at a
    // time, so just an upper bound is checked.
    EXPECT_LT(records, 20000);
    EXPECT_EQ(reader.error(), CsvReadError::ReadFailed);
    EXPECT_TRUE(reader.errorString().contains("Input/output error")) << reader.errorString().toStdString();
}

TEST(CsvReader, RefusesARecordLongerThanItsLimit) {
    // One line past the limit, and a quoted cell that runs on over lines past it.
    const QByteArray longLine = "h\r\nok\r\n" + QByteArray(kMaxCsvRecordBytes + 1, 'v') + "\r\nafter\r\n";
    // The opening quote is never closed, so all the lines after it belong to one record.
    QByteArray runsOn = "h\r\nok\r\n\"";
    const QByteArray chunk = QByteArray(1024 * 1024, 'w') + "\r\n";
    // Each chunk is a little over 1 MB and well below the limit; it is their sum that has to be
    // refused. The loop goes on until the text is more than a whole chunk past the limit.
    while (runsOn.size() <= kMaxCsvRecordBytes + chunk.size())
        runsOn += chunk;
    for (const QByteArray& file : {longLine, runsOn}) {
        QByteArray data = file;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        CsvReader reader(buffer);
        Cells cells;
        ASSERT_TRUE(reader.readHeader(cells, CsvHeaderFormat::Plain));
        ASSERT_TRUE(reader.ReadCsvRecord(cells));
        // The record is refused outright; no shortened cell is handed out in its place.
        EXPECT_FALSE(reader.ReadCsvRecord(cells));
        EXPECT_EQ(reader.error(), CsvReadError::TooLong);
        EXPECT_TRUE(reader.errorString().contains("longer than 64 MB")) << reader.errorString().toStdString();
    }
}
