/*
 * Checks that form files in three older layouts import through Storage, and that damaged or
 * mismatched ones are refused whole. The bytes are built by hand with ByteWriter and then read
 * through ImportDat, so the order of the writes here has to match the order in which the importer
 * reads. Each case gets its own StorageFixture, which keeps the forms and messages of one case out
 * of the next.
 */
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

namespace {

// One form with one select field, in an older layout.
QByteArray olderFile(OlderLayout layout, qint32 count = 1) {
    ByteWriter w;
    if (layout == OlderLayout::V10To11) {
        w.raw(QByteArray(61, 'p'));
        w.string("ignored block");
        w.raw(QByteArray(24, 'q'));
    }
    w.i32(count);
    for (qint32 i = 0; i < count; ++i) {
        w.string("Mail");
        w.string("Webmail");
        w.string("http://127.0.0.1/mail");
        w.i32(2);
        if (layout == OlderLayout::V16To18)
            w.i32(1);
    }
    // The field lists come after the heads of the forms, not each behind its own form. With a
    // count of -1 both loops are skipped and a V15 file holds nothing but the count.
    for (qint32 i = 0; i < count; ++i) {
        w.u32(1);
        w.string("select");
        w.string("box");
        w.string("Inbox");
        w.u32(2);
        w.string("Inbox");
        w.string("Sent");
        w.i32(0);
    }
    return w.data();
}

} // namespace

TEST(OlderFormsFiles, EachLayoutImportsWithEmptyIdsAndItsLinking) {
    struct Case {
        OlderLayout layout;
        qint32 linking;
    } cases[] = {{OlderLayout::V10To11, 0}, {OlderLayout::V15, 0}, {OlderLayout::V16To18, 1}};
    for (const Case& c : cases) {
        StorageFixture f;
        // Takes the name in another letter case, so the first imported Mail becomes Mail_* and the
        // second, which clashes with both, Mail_*_*.
        f.storage.forms.AddForm("mail", "", "", 0, 0);
        f.dir.write(QStringLiteral("old.dat"), olderFile(c.layout, 2) + "trailing bytes are ignored");
        ASSERT_TRUE(f.storage.ImportDat(f.dir.file(QStringLiteral("old.dat")), c.layout));
        ASSERT_EQ(f.storage.forms.count(), 3);
        const FormRecord& form = f.storage.forms.at(1);
        EXPECT_EQ(form.name, "Mail_*");
        EXPECT_EQ(f.storage.forms.at(2).name, "Mail_*_*");
        EXPECT_EQ(form.fillAction, 2);
        EXPECT_EQ(form.fieldsLinking, c.linking);
        ASSERT_EQ(form.fields.size(), 1);
        EXPECT_EQ(form.fields[0], (FormField{"select", "box", "Inbox", {"Inbox", "Sent"}, 0, ""}));
        EXPECT_EQ(f.reporter.count(), 0);
    }
}

TEST(OlderFormsFiles, ShortOrWrongFilesFailWithTheVersionMessageAndAddNothing) {
    // A count of zero with nothing after it is a valid file that adds no forms.
    ByteWriter zero;
    zero.u32(0);
    StorageFixture ok;
    ok.dir.write(QStringLiteral("empty15.dat"), zero.data());
    EXPECT_TRUE(ok.storage.ImportDat(ok.dir.file(QStringLiteral("empty15.dat")), OlderLayout::V15));
    EXPECT_EQ(ok.storage.forms.count(), 0);

    // In the first case the four bytes of the linking number, which a 1.5 file lacks, shift what
    // follows. Cutting three bytes leaves one byte of the last four-byte number.
    struct Case {
        const char* what;
        QByteArray bytes;
        OlderLayout readAs;
    } cases[] = {
        {"1.6 file read as 1.5", olderFile(OlderLayout::V16To18), OlderLayout::V15},
        {"1.0 file shorter than 61 bytes", QByteArray(60, 'x'), OlderLayout::V10To11},
        {"negative count", olderFile(OlderLayout::V15, -1), OlderLayout::V15},
        {"cut short", olderFile(OlderLayout::V16To18).chopped(3), OlderLayout::V16To18},
        {"fewer than 4 bytes", "ab", OlderLayout::V15},
    };
    for (const Case& c : cases) {
        StorageFixture f;
        f.storage.forms.AddForm("kept", "", "", 1, 0);
        f.dir.write(QStringLiteral("old.dat"), c.bytes);
        EXPECT_FALSE(f.storage.ImportDat(f.dir.file(QStringLiteral("old.dat")), c.readAs)) << c.what;
        EXPECT_EQ(f.storage.forms.count(), 1) << c.what;
        EXPECT_EQ(f.reporter.lines(),
                  QStringList{QStringLiteral("Error: File format doesn't match selected program version.")})
            << c.what;
    }
    // A file that does not exist fails as well, but without a message.
    StorageFixture missing;
    EXPECT_FALSE(missing.storage.ImportDat(missing.dir.file(QStringLiteral("none.dat")), OlderLayout::V15));
    EXPECT_EQ(missing.reporter.count(), 0);
}
