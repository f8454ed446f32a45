/*
 * Drives the filling of pages through the PageTest fixture and checks what it does to them. A test
 * adjusts settings, builds a page, and passes it to fill() with a form of saved fields, linked by
 * name unless told otherwise. The events that come back list writes, clicks and waits in the order
 * they happened, so the tests fix the sequence as well as the outcome. Messages for the user
 * collect in reporter. Both settings and reporter last for a whole test, so a loop over cases has
 * to set or clear what its cases depend on.
 */
#include "PageFixture.h"

namespace {

using Events = QStringList;

} // namespace

// GoogleTest makes a new fixture object for each TEST_F, so settings changed in one test do not
// reach the next.
class FillDocumentTest : public PageTest {};

TEST_F(FillDocumentTest, KeyLinkingPairsInputsByNameOrIdAndType) {
    struct Case {
        const char* what;
        qint32 linking;
        TestElementRow element;
        FieldList fields;
        Events expected;
    };
    // A field must match in both key and type, and keys are compared with their case. Text and
    // password count as one type in either direction, but hidden does not match text. Two empty
    // names are a match as well, and the type still decides: the hidden "no" is passed over for
    // the text "yes". The label given by as() appears in the events, while the name used for
    // matching stays empty.
    const Case cases[] = {
        {"by name",
         LinkByName,
         Input("text", "user"),
         {Field("text", "other", "x"), Field("text", "user", "bob")},
         {"user.value=bob"}},
        {"name differs in case", LinkByName, Input("text", "User"), {Field("text", "user", "bob")}, {}},
        {"type differs", LinkByName, Input("hidden", "user"), {Field("text", "user", "bob")}, {}},
        {"saved password fills a text input",
         LinkByName,
         Input("text", "pw"),
         {Field("password", "pw", "s")},
         {"pw.value=s"}},
        {"saved text fills a password input",
         LinkByName,
         Input("password", "pw"),
         {Field("text", "pw", "s")},
         {"pw.value=s"}},
        {"hidden", LinkByName, Input("hidden", "h"), {Field("hidden", "h", "1")}, {"h.value=1"}},
        {"input without a type", LinkByName, Input("", "e"), {Field("", "e", "1")}, {"e.value=1"}},
        {"empty name pairs with empty name",
         LinkByName,
         Input("text", "").as("anon"),
         {Field("hidden", "", "no"), Field("text", "", "yes")},
         {"anon.value=yes"}},
        {"by id",
         LinkById,
         Input("text", "n", {}, "uid"),
         {Field("text", "n", "byname", "x"), Field("text", "other", "byid", "uid")},
         {"n.value=byid"}},
        {"input buttons are never written", LinkByName, Input("submit", "go"), {Field("submit", "go", "selected")}, {}},
    };
    for (const Case& c : cases) {
        // Both fallbacks are off so that each row is matched on the very name or id it gives.
        settings.nameFromIdIfEmpty = false;
        settings.idFromNameIfEmpty = false;
        EXPECT_EQ(fill(TestDocument::make({c.element}), Form(c.fields, c.linking)), c.expected) << c.what;
    }
}

TEST_F(FillDocumentTest, TwoInputsOfOneNameBothTakeTheFirstField) {
    auto page = TestDocument::make({Input("text", "a").as("a1"), Input("text", "a").as("a2")});
    // Linking by name does not use a field up: the second input searches from the start again and
    // also gets "1". The second saved field is never reached. The labels a1 and a2 are there only
    // to tell the two inputs apart.
    EXPECT_EQ(fill(page, Form({Field("text", "a", "1"), Field("text", "a", "2")})),
              (Events{"a1.value=1", "a2.value=1"}));
}

TEST_F(FillDocumentTest, FillOnlyEmptyFieldsKeepsWhatThePageHolds) {
    settings.fillOnlyEmptyFields = true;
    settings.useOnClickMethod = true;
    auto page = TestDocument::make({
        Input("text", "full", "kept"),
        Input("text", "empty"),
        CheckBox("on", true),
        CheckBox("off", false),
        Radio("r", "a", true),
        Radio("r", "b", false),
        TextArea("ta", "kept"),
        TextArea("tb"),
    });
    const FormRecord form =
        Form({Field("text", "full", "new"), Field("text", "empty", "new"), Field("checkbox", "on", "unchecked"),
              Field("checkbox", "off", "checked"), Field("radio", "r", "b"), Field("textarea", "ta", "new"),
              Field("textarea", "tb", "new")});
    // An element that is left alone is not clicked either. A checked box counts as full, so "on"
    // causes no event. An empty text input is written without a click, while the check box, radio
    // and text area are clicked because useOnClickMethod is on.
    EXPECT_EQ(fill(page, form), (Events{"empty.value=new", "off.checked=true", "off.click", "off.click",
                                        "r=b.checked=true", "r=b.click", "tb.value=new", "tb.click"}));
    EXPECT_TRUE(page->find("on")->checked()); // stays checked although saved unchecked
    EXPECT_TRUE(page->find("off")->checked());
    // The exception to the setting: the group already had a checked button, and the saved one
    // still replaces it.
    EXPECT_FALSE(page->find("r=a")->checked()); // radio buttons are always set
}

TEST_F(FillDocumentTest, CheckBoxEndsInItsSavedStateAlthoughClickedTwice) {
    struct Case {
        bool onPage;
        QByteArray saved;
        bool onClick;
        Events expected;
    };
    // A click toggles a check box, so the second one undoes the first: set to true, clicked to
    // false, clicked back to true. The state is written even when the box already has it, as in
    // the third row. Any saved text other than "checked" means unchecked, as in the last row.
    const Case cases[] = {
        {false, "checked", true, {"c.checked=true", "c.click", "c.click"}},
        {true, "unchecked", true, {"c.checked=false", "c.click", "c.click"}},
        {true, "checked", false, {"c.checked=true"}},
        {true, "anything else", false, {"c.checked=false"}},
    };
    for (const Case& c : cases) {
        settings.useOnClickMethod = c.onClick;
        auto page = TestDocument::make({CheckBox("c", c.onPage)});
        EXPECT_EQ(fill(page, Form({Field("checkbox", "c", c.saved)})), c.expected) << c.saved.constData();
        EXPECT_EQ(page->find("c")->checked(), c.saved == "checked") << c.saved.constData();
    }
}

TEST_F(FillDocumentTest, RadioGroupChecksOnlyTheButtonWithTheSavedValue) {
    settings.useOnClickMethod = true;
    // Both linkings must pick the button by its saved value. There are five buttons for two
    // fields, so LinkByOrder cannot deal out one field per button.
    for (const qint32 linking : {LinkByName, LinkByOrder}) {
        auto page = TestDocument::make({Radio("g", "a", true), Radio("g", "b", false), Radio("g", "c", false),
                                        Radio("h", "x", false), Radio("h", "y", false)});
        const Events events = fill(page, Form({Field("radio", "g", "b"), Field("radio", "h", "y")}, linking));
        EXPECT_EQ(events, (Events{"g=b.checked=true", "g=b.click", "h=y.checked=true", "h=y.click"})) << linking;
        // No event names g=a: it loses its check because the buttons of one group exclude each
        // other, not through a write of its own.
        EXPECT_FALSE(page->find("g=a")->checked());
        EXPECT_TRUE(page->find("g=b")->checked());

        // The saved value "b" is not offered here, so nothing is written and the group keeps the
        // choice it had.
        auto unmatched = TestDocument::make({Radio("g", "a", true), Radio("g", "c", false)});
        EXPECT_TRUE(fill(unmatched, Form({Field("radio", "g", "b")}, linking)).isEmpty()) << linking;
        EXPECT_TRUE(unmatched->find("g=a")->checked());
    }
}

TEST_F(FillDocumentTest, SelectChoiceAndItsMessages) {
    struct Case {
        const char* what;
        // 1 looks the option up by its saved text, 0 takes the saved number.
        qint32 selectFieldsBy;
        FormField saved;
        Events expected;
        QStringList messages;
        // The page starts at index 0, so 0 after a failed choice means that the select was left as
        // it was.
        int selectedAfter;
    };
    const QList<QByteArray> options = {"Norway", "Chile", "Peru"};
    // Saved numbers count from zero but messages count from one, so 5 is reported as N 6 and -1 as
    // N 0. By value, the number is ignored: Peru is saved with 0 and still selects index 2. By
    // number, a differing text is reported but does not stop the choice: index 0 is set and
    // clicked although it shows Norway and not Oslo. An option that cannot be found gives a
    // message and neither a write nor a click.
    const Case cases[] = {
        {"by value", 1, Field("select", "s", "Peru", {}, 0), {"s.selectedIndex=2", "s.click"}, {}, 2},
        {"by value, not offered",
         1,
         Field("select", "s", "Mali", {}, 1),
         {},
         {"ATTENTION!: There is no 'Mali' value in the 's' field"},
         0},
        {"by number", 0, Field("select", "s", "Chile", {}, 1), {"s.selectedIndex=1", "s.click"}, {}, 1},
        {"by number, out of range",
         0,
         Field("select", "s", "x", {}, 5),
         {},
         {"ATTENTION!: There is no option N 6 in the 's' field"},
         0},
        {"by number, below range",
         0,
         Field("select", "s", "x", {}, -1),
         {},
         {"ATTENTION!: There is no option N 0 in the 's' field"},
         0},
        {"by number, option shows another text",
         0,
         Field("select", "s", "Oslo", {}, 0),
         {"s.selectedIndex=0", "s.click"},
         {"ATTENTION!: For 's' field option N 1 with value 'Norway' doesn't match the corresponding value 'Oslo' in "
          "the list."},
         0},
        {"by number, empty saved value never mismatches",
         0,
         Field("select", "s", "", {}, 2),
         {"s.selectedIndex=2", "s.click"},
         {},
         2},
    };
    // Turned on so that a click shows up after each successful choice, and its absence after each
    // failed one.
    settings.useOnClickMethod = true;
    for (const Case& c : cases) {
        settings.selectFieldsBy = c.selectFieldsBy;
        // Without this, messages of earlier cases would be compared again with those of the
        // present one.
        reporter.clear();
        auto page = TestDocument::make({Select("s", options, 0)});
        EXPECT_EQ(fill(page, Form({c.saved})), c.expected) << c.what;
        EXPECT_EQ(reporter.lines(), c.messages) << c.what;
        EXPECT_EQ(page->find("s")->selectedIndex(), c.selectedAfter) << c.what;
    }
}

TEST_F(FillDocumentTest, MismatchMessageInAFrameHasItsOwnWording) {
    settings.selectFieldsBy = 0;
    auto frame = TestDocument::make({Select("s", {"a", "b"}, 0)});
    auto page = TestDocument::make({Select("s", {"a", "b"}, 0)}, {frame});
    fill(page, Form({Field("select", "s", "z", {}, 1)}));
    // Saved number 1 is reported as option 2, whose text "b" differs from the saved "z". The top
    // document puts names in single quotes and writes "N 2"; the frame uses double quotes, has
    // spaces around the name and writes "N2". texts() gives the messages without the "ATTENTION!:
    // " that lines() puts in front.
    EXPECT_EQ(reporter.texts(),
              (QStringList{"For 's' field option N 2 with value 'b' doesn't match the corresponding value 'z' in the "
                           "list.",
                           "For \" s \" field option N2 with value \"b\" doesn't match the corresponding value \"z\" "
                           "in the list."}));
}

TEST_F(FillDocumentTest, SelectWithoutASavedFieldIsLeftSilently) {
    auto page = TestDocument::make({Select("s", {"a"}, 0)});
    EXPECT_TRUE(fill(page, Form({Field("select", "other", "a", {}, 0)})).isEmpty());
    // A message is due only when a saved field exists but its option does not; a select the form
    // knows nothing about is no cause for one.
    EXPECT_EQ(reporter.count(), 0);
}

TEST_F(FillDocumentTest, OrderLinkingGivesTheNthElementOfAKindTheNthField) {
    struct Case {
        const char* what;
        bool onlyEmpty;
        QList<TestElementRow> page;
        FieldList fields;
        Events expected;
    };
    // Each kind has its own place in the saved fields, and it moves on only when a field is used.
    // With "a" already typed in and only empty fields filled, "a" uses nothing and "b" gets the
    // first value, "1". Text and password are separate kinds here, although linking by key lets
    // one fill the other. Saved names are ignored: fields x and y go to a and b. Elements left
    // over once the fields run out stay untouched.
    const Case cases[] = {
        {"two text inputs",
         false,
         {Input("text", "a"), Input("text", "b")},
         {Field("text", "x", "1"), Field("text", "y", "2")},
         {"a.value=1", "b.value=2"}},
        {"a full input leaves its field to the next",
         true,
         {Input("text", "a", "typed"), Input("text", "b")},
         {Field("text", "x", "1"), Field("text", "y", "2")},
         {"b.value=1"}},
        {"text and password keep to their own fields",
         false,
         {Input("text", "user"), Input("password", "pw")},
         {Field("text", "user", "bob"), Field("password", "pw", "secret")},
         {"user.value=bob", "pw.value=secret"}},
        {"password before text on the page",
         false,
         {Input("password", "pw"), Input("text", "user")},
         {Field("text", "user", "bob"), Field("password", "pw", "secret")},
         {"pw.value=secret", "user.value=bob"}},
        {"kinds do not share a cursor",
         false,
         {Input("hidden", "h"), Input("text", "a"), CheckBox("c", false), Input("text", "b"), TextArea("t"),
          TextArea("u")},
         {Field("checkbox", "", "checked"), Field("text", "", "1"), Field("hidden", "", "h"), Field("text", "", "2"),
          Field("textarea", "", "t1"), Field("textarea", "", "t2")},
         {"h.value=h", "a.value=1", "c.checked=true", "b.value=2", "t.value=t1", "u.value=t2"}},
        {"inputs without a type have their own cursor",
         false,
         {Input("text", "a"), Input("", "e"), Input("text", "b"), Input("", "f")},
         {Field("text", "", "1"), Field("text", "", "2"), Field("", "", "e1"), Field("", "", "e2")},
         {"a.value=1", "e.value=e1", "b.value=2", "f.value=e2"}},
        {"more elements than fields",
         false,
         {Input("text", "a"), Input("text", "b")},
         {Field("text", "", "1")},
         {"a.value=1"}},
        {"a full text area leaves its field to the next",
         true,
         {TextArea("t", "typed"), TextArea("u")},
         {Field("textarea", "", "t1"), Field("textarea", "", "t2")},
         {"u.value=t1"}},
        {"a checked box is left under fill-only-empty",
         true,
         {CheckBox("c", true), CheckBox("d", false)},
         {Field("checkbox", "", "unchecked"), Field("checkbox", "", "checked")},
         {"d.checked=false"}},
    };
    for (const Case& c : cases) {
        // Set in every round, because the rows switch between both states and the fixture keeps
        // the last one.
        settings.fillOnlyEmptyFields = c.onlyEmpty;
        EXPECT_EQ(fill(TestDocument::make(c.page), Form(c.fields, LinkByOrder)), c.expected) << c.what;
    }
}

TEST_F(FillDocumentTest, OrderLinkingSelectsUseTheValueNumberAndNameTheSavedField) {
    settings.selectFieldsBy = 1; // not consulted by the order linking
    auto page = TestDocument::make({Select("p", {"a", "b", "c"}, 0), Select("q", {"a", "b"}, 0)});
    const Events events =
        fill(page, Form({Field("select", "first", "c", {}, 2), Field("select", "second", "b", {}, 4)}, LinkByOrder));
    // The number decides, so p goes to index 2 and q, with two options, cannot take index 4.
    EXPECT_EQ(events, (Events{"p.selectedIndex=2"}));
    // The message shows 4 as N 5 and names the saved field "second", not the element q. In this
    // linking the two names need not agree.
    EXPECT_EQ(reporter.texts(), (QStringList{"There is no option N 5 in the 'second' field"}));
}

TEST_F(FillDocumentTest, OrderLinkingStartsAgainInEveryFrame) {
    auto frame = TestDocument::make({Input("text", "f1"), Input("text", "f2"), Select("fs", {"a", "b"}, 0)});
    auto page = TestDocument::make({Input("text", "t1"), Select("ts", {"a", "b"}, 0)}, {frame});
    const FormRecord form =
        Form({Field("text", "", "1"), Field("text", "", "2"), Field("select", "", "b", {}, 1)}, LinkByOrder);
    // The top document uses one text field, yet the frame's first input gets "1" again and not
    // "2". The same select field likewise serves both documents.
    EXPECT_EQ(fill(page, form),
              (Events{"t1.value=1", "ts.selectedIndex=1", "f1.value=1", "f2.value=2", "fs.selectedIndex=1"}));
}

TEST_F(FillDocumentTest, TextAreasByKeyAreClickedOnceWhenAsked) {
    settings.useOnClickMethod = true;
    auto page = TestDocument::make({TextArea("t", {}, "tid"), TextArea("u")});
    // Under LinkById the field's name "x" plays no part. One click follows the write, not two as
    // for a check box, since clicking a text area toggles nothing. The area without a saved field
    // gets neither write nor click.
    EXPECT_EQ(fill(page, Form({Field("textarea", "x", "by id", "tid")}, LinkById)),
              (Events{"t.value=by id", "t.click"}));
}

TEST_F(FillDocumentTest, FramesAreFilledAfterTheirParentAndSubmittedBeforeIt) {
    // Shows up in the events as "wait 250", which makes the place of each pause visible.
    settings.fillSubmitDelayMs = 250;
    auto inner = TestDocument::make({Input("text", "in"), Input("submit", "inGo")});
    auto first = TestDocument::make({Input("text", "one"), Input("submit", "oneGo")}, {inner});
    auto second = TestDocument::make({Input("text", "two")});
    auto page = TestDocument::make({Input("text", "top"), Input("submit", "topGo")}, {first, nullptr, second});
    const FormRecord form = Form(
        {Field("text", "top", "T"), Field("text", "one", "1"), Field("text", "in", "I"), Field("text", "two", "2")});

    // The << stands inside the macro's argument, so it appends a fourth expected event to the list
    // and is not a failure message. Without a mode argument the fill writes values only: no waits
    // and no clicks.
    EXPECT_EQ(fill(page, form), (Events{"top.value=T", "one.value=1", "in.value=I"}) << "two.value=2");
    // Each document writes its own fields, handles its frames one after another, then waits and
    // clicks its submit button. So inGo is clicked before oneGo, and the first frame is submitted
    // before the second is even filled. The second frame has no button but still waits, which
    // gives two waits in a row: its own and then that of the top document. The null frame adds
    // neither an event nor a wait.
    EXPECT_EQ(fill(page, form, FillModeFillSubmit),
              (Events{"top.value=T", "one.value=1", "in.value=I", "wait 250", "inGo.click", "wait 250", "oneGo.click",
                      "two.value=2", "wait 250", "wait 250", "topGo.click"}));
}

TEST_F(FillDocumentTest, KeysArePreparedAsTheCaptureSavedThem) {
    // The capture trims ids and names and lets them stand in for each other; the fill finds the
    // fields again the same way in the top document and in frames, for every kind of element.
    settings.selectFieldsBy = 0;
    auto frame =
        TestDocument::make({Input("text", " padded\t"), Select("", {"a", "b"}, 0, "fsel"), TextArea("", {}, "fta")});
    auto page = TestDocument::make({Input("text", "", {}, "onlyId"), Select(" s ", {"a", "b"}, 0),
                                    Select("", {"a", "b"}, 0, "sel"), TextArea("\nta", {})},
                                   {frame});
    // The keys are in their trimmed form, as a capture would save them. Linking is by name, so
    // "onlyId", "sel", "fsel" and "fta" are found only because an id stands in for an empty name.
    const FormRecord form =
        Form({Field("text", "padded", "p"), Field("text", "onlyId", "i"), Field("select", "s", "b", {}, 1),
              Field("select", "sel", "b", {}, 1), Field("select", "fsel", "b", {}, 1), Field("textarea", "ta", "t"),
              Field("textarea", "fta", "f")});
    // The events show names as the page has them, blanks and line breaks included, so only the
    // comparison uses trimmed keys and the page's own names stay as they are. Number 1 picks the
    // second option in every select.
    EXPECT_EQ(fill(page, form), (Events{"onlyId.value=i", " s .selectedIndex=1", "sel.selectedIndex=1", "\nta.value=t",
                                        " padded\t.value=p", "fsel.selectedIndex=1", "fta.value=f"}));
}
