/*
 * Checks which button is clicked when a page is submitted, and when. SubmitDocument waits for the
 * configured delay and then clicks at most one button in a document, going through the kinds of
 * button in a fixed order. If the form marks a button of a kind, only that button will do for the
 * kind; otherwise its first enabled button is taken. The last tests go through FillDocument, which
 * fills and submits each frame in turn and sums up the clicks in its result.
 */
#include "SubmitDocument.h"

#include "PageFixture.h"

namespace {

using Events = QStringList;

// The value "selected" marks the button that the saved form wants pressed.
FormField marked(const QByteArray& type, const QByteArray& name, const QByteArray& id = {}) {
    return Field(type, name, "selected", id);
}

// Such a field does not ask for a click, but it still takes up a place when buttons are matched by
// order.
FormField unmarked(const QByteArray& type, const QByteArray& name, const QByteArray& id = {}) {
    return Field(type, name, "not selected", id);
}

} // namespace

class SubmitDocumentTest : public PageTest {
protected:
    // Calls SubmitDocument directly, without a fill, so the events hold nothing but the wait and
    // the click.
    QStringList submit(const TestDocumentPtr& page, const FormRecord& form) {
        page->clearLog();
        waiter.setLog(page->log());
        SubmitDocument(*page, form, context());
        return page->events();
    }
};

TEST_F(SubmitDocumentTest, WithoutAMarkedButtonTheFirstOfTheFirstKindPresentIsClicked) {
    // Every page is in reverse order of the kinds, with reset buttons that are never pressed.
    const TestElementRow resets[] = {Button("reset", "reset"), Input("reset", "resetInput")};
    const TestElementRow plainButton = Button("button", "plainButton");
    const TestElementRow inputButton = Input("button", "inputButton");
    const TestElementRow image = Input("image", "image");
    const TestElementRow submitButton = Button("submit", "submitButton");
    struct Case {
        QList<TestElementRow> page;
        Events expected;
    };
    // The kinds rank as submit input, submit button element, image input, button input and plain
    // button element. Each case leaves out the winner of the case before, so the next kind has to
    // step in. With no usable button the wait still happens, but no click follows.
    const Case cases[] = {
        {{plainButton, inputButton, image, submitButton, Input("submit", "submit1"), Input("submit", "submit2")},
         {"wait 1000", "submit1.click"}},
        {{plainButton, inputButton, image, submitButton}, {"wait 1000", "submitButton.click"}},
        {{plainButton, inputButton, image}, {"wait 1000", "image.click"}},
        {{plainButton, inputButton}, {"wait 1000", "inputButton.click"}},
        {{plainButton}, {"wait 1000", "plainButton.click"}},
        {{}, {"wait 1000"}},
    };
    for (const Case& c : cases) {
        // The reset buttons go into every page, including the last one, where they are all there
        // is and still must not be clicked.
        const QList<TestElementRow> page = QList<TestElementRow>(c.page) << resets[0] << resets[1];
        EXPECT_EQ(submit(TestDocument::make(page), Form({Field("text", "t", "x")})), c.expected);
        // A form without fields behaves the same.
        EXPECT_EQ(submit(TestDocument::make(page), Form({})), c.expected);
    }
}

TEST_F(SubmitDocumentTest, MarkedButtonIsFoundByTheFormsLinking) {
    struct Case {
        const char* what;
        qint32 linking;
        QList<TestElementRow> page;
        FieldList fields;
        QString clicked;
    };
    // In the order cases, fields and elements of one kind are paired by position. Submit inputs
    // and submit button elements share one count: x takes A, so the button y takes the marked B.
    // Button inputs start a new count: the only image takes i1, which leaves the marked i2 without
    // an element, and then x, as the first button input, takes B. When a marked submit is missing,
    // the other submits are not used in its place, but a later kind without a mark still can be.
    const Case cases[] = {
        {"by name, not the first of its kind",
         LinkByName,
         {Input("submit", "a"), Input("submit", "b")},
         {unmarked("submit", "a"), marked("submit", "b")},
         "b"},
        {"by id",
         LinkById,
         {Input("submit", "a", {}, "ia"), Input("submit", "b", {}, "ib")},
         {marked("submit", "zzz", "ib")},
         "b"},
        {"by order",
         LinkByOrder,
         {Input("submit", "x"), Input("submit", "y")},
         {unmarked("submit", "A"), marked("submit", "B")},
         "y"},
        {"by order, counted on from inputs to button elements",
         LinkByOrder,
         {Input("submit", "x"), Button("submit", "y")},
         {unmarked("submit", "A"), marked("submit", "B")},
         "y"},
        {"by order, a new count for button inputs",
         LinkByOrder,
         {Input("image", "i"), Input("button", "x"), Input("button", "y")},
         {unmarked("image", "i1"), marked("image", "i2"), marked("button", "B")},
         "x"},
        {"a same-named image input is not a submit",
         LinkByName,
         {Input("image", "go"), Input("submit", "other"), Button("submit", "go")},
         {marked("submit", "go")},
         "go"},
        {"a missing marked submit gives way to an unmarked kind",
         LinkByName,
         {Input("submit", "other"), Input("image", "img")},
         {marked("submit", "gone"), unmarked("image", "img")},
         "img"},
        {"nothing fits", LinkByName, {Input("submit", "a"), Button("submit", "b")}, {marked("submit", "gone")}, {}},
    };
    for (const Case& c : cases) {
        // An empty clicked stands for no click at all, so only the wait is expected.
        const Events expected = c.clicked.isEmpty() ? Events{"wait 1000"} : Events{"wait 1000", c.clicked + ".click"};
        EXPECT_EQ(submit(TestDocument::make(c.page), Form(c.fields, c.linking)), expected) << c.what;
    }
}

TEST_F(SubmitDocumentTest, WaitsTheConfiguredDelayBeforeItsOneClick) {
    // The waiter records the delay and does not sleep, so a full minute costs the test nothing.
    for (const int delay : {1, 60000}) {
        settings.fillSubmitDelayMs = delay;
        EXPECT_EQ(submit(TestDocument::make({Input("submit", "a"), Input("submit", "b")}), Form({})),
                  (Events{QStringLiteral("wait %1").arg(delay), "a.click"}));
    }
}

TEST_F(SubmitDocumentTest, FramesetWithAFormInEachFrame) {
    auto left = TestDocument::make({Input("text", "l"), Input("submit", "lGo")});
    auto right = TestDocument::make({Input("text", "r"), Button("submit", "rGo")});
    auto page = TestDocument::make({}, {left, right});
    // Each frame is filled, waited for and clicked before the next one is touched. The top
    // document comes last; it has no button of its own but still waits, which explains the final
    // entry.
    EXPECT_EQ(fill(page, Form({Field("text", "l", "1"), Field("text", "r", "2")}), FillModeFillSubmit),
              (Events{"l.value=1", "wait 1000", "lGo.click", "r.value=2", "wait 1000", "rGo.click", "wait 1000"}));
}

TEST_F(SubmitDocumentTest, ADisabledButtonIsPassedOverAndKeepsItsPlaceInTheOrder) {
    // The row is taken by value, so the change stays in the copy that is returned.
    const auto disabled = [](TestElementRow row) {
        row.disabled = true;
        return row;
    };
    struct Case {
        const char* what;
        QList<TestElementRow> page;
        FormRecord form;
        Events expected;
    };
    // A disabled button cannot be clicked, but a mark on it still counts: with a marked and
    // disabled, b is not clicked in its place. By order, the disabled a still takes x, so that b
    // gets the marked y. If it were left out of the count, b would take x and nothing would be
    // clicked.
    const Case cases[] = {
        {"no button marked: the first enabled one",
         {disabled(Input("submit", "a")), Input("submit", "b")},
         Form({}),
         {"wait 1000", "b.click"}},
        {"the marked one is disabled: none of its kind",
         {disabled(Input("submit", "a")), Input("submit", "b")},
         Form({marked("submit", "a"), unmarked("submit", "b")}),
         {"wait 1000"}},
        {"order linking counts the disabled one",
         {disabled(Input("submit", "a")), Input("submit", "b")},
         Form({unmarked("submit", "x"), marked("submit", "y")}, LinkByOrder),
         {"wait 1000", "b.click"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(submit(TestDocument::make(c.page), c.form), c.expected) << c.what;
}

TEST_F(SubmitDocumentTest, SubmittedMeansAClickInEveryDocumentThatHadAButton) {
    settings.fillSubmitDelayMs = 1;
    // Runs the whole fill instead of the fixture's submit, because the returned result is what is
    // checked here.
    const auto result = [&](const TestDocumentPtr& page, const FormRecord& form) {
        return FillDocument(*page, form, FillModeFillSubmit, context());
    };
    const TestDocumentPtr noButtons = TestDocument::make({Input("text", "a")});
    EXPECT_FALSE(result(noButtons, Form({})).submitted());
    // The top page and the first frame have a button, the second frame has none, and the null
    // entry is a frame without a document.
    const TestDocumentPtr both =
        TestDocument::make({Input("submit", "top")}, {TestDocument::make({Input("submit", "f")}),
                                                      TestDocument::make({Input("text", "x")}), nullptr});
    const FillResult all = result(both, Form({}));
    // The frame without a button does not spoil the result: two documents had one and both were
    // clicked.
    EXPECT_TRUE(all.submitted());
    // The top page and its two real frames make 3; the null frame is counted in framesSkipped
    // instead.
    EXPECT_EQ(all.documents, 3);
    EXPECT_EQ(all.framesSkipped, 1);
    EXPECT_EQ(all.documentsWithButton, 2);
    // The marked button is only in the frame: the top document had a button and none was clicked.
    EXPECT_FALSE(result(both->copy(false), Form({marked("submit", "f")})).submitted());
}
