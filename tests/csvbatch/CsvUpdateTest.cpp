/*
 * Covers filling a form's fields from a CSV file, step by step and then as a whole. A file is read
 * into keys and values according to a layout, the pairs are matched to fields by name, by id or by
 * position, and each value is converted for its field's type. The last test runs the full dialog:
 * choose a layout, read the file, show the pairs, ask, and either apply them or go back to the
 * choice. Nothing may change in the fields before the user says Yes.
 */
#include "CsvUpdate.h"

#include "ScriptedReporter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

FormField field(QByteArray type, QByteArray name, QByteArray id = {}, QList<QByteArray> options = {}) {
    FormField f;
    f.type = std::move(type);
    f.name = std::move(name);
    f.id = std::move(id);
    f.options = std::move(options);
    // A select starts at option 0, so a refused value shows as an unchanged 0 in the tables below.
    // The test reads f.type because the parameter has been moved from by now.
    f.valueNumber = f.type == "select" ? 0 : -1;
    return f;
}

QByteArrayList valuesOf(const FieldList& fields) {
    QByteArrayList out;
    for (const FormField& f : fields)
        out << f.value;
    return out;
}

// The update dialog pressed with a list of layouts, one per press of "Update"; Cancel after them.
class ScriptedUpdateChoice : public CsvUpdateChoice {
public:
    QList<std::pair<CsvLinking, CsvOrientation>> presses;
    QList<CsvUpdatePairs> shown;

    // Running out of presses counts as Cancel. That ends the dialog, which otherwise comes back
    // here after every No.
    bool chooseLayout(CsvLinking& linking, CsvOrientation& orientation) override {
        if (presses.isEmpty())
            return false;
        // Each press is used up, so the next round gets the next layout.
        std::tie(linking, orientation) = presses.takeFirst();
        return true;
    }
    void showPairs(const CsvUpdatePairs& pairs) override { shown.append(pairs); }
};

CsvUpdatePairs read(const QByteArray& file, CsvLinking linking, CsvOrientation orientation) {
    TempFolder folder;
    folder.write("u.csv", file);
    CsvUpdatePairs pairs;
    EXPECT_TRUE(ReadUpdatePairs(folder.file("u.csv"), linking, orientation, pairs).ok());
    // More keys than values are allowed: a,b,c above a line with just 1 leaves keys without a
    // value. A value without a key is not.
    EXPECT_GE(pairs.keys.size(), pairs.values.size()) << "one key for every value";
    return pairs;
}

} // namespace

TEST(CsvUpdate, ReadsTheFourLayouts) {
    struct Case {
        const char* what;
        QByteArray file;
        CsvLinking linking;
        CsvOrientation orientation;
        QByteArrayList keys, values;
    };
    // Horizontal files have the keys in the first record and the values in the second; vertical
    // ones have a pair in each record. In the horizontal case the key " user " is trimmed, while
    // the value " paris " keeps its blanks. A vertical record with one cell gets an empty value,
    // so note still meets x after zip. Without linking there is an empty key for each value.
    const QList<Case> cases = {
        {"horizontal by name: keys trimmed, a third line not read",
         " user , city\r\nalice, paris \r\nbob,rome\r\n",
         CsvLinking::ByName,
         CsvOrientation::Horizontal,
         {"user", "city"},
         {"alice", " paris "}},
        {"vertical by id: a third cell ignored, blank lines skipped",
         "u1,alice,x\r\n\r\nc1,paris\r\n",
         CsvLinking::ById,
         CsvOrientation::Vertical,
         {"u1", "c1"},
         {"alice", "paris"}},
        {"vertical: a key without its value cell keeps the pairs after it in step",
         "user,alice\r\ncity,\r\nzip\r\nnote,x\r\n",
         CsvLinking::ByName,
         CsvOrientation::Vertical,
         {"user", "city", "zip", "note"},
         {"alice", "", "", "x"}},
        {"horizontal without linking: the first record only",
         "a,\"b\",c\r\nd,e\r\n",
         CsvLinking::WithoutLinking,
         CsvOrientation::Horizontal,
         {"", "", ""},
         {"a", "b", "c"}},
        {"vertical without linking: the first cell of every record",
         "one,1\r\n\"two\r\nlines\"\r\nthree\r\n",
         CsvLinking::WithoutLinking,
         CsvOrientation::Vertical,
         {"", "", ""},
         {"one", "two\r\nlines", "three"}},
        {"horizontal by name with fewer values than keys",
         "a,b,c\r\n1\r\n",
         CsvLinking::ByName,
         CsvOrientation::Horizontal,
         {"a"},
         {"1"}},
    };
    for (const Case& c : cases) {
        const CsvUpdatePairs pairs = read(c.file, c.linking, c.orientation);
        EXPECT_EQ(pairs.values, c.values) << c.what;
        // Keys beyond the last value are left out of the comparison; the last case has three in
        // its file and lists one.
        EXPECT_EQ(pairs.keys.mid(0, pairs.values.size()), c.keys.mid(0, c.values.size())) << c.what;
    }
}

TEST(CsvUpdate, AppliesByNameByIdAndInOrder) {
    // Two fields share the name user but differ in id, and the last has neither name nor id.
    const FieldList form = {field("text", "user", "u1"), field("text", "city", "c1"), field("text", "user", "u2"),
                            field("text", "", "")};
    ScriptedReporter reporter;

    FieldList byName = form;
    // One key fills every field of that name, so both user fields get alice. The empty key matches
    // the field without a name, and nobody matches nothing.
    ApplyUpdatePairs(byName, {{"user", "nobody", ""}, {"alice", "x", "blank"}}, CsvLinking::ByName, 1, reporter);
    EXPECT_EQ(valuesOf(byName), (QByteArrayList{"alice", "", "alice", "blank"}));

    FieldList byId = form;
    // Ids are compared with regard to case: U1 does not reach u1, whose value stays empty.
    ApplyUpdatePairs(byId, {{"c1", "u2", "U1"}, {"paris", "bob", "case"}}, CsvLinking::ById, 1, reporter);
    EXPECT_EQ(valuesOf(byId), (QByteArrayList{"", "paris", "bob", ""}));

    FieldList inOrder = form;
    // Three values meet two fields here, and the third value is dropped.
    inOrder.resize(2);
    ApplyUpdatePairs(inOrder, {{"", "", ""}, {"v0", "v1", "v2"}}, CsvLinking::WithoutLinking, 1, reporter);
    EXPECT_EQ(valuesOf(inOrder), (QByteArrayList{"v0", "v1"}));
    // All three runs share this reporter, so neither unmatched keys nor spare values give a
    // message.
    EXPECT_EQ(reporter.count(), 0);
}

TEST(CsvUpdate, ValuesByFieldTypeWithTheirMessages) {
    const QList<QByteArray> abc = {"alpha", "beta", "gamma"};
    struct Case {
        FormField before;
        QByteArray value;
        qint32 selectFieldsBy;
        QByteArray valueAfter;
        qint32 numberAfter;
        QString message;
    };
    // Read by number, a select with options takes the leading number counted from 1: " 1x" gives
    // alpha at index 0, while 4 is past the three options and changes nothing. Without options the
    // number just has to be above 0, so 3 is stored as 2 with an empty value. Read by value, the
    // text has to match an option exactly, with Beta refused; without options any text is taken
    // and the number becomes -1. The radio field keeps its 3 as text, since the option number
    // applies to selects.
    const QList<Case> cases = {
        {field("select", "s", "", abc), "3", 0, "gamma", 2, ""},
        {field("select", "s", "", abc), " 1x", 0, "alpha", 0, ""},
        {field("select", "s", "", abc), "4", 0, "", 0, "There is no option N 4 in the 's' field"},
        {field("select", "s", "", abc), "zero", 0, "", 0, "There is no option N 0 in the 's' field"},
        {field("select", "bare"), "3", 0, "", 2, ""},
        {field("select", "bare"), "0", 0, "", 0, "Incorrect number('0') of option for the 'bare' field"},
        {field("select", "bare"), "-5", 0, "", 0, "Incorrect number('-5') of option for the 'bare' field"},
        {field("select", "s", "", abc), "beta", 1, "beta", 1, ""},
        {field("select", "s", "", abc), "Beta", 1, "", 0, "There is no 'Beta' value in the 's' field"},
        {field("select", "bare"), "anything", 1, "anything", -1, ""},
        {field("checkbox", "c"), "0", 1, "unchecked", -1, ""},
        {field("checkbox", "c"), "unchecked", 0, "unchecked", -1, ""},
        {field("checkbox", "c"), "yes", 1, "checked", -1, ""},
        {field("checkbox", "c"), "1", 1, "checked", -1, ""},
        {field("checkbox", "c"), "", 1, "checked", -1, ""},
        {field("radio", "r"), "3", 0, "3", -1, ""},
    };
    for (const Case& c : cases) {
        // The update works on a copy, so the field as it was stays at hand for the comparison of
        // the options.
        FormField f = c.before;
        ScriptedReporter reporter;
        ReceiveCsvValue(f, c.value, c.selectFieldsBy, reporter);
        const std::string what = c.before.type.toByteArray().toStdString() + " " + c.value.toStdString();
        EXPECT_EQ(f.value, c.valueAfter) << what;
        EXPECT_EQ(f.valueNumber, c.numberAfter) << what;
        // An unknown value must not be added to the options, nor may a match reorder them.
        EXPECT_EQ(f.options, c.before.options) << what;
        EXPECT_EQ(reporter.lines(), c.message.isEmpty() ? QStringList() : QStringList{"ATTENTION!: " + c.message})
            << what;
    }
}

TEST(CsvUpdate, DialogRoundsReadTheFileAgainAndApplyOnlyOnYes) {
    TempFolder folder;
    folder.write("u.csv", "user,alice\r\ncity,paris\r\nsize,4\r\n");
    const FieldList form = {field("text", "user"), field("text", "city"), field("select", "size", "", {"S", "M", "L"})};

    // Horizontal first: the user answers No, switches to vertical and answers Yes.
    FieldList fields = form;
    ScriptedUpdateChoice choice;
    choice.presses = {{CsvLinking::ByName, CsvOrientation::Horizontal}, {CsvLinking::ByName, CsvOrientation::Vertical}};
    ScriptedReporter reporter;
    // The answers are used in order: No to the horizontal table, Yes to the vertical one.
    reporter.answer(false);
    reporter.answer(true);
    // The result is true even though one value is refused: it tells that the update was carried
    // out, not that every value fitted.
    ASSERT_TRUE(UpdateFromCsv(fields, folder.file("u.csv"), choice, 0, reporter));
    ASSERT_EQ(choice.shown.size(), 2);
    // Read horizontally, the first line user,alice is taken as two keys. The second round has to
    // read the file again to get three.
    EXPECT_EQ(choice.shown[0].keys, (QByteArrayList{"user", "alice"}));
    EXPECT_EQ(choice.shown[1].keys, (QByteArrayList{"user", "city", "size"}));
    // The 4 is refused by a select with three options, and the other two fields are filled all the
    // same.
    EXPECT_EQ(valuesOf(fields), (QByteArrayList{"alice", "paris", ""}));
    const QString verify = "Warning: Please verify the information in the table.\nDo you want to process update?";
    // Both questions come before the message about the value, so values are first tried on the
    // fields after the Yes.
    EXPECT_EQ(reporter.lines(),
              (QStringList{verify, verify, "ATTENTION!: There is no option N 4 in the 'size' field"}));

    // No, then Cancel: nothing changes.
    FieldList untouched = form;
    ScriptedUpdateChoice once;
    once.presses = {{CsvLinking::WithoutLinking, CsvOrientation::Vertical}};
    // No answer is scripted here. The unchanged form shows that the reporter then answers No, as a
    // Yes would have filled the fields in order.
    ScriptedReporter no;
    EXPECT_FALSE(UpdateFromCsv(untouched, folder.file("u.csv"), once, 1, no));
    EXPECT_EQ(untouched, form);

    // A file that cannot be opened ends the dialog.
    ScriptedUpdateChoice missing;
    missing.presses = {{CsvLinking::ByName, CsvOrientation::Horizontal}};
    ScriptedReporter error;
    EXPECT_FALSE(UpdateFromCsv(untouched, folder.file("missing.csv"), missing, 1, error));
    // The error is the sole message: with nothing read, the user is not asked to verify a table.
    EXPECT_EQ(error.lines(), QStringList{"Error: File not found"});
    EXPECT_EQ(untouched, form);

    // Nor is a binary file read as values.
    folder.write("bin.csv", QByteArray("user,alice\r\ncity\0,paris\r\n", 25));
    ScriptedUpdateChoice binary;
    binary.presses = {{CsvLinking::ByName, CsvOrientation::Vertical}};
    ScriptedReporter binaryError;
    EXPECT_FALSE(UpdateFromCsv(untouched, folder.file("bin.csv"), binary, 1, binaryError));
    // A single report means that the good first line was not offered for an update before the zero
    // byte in the second line was noticed.
    ASSERT_EQ(binaryError.count(), 1);
    EXPECT_EQ(binaryError.reports()[0].caption, "Error");
    EXPECT_TRUE(binaryError.texts()[0].contains("not a text file"));
    EXPECT_EQ(untouched, form);
}
