/*
 * Checks the text side of the update check without any network: building the request, reading
 * version records, choosing the newest one and turning a whole response into the log text and note
 * for the user. The last step builds on the others, so when several tests fail together, the
 * record tests are the place to start.
 */
#include "UpdateProtocol.h"

#include <gtest/gtest.h>

namespace {

const UpdateTexts kTexts{QStringLiteral("Bramble Quill"), QStringLiteral("www.example.test")};

QByteArray answer(const QByteArray& body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body;
}

} // namespace

TEST(UpdateProtocol, TheRequestIsOneHttp10GetForTheVersionList) {
    // The host appears both in the request line and in the Host header, and both have to come from
    // the argument.
    EXPECT_EQ(UpdateRequest("update.example.test"),
              QByteArray("GET http://update.example.test/www/download/bramblequill/Version.Txt HTTP/1.0\r\n"
                         "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
                         "User-Agent: Mozilla/4.0\r\n"
                         "Host: update.example.test\r\n"
                         "Pragma: no-cache\r\n"
                         "\r\n"));
}

TEST(UpdateProtocol, RunningVersionIsTheProjectVersion) {
    // A new project version breaks this test as well as the report cases written around 4.5, so
    // they have to be changed together.
    EXPECT_EQ(RunningVersion().major, 4);
    EXPECT_EQ(RunningVersion().minor, 5);
    EXPECT_EQ(RunningVersionText(), "4.5");
}

TEST(UpdateProtocol, RecordLines) {
    // A record is the offered version, the version it addresses and a note, and it needs the first
    // two parts to be filled. A missing minor number or one that is no number reads as 0. Numbers
    // are kept in 16 bits: -1 becomes 65535, and 70000 becomes 70000 - 65536 = 4464. What follows
    // a third semicolon is ignored.
    const struct {
        QByteArray line;
        bool accepted;
        VersionRecord record;
    } cases[] = {
        {"4.6;4.5;Please update", true, {4, 6, 4, 5, "Please update"}},
        {"4.10;3.0;note;ignored after the third part", true, {4, 10, 3, 0, "note"}},
        {"5;4.5", true, {5, 0, 4, 5, ""}},
        {" 4.7 ; x.y ;", true, {4, 7, 0, 0, ""}},
        {"abc;def;g", true, {0, 0, 0, 0, "g"}},
        {"-1.70000;4.5;", true, {65535, 4464, 4, 5, ""}},
        {"4.6", false, {}},
        {"4.6;", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        VersionRecord r;
        ASSERT_EQ(ReadVersionRecord(c.line, &r), c.accepted) << c.line.constData();
        // A refused line has no record to compare.
        if (!c.accepted)
            continue;
        EXPECT_EQ(r.versionMajor, c.record.versionMajor) << c.line.constData();
        EXPECT_EQ(r.versionMinor, c.record.versionMinor) << c.line.constData();
        EXPECT_EQ(r.addressedMajor, c.record.addressedMajor) << c.line.constData();
        EXPECT_EQ(r.addressedMinor, c.record.addressedMinor) << c.line.constData();
        EXPECT_EQ(r.note, c.record.note) << c.line.constData();
    }
}

TEST(UpdateProtocol, ListSkipsEmptyAndShortLinesAndTheFirstOfEqualVersionsIsNewest) {
    // Of the five lines the empty one and the bare "4.6" are skipped, so "second" ends up at index
    // 2. Records 0 and 2 both offer 4.6, and the earlier one wins. An empty list gives -1, which
    // is no valid index.
    const QList<VersionRecord> records = ReadVersionList("4.6;4.4;first\n\n4.6\n3.9;3.9;\n4.6;4.5;second");
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records.at(2).note, "second");
    EXPECT_EQ(NewestVersionRecord(records), 0);
    EXPECT_EQ(NewestVersionRecord({}), -1);
}

TEST(UpdateProtocol, Reports) {
    const QString visit = "Please visit www.example.test to download the latest version\r\n";
    const QString recommend =
        "We recommend you to visit www.example.test, to download and install the latest version\r\n";
    const QString failed = "Getting information failed.\r\n" + recommend;
    // The log is cleared only when a list was read. A response without the end of its headers
    // gives "Failed", while one with headers but no empty line or no record in the body gives
    // "Getting information failed.". In "a line for 4.5" the newest version is found at the first
    // record, 5.0;5.0, yet the note comes from the second, so the line for the running version is
    // looked for separately. If that line has no note, the usual recommendation follows.
    const struct {
        const char* what;
        QByteArray response;
        bool clearLog;
        QString text;
        QByteArray note;
    } cases[] = {
        {"newer", answer("  Spring release  \n\n4.4;4.4;\n4.6;4.6;\n"), true,
         "Spring release\r\n\r\n\r\nThe latest version of Bramble Quill is 4.6\r\nYou have Bramble Quill 4.5\r\n" +
             recommend + "\r\n",
         ""},
        {"the same", answer("\n\n4.5;4.5;\n4.4;4.4;old"), true,
         "The latest version of Bramble Quill is 4.5\r\nYou have the latest version\r\n", ""},
        {"older", answer("msg\n\n4.4;4.4;\n"), true,
         "msg\r\n\r\n\r\nThe latest version of Bramble Quill is 4.4\r\nYou have the latest version\r\n", ""},
        {"4.10 above 4.5", answer("\n\n4.9;4.9;\n4.10;4.10;\n"), true,
         "The latest version of Bramble Quill is 4.10\r\nYou have Bramble Quill 4.5\r\n" + recommend + "\r\n", ""},
        {"a line for 4.5", answer("\n\n5.0;5.0;\n5.0;4.5;Paid upgrade\n"), true,
         "The latest version of Bramble Quill is 5.0\r\n", "Paid upgrade"},
        {"a line for 4.5 without a note", answer("\n\n5.0;4.5;\n"), true,
         "The latest version of Bramble Quill is 5.0\r\nYou have Bramble Quill 4.5\r\n" + recommend + "\r\n", ""},
        {"no separator", answer("just a message\n4.6;4.6;\n"), false, failed, ""},
        {"no record", answer("message\n\nnothing here\n"), false, failed, ""},
        {"no headers end", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n", false, "Failed\r\n" + visit, ""},
        {"nothing", "", false, "Failed\r\n" + visit, ""},
    };
    for (const auto& c : cases) {
        // The false says that the response was not cut off.
        const UpdateReport report = ReportUpdateResponse(c.response, false, kTexts);
        EXPECT_EQ(report.clearLog, c.clearLog) << c.what;
        EXPECT_EQ(report.text, c.text) << c.what;
        EXPECT_EQ(report.note, c.note) << c.what;
    }
}

TEST(UpdateProtocol, ACutOffResponseFailsWhateverItHolds) {
    // The list is valid and offers 9.9, so only the cut off flag can cause the failure. The part
    // that was lost might have held further records.
    const UpdateReport report = ReportUpdateResponse(answer("\n\n9.9;9.9;\n"), true, kTexts);
    EXPECT_FALSE(report.clearLog);
    EXPECT_EQ(report.text, "Failed\r\nPlease visit www.example.test to download the latest version\r\n");
}
