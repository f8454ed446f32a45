/*
 * Runs CaptureDocument over pages built in memory and compares the fields it appends, written out
 * as one text line each. TestDocument::make takes the rows of elements and, where needed, the
 * child frames, and the capture() helper starts every run from an empty list. The expectations fix
 * which elements are saved, the order of their kinds, how name and id stand in for each other, and
 * the walk through frames. Settings are the defaults unless a test passes its own, and under these
 * an empty name or id is filled from the other. The last test reads the page's event log to show
 * that a capture changes nothing.
 */
#include "CaptureDocument.h"

#include "FieldText.h"
#include "TestPage.h"

#include <gtest/gtest.h>

namespace {

QStringList capture(const TestDocumentPtr& page, const AppSettings& settings = {}) {
    FieldList buffer;
    CaptureDocument(*page, settings, buffer);
    return FieldLines(buffer);
}

} // namespace

TEST(CaptureDocument, MixedPageIsSavedInTheFixedOrderOfKinds) {
    // Document order deliberately scrambles the kinds.
    auto page = TestDocument::make({
        Input("hidden", "token", "t1"),
        TextArea("notes", "hello\n"),
        Select("country", {"Norway", "Chile", "Peru"}, 2, "c"),
        Input("submit", "go", "Send"),
        Input("password", "pw", "secret"),
        Button("submit", "b1"),
        Input("text", "user", " bob "),
        CheckBox("agree", true),
        Input("", "plain", "p"),
        Radio("size", "s", false),
        Radio("size", "m", true),
        Input("image", "", "", ""),
        Input("text", "second", "x"),
        Input("reset", "r"),
        Input("file", "f"),
        CheckBox("news", false),
        Input("button", "ib", "Press"),
    });

    // Kinds come out in separate passes, each in page order. Check boxes and radios share the
    // first, so "size" lands between "agree" and "news". Button elements follow all input buttons,
    // so b1 comes after ib although it stands earlier on the page. Buttons save "not selected"
    // instead of their caption. The reset and file inputs and the unchecked radio have no line.
    const QStringList expected = {
        "checkbox agree agree checked", // check boxes and checked radios, as met
        "radio size size m",
        "checkbox news news unchecked",
        "text user user  bob ", // values are kept untrimmed
        "text second second x",
        "password pw pw secret",
        "submit go go not selected",
        "image   not selected", // saved although it has neither name nor id
        "button ib ib not selected",
        "submit b1 b1 not selected",
        "select country c Peru #2 [Norway,Chile,Peru]",
        "textarea notes notes hello\n",
        "hidden token token t1",
        " plain plain p",
    };
    EXPECT_EQ(capture(page), expected);
}

TEST(CaptureDocument, CheckBoxBeforeOrAfterTextGivesTheSameOrder) {
    auto first = TestDocument::make({CheckBox("c", false), Input("text", "t"), Input("password", "p")});
    auto second = TestDocument::make({Input("text", "t"), Input("password", "p"), CheckBox("c", false)});
    // Only the check box moves between the two pages, so its place among the other kinds must not
    // matter.
    EXPECT_EQ(capture(first), capture(second));
    EXPECT_EQ(capture(first), (QStringList{"checkbox c c unchecked", "text t t ", "password p p "}));
}

TEST(CaptureDocument, RadioGroupsKeepOnlyTheirCheckedButton) {
    auto page = TestDocument::make({
        Radio("a", "1", false), Radio("a", "2", true), Radio("a", "3", false), // one checked
        Radio("b", "x", false), Radio("b", "y", false),                        // none checked
    });
    // Group b leaves no line at all, so the saved form cannot tell that the group was there.
    EXPECT_EQ(capture(page), (QStringList{"radio a a 2"}));
}

TEST(CaptureDocument, SelectRules) {
    struct Case {
        const char* what;
        TestElementRow select;
        bool fullList;
        QStringList expected;
    };
    // The number after # is the index counted from zero, so the third option gives #2. A select is
    // left out when its index is -1, and also when the index points at no option, as 0 does in an
    // empty list.
    const Case cases[] = {
        {"nothing selected", Select("s", {"a", "b"}, -1), true, {}},
        {"third option", Select("s", {"a", "b", "c"}, 2), true, {"select s s c #2 [a,b,c]"}},
        {"without the full list", Select("s", {"a", "b", "c"}, 1), false, {"select s s b #1"}},
        {"no options", Select("s", {}, 0), true, {}},
    };
    for (const Case& c : cases) {
        AppSettings settings;
        settings.fullDropDownList = c.fullList;
        EXPECT_EQ(capture(TestDocument::make({c.select}), settings), c.expected) << c.what;
    }
}

TEST(CaptureDocument, IdAndNameAreTrimmedThenFallBackOnEachOther) {
    struct Case {
        const char* what;
        bool nameFromId;
        bool idFromName;
        TestElementRow element;
        QString expected;
    };
    // Trimming comes before the fallback: a name of two blanks becomes empty and then takes "uid".
    // Values are not trimmed, so " v " gives two spaces before the v and one after it. A key that
    // stays empty also shows as two spaces in a row, as in "text  uid v".
    const Case cases[] = {
        {"name from id", true, false, Input("text", "", "v", "uid"), "text uid uid v"},
        {"name stays empty", false, false, Input("text", "", "v", "uid"), "text  uid v"},
        {"id from name", false, true, Input("text", "nm", "v"), "text nm nm v"},
        {"id stays empty", false, false, Input("text", "nm", "v"), "text nm  v"},
        {"both set, no fallback", true, true, Input("text", "nm", "v", "uid"), "text nm uid v"},
        {"white space trimmed", true, true, Input("text", " \t nm\r\n", " v ", "\nuid "), "text nm uid  v "},
        {"blank name takes the id", true, true, Input("text", "  ", "v", "uid"), "text uid uid v"},
        {"select", true, true, Select(" s ", {"a"}, 0, ""), "select s s a #0 [a]"},
        {"text area", true, false, TextArea("", "t", " ta "), "textarea ta ta t"},
    };
    for (const Case& c : cases) {
        AppSettings settings;
        settings.nameFromIdIfEmpty = c.nameFromId;
        settings.idFromNameIfEmpty = c.idFromName;
        EXPECT_EQ(capture(TestDocument::make({c.element}), settings), QStringList{c.expected}) << c.what;
    }
}

TEST(CaptureDocument, ButtonElementsNeedSubmitOrButtonTypeAndAnIdOrName) {
    auto page = TestDocument::make({
        Button("reset", "r"),
        Button("submit", "", ""),
        Button("button", "", "bid"),
        Button("submit", "s"),
    });
    // The nameless "bid" is kept because its id is enough, and the default fallback then copies
    // the id into the name. Unlike an input button, a button element with neither key is dropped.
    EXPECT_EQ(capture(page), (QStringList{"button bid bid not selected", "submit s s not selected"}));
}

TEST(CaptureDocument, FramesFollowTheirParentDepthFirst) {
    auto inner = TestDocument::make({Input("text", "inner")});
    auto first = TestDocument::make({Input("text", "f1")}, {inner});
    auto second = TestDocument::make({Input("hidden", "f2")});
    auto page = TestDocument::make({Input("hidden", "top"), Input("text", "top2")}, {first, nullptr, second});

    // The order of kinds starts again in each document: top2 precedes the hidden top, yet the
    // hidden top precedes the text field f1. The frame inside the first frame comes before the
    // second frame, and the null frame is passed over.
    EXPECT_EQ(capture(page),
              (QStringList{"text top2 top2 ", "hidden top top ", "text f1 f1 ", "text inner inner ", "hidden f2 f2 "}));
}

TEST(CaptureDocument, FramesetWithoutFieldsOfItsOwn) {
    auto page =
        TestDocument::make({}, {TestDocument::make({CheckBox("a", true)}), TestDocument::make({CheckBox("b", false)})});
    EXPECT_EQ(capture(page), (QStringList{"checkbox a a checked", "checkbox b b unchecked"}));
}

TEST(CaptureDocument, AppendsToWhatTheBufferHolds) {
    FieldList buffer{Field("text", "earlier", "e")};
    CaptureDocument(*TestDocument::make({Input("text", "now")}), AppSettings{}, buffer);
    // The earlier field keeps its empty id, so the fallback is applied only to the fields being
    // added.
    EXPECT_EQ(FieldLines(buffer), (QStringList{"text earlier  e", "text now now "}));
}

TEST(CaptureDocument, CaptureOnlyReads) {
    auto page = TestDocument::make({CheckBox("c", true), Radio("r", "1", true), Select("s", {"a"}, 0), TextArea("t")});
    capture(page);
    // The log would hold writes and clicks; an empty one shows that neither happened to any of
    // these kinds.
    EXPECT_TRUE(page->events().isEmpty());
}
