/*
 * Checks that capturing a page and filling the result into a blank copy brings every value back.
 * Each sample page is captured, copied, filled from the saved fields and captured again, and the
 * two captures are compared as lines of text. This is repeated for the linkings a page can support
 * and for both settings of useOnClickMethod. A last test looks at the individual writes, which a
 * comparison of end states cannot show.
 */
#include "CaptureDocument.h"
#include "PageFixture.h"

namespace {

// One sample page. what names it in failure messages, make builds it anew for each run, and
// linkings holds the ways of matching fields to elements that can restore it.
struct Shape {
    const char* what;
    std::function<TestDocumentPtr()> make;
    QList<qint32> linkings;
};

const QList<qint32> allLinkings = {LinkByName, LinkByOrder, LinkById};

// In both radio groups the checked button is not the first one, so a fill that merely took the
// first of each group would be noticed.
TestDocumentPtr mixedPage() {
    return TestDocument::make({
        Input("hidden", "token", "abc123"),
        Input("text", "first", "Ann"),
        CheckBox("news", true),
        Radio("size", "s", false),
        Radio("size", "m", true),
        Radio("size", "l", false),
        Radio("pay", "card", false),
        Radio("pay", "cash", true),
        Select("country", {"Norway", "Chile", "Peru"}, 2),
        Input("password", "pw", "s3cret"),
        CheckBox("terms", false),
        TextArea("notes", "line one\nline two"),
        Input("", "plain", "untyped"),
        Input("text", "last", "  spaced  "),
        Select("lang", {"en", "no"}, 1),
        Input("submit", "go", "Send"),
        Button("submit", "save"),
        Input("reset", "clear"),
    });
}

TestDocumentPtr keysFromEachOther() {
    // Elements named only by id or only by name: the capture lets one stand in for the other.
    return TestDocument::make({
        Input("text", "", "by id", "uid"),
        Input("text", "uname", "by name"),
        Select("", {"a", "b"}, 1, "sid"),
        TextArea("", "area", "tid"),
        CheckBox("", true, "cid"),
    });
}

// A saved form is one list for the whole page and every document is filled from it anew: with
// the key linkings a name used in two documents takes the first document's value, and the order
// linking starts again from the first field in every frame. Pages with frames round-trip when their
// documents do not share names (key linkings) or kinds of field (order linking).
TestDocumentPtr frameset() {
    // deep, user and ruser are all text inputs, so under order linking each of their documents
    // would start from the same first text field. That is why this page is run by name and by id
    // alone. The null entry is a frame without a document, which the capture and the fill have to
    // pass over.
    auto nested = TestDocument::make({Input("text", "deep", "D"), Select("pick", {"x", "y"}, 1)});
    auto left = TestDocument::make({Input("text", "user", "left user"), Input("password", "pw", "left pw")}, {nested});
    auto right = TestDocument::make({Input("text", "ruser", "right user"), TextArea("msg", "hi")});
    return TestDocument::make({}, {left, nullptr, right});
}

TestDocumentPtr frameOfTheOnlyForm() {
    // The top page holds just a text area, a kind the frame does not use, so order linking works
    // here too.
    auto frame = TestDocument::make({Input("text", "user", "bob"), Input("password", "pw", "x"),
                                     Select("s", {"a", "b", "c"}, 2), CheckBox("keep", true)});
    return TestDocument::make({TextArea("search", "top")}, {frame});
}

TestDocumentPtr paddedInFrame() {
    auto frame = TestDocument::make({Input("text", " name ", "v1", "\tid1\n"), Select(" s ", {"a", "b"}, 1)});
    return TestDocument::make({TextArea("top\n", "v0")}, {frame});
}

// By name, both q inputs would take "one" and both text areas "a". Only the order tells them
// apart, so that is the one linking used for this page.
TestDocumentPtr repeatedNames() {
    return TestDocument::make(
        {Input("text", "q", "one"), Input("text", "q", "two"), TextArea("t", "a"), TextArea("t", "b")});
}

} // namespace

class RoundTripTest : public PageTest {
protected:
    void expectRoundTrip(const Shape& shape, qint32 linking);
};

// Capture, then fill the saved form into the page opened afresh, then capture again.
void RoundTripTest::expectRoundTrip(const Shape& shape, qint32 linking) {
    const TestDocumentPtr original = shape.make();
    FieldList saved;
    CaptureDocument(*original, settings, saved);

    const TestDocumentPtr fresh = original->copy(true);
    FieldList blank;
    CaptureDocument(*fresh, settings, blank);
    // If the copy already held the saved values, a fill that did nothing would pass. A failure
    // here leaves this helper only, and the caller goes on with the next page.
    ASSERT_NE(FieldLines(blank), FieldLines(saved)) << shape.what << ": the fresh page must differ";

    FormRecord form = Form(saved, linking);
    FillDocument(*fresh, form, FillModeFill, context());
    FieldList restored;
    CaptureDocument(*fresh, settings, restored);
    EXPECT_EQ(FieldLines(restored), FieldLines(saved)) << shape.what << ", linking " << linking;
    // The reporter is shared by all pages of a test and is not reset here, so one report can make
    // later pages fail at this line as well.
    EXPECT_EQ(reporter.count(), 0) << shape.what << ", linking " << linking;
}

TEST_F(RoundTripTest, CaptureThenFillRestoresEveryValue) {
    const Shape shapes[] = {
        {"text and password",
         [] {
             return TestDocument::make({Input("text", "login", "bob"), Input("password", "pass", "pw")});
         },
         allLinkings},
        {"password before text",
         [] {
             return TestDocument::make({Input("password", "pass", "pw"), Input("text", "login", "bob")});
         },
         allLinkings},
        {"mixed page", mixedPage, allLinkings},
        {"ids and names standing in for each other", keysFromEachOther, allLinkings},
        {"frameset", frameset, {LinkByName, LinkById}},
        {"frame holding the only form", frameOfTheOnlyForm, allLinkings},
        {"padded names in a frame", paddedInFrame, allLinkings},
        {"repeated names", repeatedNames, {LinkByOrder}},
    };
    // The fixture turns useOnClickMethod off, so the other setting has to be chosen here. Both
    // must end in the same values.
    for (const bool onClick : {true, false}) {
        settings.useOnClickMethod = onClick;
        for (const Shape& shape : shapes) {
            for (const qint32 linking : shape.linkings)
                expectRoundTrip(shape, linking);
        }
    }
}

TEST_F(RoundTripTest, TextAndPasswordInputsEachGetTheirOwnValue) {
    for (const qint32 linking : allLinkings) {
        const TestDocumentPtr page =
            TestDocument::make({Input("text", "login", "bob"), Input("password", "pass", "pw")});
        FieldList saved;
        CaptureDocument(*page, settings, saved);
        // The inputs have no id, so the name stands in for it and appears twice in each line.
        ASSERT_EQ(FieldLines(saved), (QStringList{"text login login bob", "password pass pass pw"}));

        const TestDocumentPtr fresh = page->copy(true);
        FillDocument(*fresh, Form(saved, linking), FillModeFill, context());
        // The exact list also rules out a second write to an input, or a wrong value that is
        // corrected later.
        EXPECT_EQ(fresh->events(), (QStringList{"login.value=bob", "pass.value=pw"})) << linking;
    }
}
