// Pages whose handlers change the page while it is filled: the live fill must do exactly what the
// algorithm does on the in-memory page of the same shape, where every write and click takes effect
// before the next read. Each shape runs as the top document and as a frame of another site.
#include "CaptureDocument.h"
#include "ChromiumTab.h"
#include "DevToolsConnection.h"
#include "EventLoopWaiter.h"
#include "FieldText.h"
#include "FillDocument.h"
#include "LiveBackend.h"
#include "RecordingWaiter.h"
#include "ScriptedReporter.h"
#include "TestPage.h"
#include "Waiter.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Writes down, on the page, every write and click of the program in the in-memory page's words:
// "name.value=x", "name.checked=true", "name.selectedIndex=1", "name.click". The program's writes
// end with a change event of its own (the browser's own events, after a click, are trusted).
const QByteArray kRecorder = R"(<script>
window.__log = [];
window.__record = (root) => {
  const label = (e) => e.type === 'radio' ? e.name + '=' + e.value : (e.name || e.id || e.type);
  root.addEventListener('change', (ev) => {
    if (ev.isTrusted) return;
    const e = ev.composedPath()[0];
    const what = e instanceof HTMLSelectElement ? 'selectedIndex=' + e.selectedIndex
      : (e.type === 'checkbox' || e.type === 'radio') ? 'checked=' + e.checked : 'value=' + e.value;
    __log.push(label(e) + '.' + what);
  }, true);
  // A click leaves a shadow tree, and the document hears it; a change stays inside.
  if (root === document)
    root.addEventListener('click', (ev) => __log.push(label(ev.composedPath()[0]) + '.click'), true);
};
__record(document);
</script>)";

// The recorder's log kept in the session's storage as well, where the next page of the same site in
// the same tab (or frame) still finds it.
const QByteArray kKeptLog = R"(<script>
const push = __log.push.bind(__log);
__log.push = (line) => { push(line); sessionStorage.setItem('log', JSON.stringify(__log)); };
</script>)";

// One test page written twice: body is the HTML for the live browser, and memory builds the
// in-memory page that has to act like it, with the same fields and handlers. form is what is
// filled, settings changes the default settings, and mode says whether a submit follows. Whoever
// changes body must change memory to match, or the test compares two different pages.
struct Shape {
    const char* what;
    QByteArray body; // the page's fields and handlers
    // Builds a new page at each call, because a fill changes the page it works on. It may stay
    // null in a shape that is given only to fillLive(), as in the tests that write out the
    // expected log themselves.
    std::function<TestDocumentPtr()> memory;
    FormRecord form;
    std::function<void(AppSettings&)> settings = [](AppSettings&) {};
    FillMode mode = FillModeFill;
};

TestElementRow Text(const QByteArray& name) {
    return Input("text", name);
}

// Ticking "more" adds an input "extra" after the box (the same page in the document and in a shadow tree).
TestDocumentPtr boxThatAddsAnInput() {
    auto page = TestDocument::make({CheckBox("more", false), Text("last")});
    page->on("more", TestEvent::Click, [](TestDocument& p, TestElement& box) {
        // find() keeps a later click that ticks the box again from adding a second "extra"; the
        // live handlers make the same check with getElementsByName() and querySelector().
        if (box.row().checked && !p.find("extra"))
            p.insertAfter("more", Text("extra"));
    });
    return page;
}

// "extra" is not on the page when the fill starts. Its value can be written only by a fill that
// looks at the page again after the click on "more", and "last" has by then moved from the second
// place to the third.
const FormRecord formOfTheAddedInput =
    Form({Field("checkbox", "more", "checked"), Field("text", "extra", "added"), Field("text", "last", "L")});

// Gives the pages for the main test, which also uses the position in this list as the number in
// the page's address. Apart from the shape with the disabled button, a handler changes something
// that a later step depends on: a name, a type, a value, a list's options, or which inputs there
// are and in what order. A fill that acted on its first reading alone could therefore differ from
// the in-memory one.
QList<Shape> shapes() {
    QList<Shape> all;
    // The click on "company" renames the input before its turn comes. A fill using the names from
    // its first reading would type "Ann"; once the new name is seen, the record for
    // "company_contact" with "Acme" fits.
    all.append({"a click renames a later input",
                R"(<input type="checkbox" name="company" onclick="if (this.checked)
  document.getElementsByName('contact')[0].name = 'company_contact'"><input name="contact">)",
                [] {
                    auto page = TestDocument::make({CheckBox("company", false), Text("contact")});
                    page->on("company", TestEvent::Click, [](TestDocument& p, TestElement& box) {
                        if (box.row().checked)
                            p.find("contact")->row().name = "company_contact";
                    });
                    return page;
                },
                Form({Field("checkbox", "company", "checked"), Field("text", "contact", "Ann"),
                      Field("text", "company_contact", "Acme")})});
    all.append(
        {"a click adds a later input",
         R"(<input type="checkbox" name="more" onclick="if (this.checked && !document.getElementsByName('extra').length) {
  const i = document.createElement('input'); i.name = 'extra'; this.after(i); }"><input name="last">)",
         boxThatAddsAnInput, formOfTheAddedInput});
    // "city" is empty when the page is first read and holds "Springfield" as soon as "zip" is
    // written. With only empty fields to be filled, the fate of "Shelbyville" depends on reading
    // "city" after that write.
    all.append({"only empty fields: zip's input handler fills city",
                R"(<input name="zip" oninput="document.getElementsByName('city')[0].value = 'Springfield'">
<input name="city">)",
                [] {
                    auto page = TestDocument::make({Text("zip"), Text("city")});
                    page->on("zip", TestEvent::Write,
                             [](TestDocument& p, TestElement&) { p.find("city")->row().value = "Springfield"; });
                    return page;
                },
                Form({Field("text", "zip", "12345"), Field("text", "city", "Shelbyville")}),
                [](AppSettings& s) { s.fillOnlyEmptyFields = true; }});
    // The list "region" has the single option "-" until "Canada" is chosen. "Ontario" exists only
    // among the options that the change handler puts there, so the second list has to be read
    // after the first one is written.
    all.append({"country's change handler replaces region's options",
                R"(<select name="country" onchange="document.getElementsByName('region')[0].innerHTML =
  this.selectedIndex === 1 ? '<option>Quebec</option><option>Ontario</option>' : '<option>-</option>'">
<option>-</option><option>Canada</option></select><select name="region"><option>-</option></select>)",
                [] {
                    auto page = TestDocument::make({Select("country", {"-", "Canada"}, 0), Select("region", {"-"}, 0)});
                    page->on("country", TestEvent::Write, [](TestDocument& p, TestElement& country) {
                        TestElementRow& region = p.find("region")->row();
                        region.options = country.row().selectedIndex == 1 ? QList<QByteArray>{"Quebec", "Ontario"}
                                                                          : QList<QByteArray>{"-"};
                        // A browser selects the first option of a drop-down list whose options
                        // were all replaced, so the in-memory list goes back to 0 as well.
                        region.selectedIndex = 0;
                    });
                    return page;
                },
                Form({Field("select", "country", "Canada", {}, 1), Field("select", "region", "Ontario", {}, 1)}),
                [](AppSettings& s) {
                    s.useOnClickMethod = false;
                    s.selectFieldsBy = 1;
                }});
    // Rewriting an option's text moves no element: the page's own text changes must be seen.
    for (const auto& [what, rename] :
         {std::pair{"country's change handler rewrites an option's text", "r.options[1].text = 'Ontario'"},
          std::pair{"country's change handler rewrites the text node of an option",
                    "r.options[1].firstChild.data = 'Ontario'"}}) {
        all.append({what,
                    QByteArray(R"(<select name="country" onchange="const r = document.getElementsByName('region')[0];
  if (this.selectedIndex === 1) )") +
                        rename + R"("><option>-</option><option>Canada</option></select>
<select name="region"><option>Quebec</option><option>Manitoba</option></select>)",
                    [] {
                        auto page = TestDocument::make(
                            {Select("country", {"-", "Canada"}, 0), Select("region", {"Quebec", "Manitoba"}, 0)});
                        page->on("country", TestEvent::Write, [](TestDocument& p, TestElement& country) {
                            if (country.row().selectedIndex == 1)
                                p.find("region")->row().options[1] = "Ontario";
                        });
                        return page;
                    },
                    Form({Field("select", "country", "Canada", {}, 1), Field("select", "region", "Ontario", {}, 0)}),
                    [](AppSettings& s) { s.selectFieldsBy = 1; }});
    }
    // The record calls "pw" a text field, but the page has a password input there until the click
    // on "show" turns it into a text input. The type that counts is the one after the click.
    all.append({"order linking: a click turns a password input into a text input",
                R"(<input type="checkbox" name="show" onclick="document.getElementsByName('pw')[0].type =
  this.checked ? 'text' : 'password'"><input type="password" name="pw">)",
                [] {
                    auto page = TestDocument::make({CheckBox("show", false), Input("password", "pw")});
                    page->on("show", TestEvent::Click, [](TestDocument& p, TestElement& box) {
                        p.find("pw")->row().type = box.row().checked ? "text" : "password";
                    });
                    return page;
                },
                Form({Field("checkbox", "show", "checked"), Field("text", "pw", "secret")}, LinkByOrder)});
    // By the time its turn comes, "gone" has left the page and "G" has nowhere to go. "after"
    // moves up from the third input to the second, so a place counted before the click would miss
    // it.
    all.append({"a click removes a later input",
                R"(<input type="checkbox" name="drop" onclick="const g = document.getElementsByName('gone')[0];
  if (g) g.remove();"><input name="gone"><input name="after">)",
                [] {
                    auto page = TestDocument::make({CheckBox("drop", false), Text("gone"), Text("after")});
                    page->on("drop", TestEvent::Click, [](TestDocument& p, TestElement&) { p.remove("gone"); });
                    return page;
                },
                Form({Field("checkbox", "drop", "checked"), Field("text", "gone", "G"), Field("text", "after", "A")})});
    // The click turns the order a, b into b, a. Because this form links by order and not by name,
    // the places before and after the click can give different fields to the values "1" and "2".
    all.append(
        {"a click moves a later input to the end",
         R"(<div><input type="checkbox" name="move" onclick="const a = document.getElementsByName('a')[0];
  a.parentNode.appendChild(a);"><input name="a"><input name="b"></div>)",
         [] {
             auto page = TestDocument::make({CheckBox("move", false), Text("a"), Text("b")});
             page->on("move", TestEvent::Click, [](TestDocument& p, TestElement&) {
                 // appendChild() moves an element that is already on the page, which takes a
                 // removal and an insertion here. The inserted "a" is a new, empty input; that
                 // equals the moved one as long as nothing was typed into it before the click.
                 p.remove("a");
                 p.insertAfter("b", Text("a"));
             });
             return page;
         },
         Form({Field("checkbox", "move", "checked"), Field("text", "a", "1"), Field("text", "b", "2")}, LinkByOrder)});
    // At the start "news" is unchecked and "note" is empty; the click on "all" checks the one and
    // writes "auto" into the other. Whether either still counts as empty has to be decided after
    // the click.
    all.append(
        {"only empty fields: a click checks a later box and writes a later input",
         R"(<input type="checkbox" name="all" onclick="document.getElementsByName('news')[0].checked = this.checked;
  document.getElementsByName('note')[0].value = this.checked ? 'auto' : ''">
<input type="checkbox" name="news"><input name="note"><input type="email" name="mail">)",
         [] {
             auto page =
                 TestDocument::make({CheckBox("all", false), CheckBox("news", false), Text("note"), Text("mail")});
             page->on("all", TestEvent::Click, [](TestDocument& p, TestElement& box) {
                 p.find("news")->row().checked = box.row().checked;
                 p.find("note")->row().value = box.row().checked ? "auto" : "";
             });
             return page;
         },
         Form({Field("checkbox", "all", "checked"), Field("checkbox", "news", "unchecked"),
               Field("text", "note", "typed"), Field("text", "mail", "a@b.example")}),
         [](AppSettings& s) { s.fillOnlyEmptyFields = true; }});
    // The in-memory page has no shadow tree: "inner" simply stands between "before" and "after",
    // at the place of the host element, and that is where the live fill has to meet it. The form's
    // onsubmit returns false, so the page is still there to be read after the submit click.
    all.append({"submit passes over a disabled button, and a field in an open shadow tree is filled in its place",
                R"(<form onsubmit="return false"><input name="before"><span id="host"></span><input name="after">
<input type="submit" name="first" disabled><input type="submit" name="second"></form>
<script>const root = document.getElementById('host').attachShadow({mode: 'open'});
  root.innerHTML = '<input name="inner">'; __record(root);</script>)",
                [] {
                    TestElementRow first = Input("submit", "first");
                    first.disabled = true;
                    return TestDocument::make(
                        {Text("before"), Text("inner"), Text("after"), first, Input("submit", "second")});
                },
                Form({Field("text", "before", "b"), Field("text", "inner", "i"), Field("text", "after", "a")}),
                [](AppSettings& s) { s.fillSubmitDelayMs = 1; }, FillModeFillSubmit});
    all.append(
        {"a click renames a later input, and the page is submitted after its fill",
         R"(<form onsubmit="return false"><input type="checkbox" name="company" onclick="if (this.checked)
  document.getElementsByName('contact')[0].name = 'company_contact'"><input name="contact">
<input type="submit" name="go"></form>)",
         [] {
             auto page = TestDocument::make({CheckBox("company", false), Text("contact"), Input("submit", "go")});
             page->on("company", TestEvent::Click, [](TestDocument& p, TestElement& box) {
                 if (box.row().checked)
                     p.find("contact")->row().name = "company_contact";
             });
             return page;
         },
         Form({Field("checkbox", "company", "checked"), Field("text", "company_contact", "Acme")}),
         [](AppSettings& s) { s.fillSubmitDelayMs = 1; }, FillModeFillSubmit});
    // Uses the same in-memory page and form as the second shape, so a shadow tree must make no
    // difference to the result. The handler searches root and not document, because
    // getElementsByName() does not look into shadow trees.
    all.append({"in an open shadow tree, a click adds a later input",
                R"(<span id="host"></span><input name="last">
<script>const root = document.getElementById('host').attachShadow({mode: 'open'});
  root.innerHTML = '<input type="checkbox" name="more">';
  root.firstChild.addEventListener('click', function () {
    if (this.checked && !root.querySelector('[name=extra]')) {
      const i = document.createElement('input'); i.name = 'extra'; this.after(i); } });
  __record(root);</script>)",
                boxThatAddsAnInput, formOfTheAddedInput});
    return all;
}

// What a fill leaves behind for comparison: the writes and clicks in their order, the fields read
// back afterwards, the reported messages and whether the form was submitted. A live run that gets
// no tab or no document returns it empty, which shows up as a difference from the in-memory run.
struct Outcome {
    QStringList log;
    QStringList fields;
    QStringList messages;
    bool submitted = false;
};

// Produces the outcome that the live run is measured by. For a run in a frame, the page with the
// fields becomes the only child of an empty page, just as the live one sits in an iframe of an
// otherwise empty document.
Outcome fillInMemory(const Shape& shape, bool inFrame, const AppSettings& settings) {
    TestDocumentPtr fields = shape.memory();
    TestDocumentPtr page = inFrame ? TestDocument::make({}, {fields}) : fields;
    ScriptedReporter reporter;
    RecordingWaiter waiter;
    const FillResult result = FillDocument(*page, shape.form, shape.mode, FillContext{settings, reporter, waiter});
    Outcome outcome;
    outcome.log = page->events();
    FieldList captured;
    CaptureDocument(*page, settings, captured);
    outcome.fields = FieldLines(captured);
    outcome.messages = reporter.lines();
    outcome.submitted = result.submitted();
    return outcome;
}

// Takes the log out of the page, or out of its frame, as JSON text. If the text is no JSON array,
// fromJson() and array() give an empty list, so a failed read looks like a page on which nothing
// happened.
QStringList pageLog(LiveBackend& live, const TabPtr& tab, bool inFrame) {
    QStringList log;
    for (const QJsonValue& line :
         QJsonDocument::fromJson(live.pageValue(tab, QStringLiteral("__log"), inFrame)).array())
        log.append(line.toString());
    return log;
}

// The page's own log is window.__log: the recorder's unless the page is quiet (no recorder, which
// would listen), when the page may keep one of its own.
Outcome fillLive(LiveBackend& live, const Shape& shape, int n, bool inFrame, const AppSettings& settings,
                 bool quiet = false) {
    // The address is built from the kind of page, the number and the place, for example
    // "/quiet101-frame". Tests that share a kind must use separate numbers, or one replaces the
    // other's page: the quiet tests start at 0, 100 and 200.
    const QByteArray name = QByteArray(quiet ? "/quiet" : "/exact") + QByteArray::number(n) + (inFrame ? "-frame" : "");
    const QByteArray fields =
        LiveBackend::page(name + "-fields.html",
                          "<html><body>" + (quiet ? QByteArray() : kRecorder) + shape.body +
                              (quiet ? "<script>window.__log = window.__log || [];</script>" : "") + "</body></html>");
    // The frame's address uses {L}, which names the server localhost, while the outer page is
    // reached as 127.0.0.1. With a plain relative address both would share one origin, and the run
    // would no longer test a frame of another site.
    const QByteArray url = inFrame ? LiveBackend::page(name + ".html", "<html><body><iframe src=\"{L}" + name +
                                                                           "-fields.html\"></iframe></body></html>")
                                   : fields;
    Outcome outcome;
    auto tab = live.open(url);
    if (!tab)
        return outcome;
    ScriptedReporter reporter;
    EventLoopWaiter waiter;
    DocumentPtr document = tab->document();
    if (!document) {
        live.close(tab);
        return outcome;
    }
    const FillResult result = FillDocument(*document, shape.form, shape.mode, FillContext{settings, reporter, waiter});
    outcome.submitted = result.submitted();
    outcome.messages = reporter.lines();
    outcome.log = pageLog(live, tab, inFrame);
    FieldList captured;
    CaptureDocument(*tab->document(), settings, captured);
    outcome.fields = FieldLines(captured);
    live.close(tab);
    return outcome;
}

class ExactFill : public LiveTest {};

} // namespace

INSTANTIATE_LIVE_TESTS(ExactFill);

// Runs each shape as the top document and as a frame, in memory first and then live. The fields
// alone would not be enough: a fill that wrote in another order could still end with the same
// values, and only the log would tell.
TEST_P(ExactFill, HandlersThatChangeThePageGiveTheResultOfAFillThatWaitsForEveryStep) {
    REQUIRE_LIVE_BROWSER();
    const QList<Shape> all = shapes();
    for (int n = 0; n < all.size(); ++n) {
        const Shape& shape = all[n];
        for (const bool inFrame : {false, true}) {
            SCOPED_TRACE(std::string(shape.what) + (inFrame ? ", in a frame of another site" : ""));
            AppSettings settings;
            shape.settings(settings);
            const Outcome expected = fillInMemory(shape, inFrame, settings);
            const Outcome got = fillLive(live(), shape, n, inFrame, settings);
            EXPECT_EQ(got.log, expected.log);
            EXPECT_EQ(got.fields, expected.fields);
            EXPECT_EQ(got.messages, expected.messages);
            EXPECT_EQ(got.submitted, expected.submitted);
        }
    }
}

// Pages where nothing of the page's own listens: the fill may carry out text and list writes after
// the clicks there (nothing can see the order), and must still leave every field as the step-by-step
// fill does, also where a message interrupts the run, a box is disabled or sits in a label.
TEST_P(ExactFill, QuietPagesEndAsTheStepByStepFillLeavesThem) {
    REQUIRE_LIVE_BROWSER();
    const QByteArray body = R"(<form><div><input name="a"><input type="checkbox" name="b"><input name="c" value="old">
<input type="radio" name="r" value="1"><input type="radio" name="r" value="2" checked>
<select name="s"><option>x</option><option>y</option><option>z</option></select>
<textarea name="t"></textarea><input type="checkbox" name="off" disabled><input type="password" name="p">
<input type="hidden" name="h"><select name="few"><option>x</option></select>
<input name="lines"><label><input type="checkbox" name="inlabel"></label></div></form>)";
    // The inputs stand first here, then the lists, then the text area, although the HTML mixes
    // them. The comparison must therefore not depend on how different kinds of elements are
    // interleaved on the page.
    const auto memory = [] {
        TestElementRow off = CheckBox("off", false);
        off.disabled = true;
        return TestDocument::make({Text("a"), CheckBox("b", false), Input("text", "c", "old"), Radio("r", "1", false),
                                   Radio("r", "2", true), off, Input("password", "p"), Input("hidden", "h"),
                                   Text("lines"), CheckBox("inlabel", false), Select("s", {"x", "y", "z"}, 0),
                                   Select("few", {"x"}, 0), TextArea("t")});
    };
    // Some records do not fit the page as it is: "off" is a disabled box that should be checked,
    // and "few" has one option while its record carries the number 3. What the fill makes of them,
    // messages included, is taken from the in-memory run.
    const FormRecord form =
        Form({Field("text", "a", "Ann"), Field("checkbox", "b", "checked"), Field("text", "c", "new"),
              Field("radio", "r", "1"), Field("checkbox", "off", "checked"), Field("password", "p", "pw"),
              Field("hidden", "h", "hid"), Field("text", "lines", "one two"), Field("checkbox", "inlabel", "checked"),
              Field("select", "s", "z", {}, 2), Field("select", "few", "x", {}, 3), Field("textarea", "t", "T")});
    const struct {
        const char* what;
        std::function<void(AppSettings&)> settings;
    } cases[] = {
        {"defaults", [](AppSettings&) {}},
        {"only empty fields", [](AppSettings& s) { s.fillOnlyEmptyFields = true; }},
        {"without clicks", [](AppSettings& s) { s.useOnClickMethod = false; }},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (const bool inFrame : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (inFrame ? ", in a frame of another site" : ""));
            const Shape shape{c.what, body, memory, form, c.settings};
            AppSettings settings;
            shape.settings(settings);
            const Outcome expected = fillInMemory(shape, inFrame, settings);
            const Outcome got = fillLive(live(), shape, n++, inFrame, settings, true);
            // Without the recorder the live log stays empty while the in-memory page still keeps
            // its own, so only the end state and the messages can be compared.
            EXPECT_EQ(got.fields, expected.fields);
            EXPECT_EQ(got.messages, expected.messages);
        }
    }
}

// A script of the page that reads the fields when a box is clicked or a field changes sees what the
// step-by-step fill has written by then, wherever it listens from: writes are never moved where a
// script of the page could see it.
TEST_P(ExactFill, AClickListenerThatReadsAFieldSeesTheStepByStepValue) {
    REQUIRE_LIVE_BROWSER();
    // read() notes what the page holds at the moment of the event, as first|list|last. "Ann|0|"
    // means that "first" is written while "list" still shows its first option and "last" is empty;
    // "Ann|1|Lee" means that all three are written.
    const QByteArray fields = R"(<input name="first"><input type="hidden" name="h"><input type="checkbox" name="box">
<select name="list"><option>a</option><option>b</option></select><input name="last">
<script>window.__log = [];
const read = () => __log.push(document.getElementsByName('first')[0].value + '|' +
  document.getElementsByName('list')[0].selectedIndex + '|' + document.getElementsByName('last')[0].value);</script>)";
    const FormRecord form =
        Form({Field("text", "first", "Ann"), Field("hidden", "h", "H"), Field("checkbox", "box", "checked"),
              Field("select", "list", "b", {}, 1), Field("text", "last", "Lee")});
    // Two clicks on the box are expected, and both must find "first" written and neither "list"
    // nor "last" touched. A listener that hears clicks elsewhere too also gets the list's click,
    // by when "last" is "Lee": lists come after inputs, although "list" stands before "last" on
    // the page.
    const QStringList boxClicks{"Ann|0|", "Ann|0|"};
    const struct {
        const char* what;
        QByteArray page;
        QStringList seen;
    } cases[] = {
        {"on the box", fields + "<script>document.getElementsByName('box')[0].addEventListener('click', read)</script>",
         boxClicks},
        {"inline, on a block around the fields", "<div onclick=\"read()\">" + fields + "</div>",
         boxClicks + QStringList{"Ann|1|Lee"}},
        {"on the window, capturing", fields + "<script>window.addEventListener('click', read, true)</script>",
         boxClicks + QStringList{"Ann|1|Lee"}},
        {"on the list's change",
         fields + "<script>document.getElementsByName('list')[0].onchange = read</script>",
         {"Ann|1|Lee"}},
        // Listeners of events the fill does not set off leave the writes free to move, and hear nothing.
        {"on focus, mouse and submit",
         fields + "<script>for (const t of ['focusin', 'mousedown', 'pointerdown', "
                  "'submit']) document.addEventListener(t, read)</script>",
         {}},
        // Not a listener: a hidden input's value is its attribute, and an observer sees it change.
        {"a mutation observer of a hidden input",
         fields + "<script>new MutationObserver(read).observe(document.getElementsByName('h')[0], "
                  "{attributes: true})</script>",
         {"Ann|0|"}},
    };
    int n = 100;
    for (const auto& c : cases) {
        for (const bool inFrame : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (inFrame ? ", in a frame of another site" : ""));
            // There is no in-memory page, as each case carries the log it expects. Passing this
            // shape to fillInMemory() would call an empty function, which throws.
            const Shape shape{c.what, c.page, nullptr, form};
            const Outcome got = fillLive(live(), shape, n++, inFrame, AppSettings(), true);
            EXPECT_EQ(got.log, c.seen);
        }
    }
}

namespace {

// Fills the live page at url and the in-memory page of the same shape with form, and expects the
// same fields, the same messages (messages of them) and documents filled.
void expectTheStepByStepFill(LiveBackend& live, const QByteArray& url, TestDocument& memory, const FormRecord& form,
                             const AppSettings& settings, int documents, qsizetype messages) {
    ScriptedReporter expectedMessages;
    RecordingWaiter noWait;
    FillDocument(memory, form, FillModeFill, FillContext{settings, expectedMessages, noWait});
    FieldList expected;
    CaptureDocument(memory, settings, expected);
    // The in-memory run is itself held to a known number of messages. Otherwise a message lost on
    // both sides would let the comparison of the two lists pass.
    ASSERT_EQ(expectedMessages.lines().size(), messages);

    auto tab = live.open(url);
    // A failed ASSERT returns from this function and not from the test that called it, so steps
    // placed after the call would still run.
    ASSERT_TRUE(tab);
    DocumentPtr document = tab->document();
    ASSERT_TRUE(document);
    ScriptedReporter reporter;
    EventLoopWaiter waiter;
    const FillResult result = FillDocument(*document, form, FillModeFill, FillContext{settings, reporter, waiter});
    EXPECT_EQ(result.failure, QString());
    EXPECT_EQ(result.documents, documents);
    FieldList fields;
    CaptureDocument(*tab->document(), settings, fields);
    EXPECT_EQ(FieldLines(fields), FieldLines(expected));
    EXPECT_EQ(reporter.lines(), expectedMessages.lines());
    live.close(tab);
}

} // namespace

// The frames of a page are read at once, before the first of them is filled: what a handler in one
// frame changes in a later one is still what the later one's fill meets.
TEST_P(ExactFill, AHandlerInOneFrameThatChangesALaterFrameIsMetThere) {
    REQUIRE_LIVE_BROWSER();
    LiveBackend& live = this->live();
    // All three pages come from one server address, because the handler reaches into
    // parent.frames[1], and a browser allows that only within one origin.
    LiveBackend::page("/crossframe-a.html", R"(<html><body><input type="checkbox" name="a" onclick="
  const b = parent.frames[1].document.getElementsByName('b')[0]; b.value = 'set by a';
  const c = parent.frames[1].document.getElementsByName('c')[0]; if (c) c.name = 'renamed';"></body></html>)");
    LiveBackend::page("/crossframe-b.html", R"(<html><body><input name="b"><input name="c"></body></html>)");
    const QByteArray url =
        LiveBackend::page("/crossframe.html", R"(<html><body><iframe src="/crossframe-a.html"></iframe>
<iframe src="/crossframe-b.html"></iframe></body></html>)");
    TestDocumentPtr a = TestDocument::make({CheckBox("a", false)});
    TestDocumentPtr b = TestDocument::make({Text("b"), Text("c")});
    a->on("a", TestEvent::Click, [b](TestDocument&, TestElement&) {
        b->find("b")->row().value = "set by a";
        // A second click on the box finds no "c" any more, since the first has renamed it, so the
        // result of find() has to be checked. The live handler does the same.
        if (auto c = b->find("c"))
            c->row().name = "renamed";
    });
    TestDocumentPtr memory = TestDocument::make({}, {a, b});
    // Values are given for both the old name "c" and the new name "renamed", so the end value
    // tells which name the fill went by: "C" would show the first reading, "R" the page after the
    // click.
    const FormRecord form = Form({Field("checkbox", "a", "checked"), Field("text", "b", "mine"),
                                  Field("text", "c", "C"), Field("text", "renamed", "R")});
    AppSettings settings;
    settings.fillOnlyEmptyFields = true;
    expectTheStepByStepFill(live, url, *memory, form, settings, 3, 0);
}

// The frames' runs go to the page without waiting for each other, yet a frame whose page went another
// way is filled to its end before the next frame is touched: here the first frame's second run writes
// an input whose handler sets the second frame's field, which the second frame's fill then
// overwrites. The third frame's select message waits for both.
TEST_P(ExactFill, AFrameWhosePageWentAnotherWayIsFilledToItsEndBeforeTheNextFrame) {
    REQUIRE_LIVE_BROWSER();
    LiveBackend& live = this->live();
    // Clicking "x" renames "y" to "y2", and the form has a value only for "y2". That write is
    // therefore a step the first reading could not plan, and its input handler then reaches over
    // into the second frame.
    LiveBackend::page("/behind-a.html", R"(<html><body>
<input type="checkbox" name="x" onclick="const y = document.getElementsByName('y')[0]; if (y) y.name = 'y2';">
<input name="y" oninput="parent.frames[1].document.getElementsByName('b')[0].value = 'set by a';"></body></html>)");
    LiveBackend::page("/behind-b.html", R"(<html><body><input name="b"></body></html>)");
    LiveBackend::page("/behind-c.html",
                      R"(<html><body><select name="s"><option>p</option><option>q</option></select></body></html>)");
    const QByteArray url = LiveBackend::page("/behind.html", R"(<html><body><iframe src="/behind-a.html"></iframe>
<iframe src="/behind-b.html"></iframe><iframe src="/behind-c.html"></iframe></body></html>)");
    TestDocumentPtr a = TestDocument::make({CheckBox("x", false), Text("y")});
    TestDocumentPtr b = TestDocument::make({Text("b")});
    TestDocumentPtr c = TestDocument::make({Select("s", {"p", "q"}, 0)});
    a->on("x", TestEvent::Click, [](TestDocument& page, TestElement&) {
        if (auto y = page.find("y"))
            y->row().name = "y2";
    });
    a->on("y", TestEvent::Write, [b](TestDocument&, TestElement&) { b->find("b")->row().value = "set by a"; });
    TestDocumentPtr memory = TestDocument::make({}, {a, b, c});
    // "mine" has to be written after the handler's "set by a", or "b" would end with the handler's
    // text. "Z" is neither "p" nor "q", which is what brings the one message expected below.
    const FormRecord form = Form({Field("checkbox", "x", "checked"), Field("text", "y2", "Y"),
                                  Field("text", "b", "mine"), Field("select", "s", "Z", {}, 1)});
    expectTheStepByStepFill(live, url, *memory, form, AppSettings(), 4, 1);
}

// A list's click reaches the page as any click from a script does, and goes on to a link around the
// list, in the top document and in a frame of another site.
TEST_P(ExactFill, AListsClickReachesThePageAndALinkAroundIt) {
    REQUIRE_LIVE_BROWSER();
    // Each entry tells where the click on "plain" was heard and whether its default action was
    // prevented; clicks on other elements are passed over by the check of the target's name. The
    // listeners on the document and the window are not capturing ones, so bubbling gives the order
    // list, document, window.
    const QByteArray page = R"(<input name="first"><select name="plain"><option>a</option><option>b</option></select>
<a href="#went"><select name="linked"><option>a</option><option>b</option></select></a><textarea name="t"></textarea>
<script>window.__log = [];
const seen = (where) => (ev) => { if (ev.target.name === 'plain') __log.push(where + ':' + ev.defaultPrevented); };
document.getElementsByName('plain')[0].addEventListener('click', seen('list'));
document.addEventListener('click', seen('document'));
window.addEventListener('click', seen('window'));
document.getElementsByName('t')[0].addEventListener('input', () => __log.push(location.hash));</script>)";
    // "linked" stands inside a link to "#went". The text area is filled after the lists, and its
    // input handler logs the address's hash, so the last entry shows whether the click on "linked"
    // went on to the link.
    const FormRecord form = Form({Field("text", "first", "F"), Field("select", "plain", "b", {}, 1),
                                  Field("select", "linked", "b", {}, 1), Field("textarea", "t", "T")});
    int n = 200;
    for (const bool inFrame : {false, true}) {
        SCOPED_TRACE(inFrame ? "in a frame of another site" : "in the top document");
        const Shape shape{"lists", page, nullptr, form};
        const Outcome got = fillLive(live(), shape, n++, inFrame, AppSettings(), true);
        // Firefox does not follow a link for a click on a form control inside it, whoever clicks: the
        // text area's handler finds no new address.
        const QStringList link = GetParam() == Backend::Firefox ? QStringList{""} : QStringList{"#went"};
        EXPECT_EQ(got.log, (QStringList{"list:false", "document:false", "window:false"} + link))
            << got.log.join(QLatin1Char(' ')).toStdString();
    }
}

// The ways a tab ends under a fill: each ends the fill at once with the reason, and nothing is
// reported as submitted.
enum class TabEnd { Closed, RendererDied, BrowserDied };

// Takes the document while the tab still works, then ends the tab in the given way, and only then
// starts the fill. The fill thus begins with a document that did answer, and has to come back with
// the reason instead of waiting for replies that cannot come.
void expectTheFillEnds(LiveBackend& live, TabEnd end, const QString& failure) {
    const QByteArray url = LiveBackend::page("/ends.html", "<html><body><input name=\"user\"></body></html>");
    const FormRecord form = Form({Field("text", "user", "ann")});
    TabPtr tab = live.open(url);
    ASSERT_TRUE(tab);
    DocumentPtr document = tab->document();
    ASSERT_TRUE(document);
    ASSERT_EQ(document->count(ElementTag::Input), 1);
    if (end == TabEnd::Closed) {
        live.close(tab);
    } else if (end == TabEnd::BrowserDied) {
        live.kill();
    } else {
        // The cast is valid only on the Chromium backend. The test that asks for this end skips
        // itself on Firefox before it gets here.
        auto chromium = std::static_pointer_cast<ChromiumTab>(tab);
        auto connection = chromium->connection();
        // Page.crash has to be sent to a session of the page's target. "flatten" lets the commands
        // of that session go over the same connection with the session's id beside them.
        const QString session =
            connection
                ->call(QStringLiteral("Target.attachToTarget"),
                       {{QStringLiteral("targetId"), chromium->targetId()}, {QStringLiteral("flatten"), true}})
                .result.value(QStringLiteral("sessionId"))
                .toString();
        // The command is posted and its answer forgotten, because the renderer that would have to
        // answer is the one that dies; call() would wait for it.
        connection->forget(connection->post(QStringLiteral("Page.crash"), {}, session));
    }
    // The tab learns of its end through the event loop, some time after the command. The fill
    // starts only when failure() has text, so the time measured below does not include that delay.
    ASSERT_TRUE(LiveBackend::waitUntil([&] { return !tab->failure().isEmpty(); }, 10000));
    AppSettings settings;
    ScriptedReporter reporter;
    EventLoopWaiter waiter;
    QElapsedTimer clock;
    clock.start();
    const FillResult result =
        FillDocument(*document, form, FillModeFillSubmit, FillContext{settings, reporter, waiter});
    // The reason is compared word for word; a change of the wording in the tab's code has to be
    // made in the three tests at the end as well.
    EXPECT_EQ(result.failure, failure);
    EXPECT_FALSE(result.submitted());
    EXPECT_LT(clock.elapsed(), 5000); // at once, not after the browser's time to answer
    // After the other two ends there is no tab left to close: one was closed above, and the other
    // went with its browser.
    if (end == TabEnd::RendererDied) {
        live.close(tab);
    }
}

namespace {

// The delay before a submit, taken until the page (or its first frame) has gone to the address.
class WaitUntilLanded : public Waiter {
public:
    WaitUntilLanded(LiveBackend& live, TabPtr tab, bool inFrame, QByteArray landed)
        : m_live(live), m_tab(std::move(tab)), m_inFrame(inFrame), m_landed(std::move(landed)) {}
    // Called by the fill where it would pause before its submit click, and by the test itself when
    // there is no submit. The requested time is ignored: the wait ends when the new page is up, or
    // after 20 seconds with landed still false.
    void wait(int) override {
        landed = LiveBackend::waitUntil(
            [this] {
                return m_live.pageValue(m_tab, QStringLiteral("location.pathname"), m_inFrame).contains(m_landed);
            },
            20000);
    }
    bool landed = false;

private:
    LiveBackend& m_live;
    TabPtr m_tab;
    bool m_inFrame;
    QByteArray m_landed;
};

} // namespace

// A handler that sends the page to another address while it is filled, in the top document and in a
// frame of another site: the fill either did exactly what the step-by-step fill does, or it says
// that the page went away, and never counts a click it did not make.
TEST_P(ExactFill, AHandlerThatNavigatesGivesTheStepByStepResultOrSaysThePageWentAway) {
    REQUIRE_LIVE_BROWSER();
    LiveBackend& live = this->live();
    const FormRecord form = Form({Field("text", "first", "F"), Field("checkbox", "go", "checked"),
                                  Field("text", "after", "A"), Field("select", "s", "b", {}, 1)});
    // The in-memory box "go" has no handler, so this page never goes away. Its outcome is that of
    // a fill that gets through all its steps, and the log expected of the live page is taken from
    // it.
    const auto memory = [] {
        return TestDocument::make(
            {Text("first"), CheckBox("go", false), Text("after"), Input("submit", "send"), Select("s", {"a", "b"}, 0)});
    };
    const struct {
        const char* what;
        FillMode mode;
    } cases[] = {
        // The new page is there when the submit comes: nothing is left to click.
        {"and the submit comes after the page went", FillModeFillSubmit},
        // Every write and click is done before the page can go.
        {"and nothing is left to do when it goes", FillModeFill},
    };
    int n = 0;
    for (const auto& c0 : cases) {
        for (const bool inFrame : {false, true}) {
            SCOPED_TRACE(std::string(c0.what) + (inFrame ? ", in a frame of another site" : ""));
            const QByteArray name = "/navigates" + QByteArray::number(n++) + (inFrame ? "-frame" : "");
            const QByteArray landed = name + "-landed.html";
            LiveBackend::page(landed, "<html><body>landed</body></html>");
            // The landing page has the same origin as this one, so the log that this page keeps in
            // sessionStorage can still be read after the page itself is gone.
            const QByteArray fields = LiveBackend::page(
                name + "-fields.html",
                "<html><body>" + kRecorder + kKeptLog + "<form onsubmit=\"return false\"><input name=\"first\">" +
                    "<input type=\"checkbox\" name=\"go\" onclick=\"location.href = '" + landed.mid(1) +
                    "'\"><input name=\"after\"><input type=\"submit\" name=\"send\"><select name=\"s\"><option>a"
                    "</option><option>b</option></select></form></body></html>");
            const QByteArray url = inFrame
                                       ? LiveBackend::page(name + ".html", "<html><body><iframe src=\"{L}" + name +
                                                                               "-fields.html\"></iframe></body></html>")
                                       : fields;
            AppSettings settings;
            const Shape shape{c0.what, {}, memory, form, [](AppSettings&) {}, c0.mode};
            const Outcome expected = fillInMemory(shape, inFrame, settings);

            auto tab = live.open(url);
            ASSERT_TRUE(tab);
            DocumentPtr document = tab->document();
            ASSERT_TRUE(document);
            ScriptedReporter reporter;
            WaitUntilLanded landing(live, tab, inFrame, landed);
            const FillResult result = FillDocument(*document, form, c0.mode, FillContext{settings, reporter, landing});
            // A plain fill has no submit to pause for, so the test waits for the landing itself.
            // Without this the checks below could still meet the old page in the tab.
            if (c0.mode == FillModeFill)
                landing.wait(0);
            ASSERT_TRUE(landing.landed);
            QStringList log;
            const QByteArray json =
                live.pageValue(tab, QStringLiteral("JSON.parse(sessionStorage.getItem('log') || '[]')"), inFrame);
            for (const QJsonValue& line : QJsonDocument::fromJson(json).array())
                log.append(line.toString());
            if (c0.mode == FillModeFillSubmit) {
                EXPECT_EQ(result.failure, QStringLiteral("the page went to another document"));
                EXPECT_FALSE(result.submitted());
                // The live log must hold each step up to the submit click and nothing from there
                // on. mid() cuts the in-memory log at "send.click": if that is entry 6, entries 0
                // to 5 remain.
                EXPECT_EQ(log, expected.log.mid(0, expected.log.indexOf(QStringLiteral("send.click"))));
            } else {
                EXPECT_EQ(result.failure, QString());
                EXPECT_EQ(log, expected.log);
            }
            EXPECT_EQ(reporter.lines(), expected.messages);
            live.close(tab);
        }
    }
}

// The same page of handlers filled again and again on one tab, as a user presses the hot key on it
// many times: every fill is exact, and the tab keeps answering.
TEST_P(ExactFill, ManyFillsOfAPageOfHandlersOnOneTabStayExact) {
    REQUIRE_LIVE_BROWSER();
    LiveBackend& live = this->live();
    const QByteArray url =
        LiveBackend::page("/again.html", "<html><head><title>Again</title></head><body>" + kRecorder +
                                             R"(<form onsubmit="return false">
<input type="checkbox" name="more" onclick="const x = document.getElementsByName('extra')[0];
  if (this.checked && !x) { const i = document.createElement('input'); i.name = 'extra'; this.after(i); }
  else if (!this.checked && x) x.remove();">
<input name="zip" oninput="document.getElementsByName('city')[0].value = 'Springfield'"><input name="city">
<input type="checkbox" name="show" onclick="document.getElementsByName('pw')[0].type = this.checked ? 'text' : 'password'">
<input type="password" name="pw">
<select name="country" onchange="document.getElementsByName('region')[0].innerHTML =
  this.selectedIndex === 1 ? '<option>Quebec</option><option>Ontario</option>' : '<option>-</option>'">
<option>-</option><option>Canada</option></select><select name="region"><option>-</option></select>
<textarea name="note"></textarea></form>
<script>let heard = 0; for (const t of ['click', 'input', 'change']) document.body.addEventListener(t, () => ++heard);
for (const e of document.querySelectorAll('input, select, textarea')) e.addEventListener('change', () => {});</script>
</body></html>)");
    TestDocumentPtr memory = TestDocument::make(
        {CheckBox("more", false), Text("zip"), Text("city"), CheckBox("show", false), Input("password", "pw"),
         Select("country", {"-", "Canada"}, 0), Select("region", {"-"}, 0), TextArea("note")});
    // Unlike boxThatAddsAnInput(), this handler also takes "extra" away when the box is unticked.
    // The page is not loaded anew between the fills, so from the second fill on the box is already
    // checked when the fill begins.
    memory->on("more", TestEvent::Click, [](TestDocument& p, TestElement& box) {
        const bool extra = p.find("extra") != nullptr;
        if (box.row().checked && !extra)
            p.insertAfter("more", Text("extra"));
        else if (!box.row().checked && extra)
            p.remove("extra");
    });
    memory->on("zip", TestEvent::Write,
               [](TestDocument& p, TestElement&) { p.find("city")->row().value = "Springfield"; });
    memory->on("show", TestEvent::Click, [](TestDocument& p, TestElement& box) {
        p.find("pw")->row().type = box.row().checked ? "text" : "password";
    });
    memory->on("country", TestEvent::Write, [](TestDocument& p, TestElement& country) {
        TestElementRow& region = p.find("region")->row();
        region.options =
            country.row().selectedIndex == 1 ? QList<QByteArray>{"Quebec", "Ontario"} : QList<QByteArray>{"-"};
        region.selectedIndex = 0;
    });
    const FormRecord form =
        Form({Field("checkbox", "more", "checked"), Field("text", "extra", "added"), Field("text", "zip", "12345"),
              Field("text", "city", "Shelbyville"), Field("checkbox", "show", "checked"),
              Field("password", "pw", "pw1"), Field("select", "country", "Canada", {}, 1),
              Field("select", "region", "Ontario", {}, 1), Field("textarea", "note", "n")});
    const AppSettings settings;
    auto tab = live.open(url);
    ASSERT_TRUE(tab);
    // Each fill starts from what the fill before left, in memory and in the tab alike. A single
    // wrong step could thus carry over into the following rounds.
    for (int fill = 1; fill <= 30; ++fill) {
        SCOPED_TRACE("fill " + std::to_string(fill));
        // Only the log is emptied; fields and handlers stay. The same is done to the live log
        // below by setting its length to 0.
        memory->clearLog();
        ScriptedReporter expectedMessages;
        RecordingWaiter noWait;
        FillDocument(*memory, form, FillModeFill, FillContext{settings, expectedMessages, noWait});
        FieldList expectedFields;
        CaptureDocument(*memory, settings, expectedFields);

        live.pageValue(tab, QStringLiteral("__log.length = 0"));
        ScriptedReporter reporter;
        EventLoopWaiter waiter;
        DocumentPtr document = tab->document();
        ASSERT_TRUE(document);
        const FillResult result = FillDocument(*document, form, FillModeFill, FillContext{settings, reporter, waiter});
        // The checks on failure, fields, title and tab end the test at once, as later rounds would
        // start from a wrong state. A difference in the log or the messages is noted and the
        // rounds go on.
        ASSERT_EQ(result.failure, QString());
        EXPECT_EQ(pageLog(live, tab, false), memory->events());
        EXPECT_EQ(reporter.lines(), expectedMessages.lines());
        FieldList fields;
        CaptureDocument(*tab->document(), settings, fields);
        ASSERT_EQ(FieldLines(fields), FieldLines(expectedFields));
        ASSERT_EQ(tab->title(), QByteArray("Again")) << "the tab answers";
        ASSERT_EQ(tab->failure(), QString());
    }
    live.close(tab);
}

TEST_P(ExactFill, ATabThatClosesEndsTheFillWithTheReason) {
    REQUIRE_LIVE_BROWSER();
    expectTheFillEnds(live(), TabEnd::Closed, QStringLiteral("the tab was closed"));
}

TEST_P(ExactFill, ATabWhoseRendererDiesEndsTheFillWithTheReason) {
    if (GetParam() == Backend::Firefox) {
        GTEST_SKIP() << "WebDriver BiDi has no command that ends a tab's content process";
    }
    REQUIRE_LIVE_BROWSER();
    expectTheFillEnds(live(), TabEnd::RendererDied, QStringLiteral("the page's renderer has died"));
}

TEST_P(ExactFill, ATabWhoseBrowserDiesEndsTheFillWithTheReason) {
    REQUIRE_LIVE_BROWSER();
    expectTheFillEnds(live(), TabEnd::BrowserDied, QStringLiteral("the browser has closed"));
}
