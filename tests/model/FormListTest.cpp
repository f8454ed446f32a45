/*
 * Checks the list of forms: adding, removing, copying, finding by name, and the rule that appends
 * "_*" to a name until it is free. Lookups return an index or -1, so they have to follow when
 * forms move down or are renamed. UniqueNames is held against simpleRule, a plain loop that serves
 * as the reference, and the last test sends the same rule through the file decoder.
 */
#include "FormList.h"

#include "FormsCodec.h"

#include <gtest/gtest.h>

namespace {

// With no options there is nothing to pick from, so the value is a fixed text and the number is
// kept as given.
FormField selectField(QList<QByteArray> options, qint32 number) {
    FormField f;
    f.type = "select";
    f.name = "country";
    f.value = options.isEmpty() ? QByteArray("Norway") : options.value(number);
    f.options = options;
    f.valueNumber = number;
    f.id = "c1";
    return f;
}

} // namespace

TEST(FormList, RemoveMovesLaterFormsDownWithAllTheirMembers) {
    FormList list;
    list.AddForm("a", "ta", "ua", 0, 0);
    list.AddForm("b", "tb", "ub", 2, 1);
    list.AddForm("c", "tc", "uc", 1, 2);
    // The field goes to the last form, which moves from index 2 to 1 and must take its field list
    // along.
    list.fields(2).append(selectField({"x", "y"}, 1));

    list.RemoveForm(0);

    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(0).name, "b");
    EXPECT_EQ(list.at(0).fillAction, 2);
    EXPECT_EQ(list.at(0).fieldsLinking, 1);
    EXPECT_EQ(list.at(1).url, "uc");
    EXPECT_EQ(list.at(1).fillAction, 1);
    EXPECT_EQ(list.at(1).fieldsLinking, 2);
    EXPECT_EQ(list.at(1).fields.size(), 1);
    EXPECT_EQ(list.FindFormByName("C"), 1);
    EXPECT_EQ(list.FindFormByName("a"), -1);
}

TEST(FormList, CopyFormContentsIsADeepCopyExceptTheName) {
    FormList list;
    list.AddForm("source", "title", "url", 2, 1);
    list.fields(0).append(selectField({}, 3)); // a select field without its option list
    const int copy = list.AddForm("copy", "", "", 0, 0);
    // The target has a field of its own, so the count of one further down shows that copying
    // replaces fields and does not append them.
    list.fields(copy).append(FormField{"text", "old", "v", {}, -1, ""});

    list.CopyFormContents(copy, 0);

    const FormRecord& c = list.at(copy);
    EXPECT_EQ(c.name, "copy");
    EXPECT_EQ(c.title, "title");
    EXPECT_EQ(c.fillAction, 2);
    EXPECT_EQ(c.fieldsLinking, 1);
    ASSERT_EQ(c.fields.size(), 1);
    EXPECT_EQ(c.fields[0].valueNumber, 3);
    EXPECT_TRUE(c.fields[0].options.isEmpty());

    list.fields(copy)[0].value = "changed";
    EXPECT_EQ(list.at(0).fields[0].value, "Norway");

    list.CopyFormContents(-1, 0); // ignored
    list.CopyFormContents(0, -1);
    EXPECT_EQ(list.at(0).fields[0].value, "Norway");
}

TEST(FormList, LookupIgnoresCaseAndTakesTheFirstInListOrder) {
    FormList list;
    list.AddForm("Login", "", "", 1, 0);
    list.AddForm("login", "", "", 1, 0); // saving a web form may make such twins
    list.AddForm("Ärger", "", "", 1, 0);

    EXPECT_EQ(list.FindFormByName("LOGIN"), 0);
    // Case folding reaches beyond ASCII, so Ä and ä match.
    EXPECT_EQ(list.FindFormByName("ärger"), 2);
    EXPECT_EQ(list.FindFormByName("Logi"), -1);
    EXPECT_EQ(list.FindFormByExactName("login"), 1); // saving a web form compares byte for byte
    EXPECT_EQ(list.FindFormByExactName("LOGIN"), -1);

    // The twin moves to index 0 and must now be found under the folded name the removed form held.
    list.RemoveForm(0);
    EXPECT_EQ(list.FindFormByName("LOGIN"), 0);
    list.setName(0, "other");
    EXPECT_EQ(list.FindFormByName("login"), -1);
    EXPECT_EQ(list.FindFormByName("OTHER"), 0);
}

TEST(FormList, UniqueNameAppendsMarkersUntilFree) {
    FormList list;
    list.AddForm("Login", "", "", 1, 0);
    list.AddForm("login_*", "", "", 1, 0);
    // LOGIN meets Login and LOGIN_* meets login_*, so LOGIN_*_* is the first free name. It keeps
    // the spelling asked for.
    EXPECT_EQ(list.uniqueName("LOGIN"), "LOGIN_*_*");
    EXPECT_EQ(list.uniqueName("fresh"), "fresh");
}

namespace {

// The rule as it reads: try the name, then one marker more each time, against every list.
QByteArray simpleRule(QByteArray name, const FormList& a, const FormList& b) {
    while (a.containsFolded(FoldedName(name)) || b.containsFolded(FoldedName(name)))
        name += "_*";
    return name;
}

} // namespace

TEST(FormList, UniqueNamesGiveTheNamesOfTheSimpleRuleOnHostileRuns) {
    QList<QByteArray> empties(40, QByteArray());
    const QList<QList<QByteArray>> runs = {
        empties,
        // case variants share their suffixes; names that already end in markers take their place
        {"a", "A", "a_*", "A", "a_*_*_*", "a", "\xc3\x84", "\xc3\xa4", "\xc3\x84_*", "a", "A_*"},
        // bytes that are not UTF-8 decode with replacement characters
        {"\xe2\x82", "\xe2\x82", "\xe2\x82_*", "\xff", "\xfe", "\xff", "\xe2\x82", "\xef\xbf\xbd", "\xff"},
    };
    for (const QList<QByteArray>& run : runs) {
        FormList existing;
        // These names take places in the middle of the runs. In the second run "a" is free, "A"
        // becomes A_*, and "a_*" finds both a_* and a_*_* taken and ends as a_*_*_*.
        existing.AddForm("a_*_*", "", "", 1, 0);
        existing.AddForm("", "", "", 1, 0);
        existing.AddForm("\xef\xbf\xbd_*", "", "", 1, 0);
        FormList read;
        // The object is given the addresses of both lists and has to notice the forms added to
        // them afterwards.
        UniqueNames names({&existing, &read});
        // The second pass meets lists that have lost names since the first, a_*_* among them, so
        // anything remembered about taken suffixes must not outlast the change.
        for (int pass = 0; pass < 2; ++pass) {
            for (const QByteArray& name : run) {
                const QByteArray expected = simpleRule(name, existing, read);
                ASSERT_EQ(names.make(name), expected) << read.count();
                read.AddForm(expected, "", "", 1, 0);
            }
            // Names leave the list: the suffixes they had are free again.
            read.RemoveForm(1);
            read.setName(2, "renamed");
            existing.RemoveForm(0);
        }
    }
}

TEST(FormList, AFileOfEmptyNamesGetsOneMoreMarkerPerForm) {
    FormList forms;
    for (int i = 0; i < 300; ++i)
        forms.AddForm("", "", "", 1, 0);
    const QByteArray file = EncodePlainForms(forms);
    FormList existing;
    existing.AddForm("_*", "", "", 1, 0);
    FormList read;
    bool header = false;
    ASSERT_TRUE(DecodePlainForms(file, existing, &read, &header));
    ASSERT_EQ(read.count(), 300);
    EXPECT_EQ(read.name(0), "");
    // The first form keeps the empty name. The second finds "" and "_*" taken, the latter by the
    // existing list, and gets two markers; the last, i = 299, gets 300.
    for (int i = 1; i < 300; ++i)
        ASSERT_EQ(read.name(i), QByteArray("_*").repeated(i + 1)) << i;
}
