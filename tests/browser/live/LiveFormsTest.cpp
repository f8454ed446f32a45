// The page algorithms on live pages: what the user sees after a capture, a fill and a submit.
#include "CaptureDocument.h"
#include "EventLoopWaiter.h"
#include "FillDocument.h"
#include "LiveBackend.h"
#include "ScriptedReporter.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A tab that closes with the test's scope.
struct OpenTab {
    LiveBackend& live;
    TabPtr tab;
    ~OpenTab() { live.close(tab); }
};

// One document's fields; filled = the values a user typed, else a blank page. The password holds the
// characters that scripts and JSON escape.
QByteArray fields(const QByteArray& prefix, bool filled) {
    auto v = [&](const char* value) { return filled ? QByteArray(value) : QByteArray(); };
    return "<input type=\"text\" name=\"" + prefix + "user\" id=\"" + prefix + "user-id\" value=\"" + v("ann") + "\">" +
           "<input type=\"checkbox\" name=\"" + prefix + "agree\" id=\"" + prefix + "agree-id\"" +
           (filled ? " checked" : "") + ">" + "<input type=\"password\" name=\"" + prefix + "pw\" id=\"" + prefix +
           "pw-id\" value=\"" + v("se&quot;c'r\\et&#x2028;!") + "\">" + "<input type=\"radio\" name=\"" + prefix +
           "size\" id=\"" + prefix + "size-s\" value=\"s\"><input type=\"radio\" name=\"" + prefix + "size\" id=\"" +
           prefix + "size-l\" value=\"l\"" + (filled ? " checked" : "") + ">" + "<select name=\"" + prefix +
           "color\" id=\"" + prefix + "color-id\"><option>red</option><option>green</option><option" +
           (filled ? " selected" : "") + ">blue</option></select>" + "<textarea name=\"" + prefix + "note\" id=\"" +
           prefix + "note-id\">" + v("two\nlines") + "</textarea>" + "<input type=\"hidden\" name=\"" + prefix +
           "token\" id=\"" + prefix + "token-id\" value=\"" + v("t0k") + "\">";
}

// A page with a controlled input and three frames: same origin, another origin of the same site,
// another site with a frame of yet another site inside.
QByteArray servePages(bool filled) {
    const QByteArray variant = filled ? "filled" : "blank";
    const QByteArray controlled = R"(<input name="ctl" id="ctl-id"><script>
  const el = document.getElementById('ctl-id');
  const native = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
  let state = ')" + QByteArray(filled ? "kept" : "") +
                                  R"(', tracked = state;
  Object.defineProperty(el, 'value', {configurable: true,
    get() { return native.get.call(this); }, set(v) { tracked = String(v); native.set.call(this, v); }});
  el.value = state;
  el.addEventListener('input', () => { const now = native.get.call(el); if (now !== tracked) state = tracked = now; });
  setInterval(() => { if (native.get.call(el) !== state) el.value = state; }, 5);
</script>)";
    LiveBackend::page("/" + variant + "-same.html", "<html><body>" + fields("same-", filled) + "</body></html>");
    LiveBackend::page("/" + variant + "-origin.html", "<html><body>" + fields("origin-", filled) + "</body></html>");
    LiveBackend::page("/" + variant + "-nested.html", "<html><body>" + fields("nested-", filled) + "</body></html>");
    LiveBackend::page("/" + variant + "-site.html", "<html><body>" + fields("site-", filled) + "<iframe src=\"{B}/" +
                                                        variant + "-nested.html\"></iframe></body></html>");
    return LiveBackend::page("/" + variant + ".html",
                             "<html><head><title>Sign up</title></head><body><form>" + fields("", filled) + controlled +
                                 "</form><iframe src=\"{A}/" + variant + "-same.html\"></iframe><iframe src=\"{B}/" +
                                 variant + "-origin.html\"></iframe><iframe src=\"{L}/" + variant +
                                 "-site.html\"></iframe></body></html>");
}

FieldList capture(const TabPtr& tab, const AppSettings& settings = AppSettings()) {
    FieldList buffer;
    DocumentPtr document = tab->document();
    if (document) {
        CaptureDocument(*document, settings, buffer);
    }
    return buffer;
}

QList<QByteArray> namesOf(const FieldList& fields) {
    QList<QByteArray> names;
    for (const FormField& field : fields) {
        names.append(field.type + ":" + field.name);
    }
    return names;
}

// Fills the tab's page with the form as the program does, and waits until the page has it; false
// when the page has no document.
bool fillTab(const TabPtr& tab, const FormRecord& form, FillMode mode, const AppSettings& settings,
             ScriptedReporter& reporter) {
    EventLoopWaiter waiter;
    DocumentPtr document = tab->document();
    if (!document)
        return false;
    FillDocument(*document, form, mode, FillContext{settings, reporter, waiter});
    document->flush();
    return true;
}

class LiveForms : public LiveTest {};

} // namespace

INSTANTIATE_LIVE_TESTS(LiveForms);

TEST_P(LiveForms, CaptureKeepsTheFieldOrderOfEachDocumentThenItsFramesDepthFirst) {
    REQUIRE_LIVE_BROWSER();
    OpenTab open{live(), live().open(servePages(true))};
    ASSERT_TRUE(open.tab);
    const FieldList fields = capture(open.tab);
    QList<QByteArray> expected;
    for (const QByteArray& p :
         {QByteArray(), QByteArray("same-"), QByteArray("origin-"), QByteArray("site-"), QByteArray("nested-")}) {
        expected += {"checkbox:" + p + "agree", "radio:" + p + "size", "text:" + p + "user"};
        if (p.isEmpty()) {
            expected += "text:ctl";
        }
        expected +=
            {"password:" + p + "pw", "select:" + p + "color", "textarea:" + p + "note", "hidden:" + p + "token"};
    }
    EXPECT_EQ(namesOf(fields), expected);
    ASSERT_GE(fields.size(), 8);
    EXPECT_EQ(fields[0].value, "checked");
    EXPECT_EQ(fields[1].value, "l");
    EXPECT_EQ(fields[5].value, "blue");
    EXPECT_EQ(fields[5].valueNumber, 2);
    EXPECT_EQ(fields[5].options, (QList<QByteArray>{"red", "green", "blue"}));
    EXPECT_EQ(fields[6].value, "two\nlines");

    // The tabs listed (as a hot key lists them), then the page loaded again: the capture reads the
    // frames of the new page, not those the list saw.
    ASSERT_FALSE(live().browser()->tabs().isEmpty());
    ASSERT_TRUE(open.tab->navigate(open.tab->url()));
    ASSERT_TRUE(LiveBackend::waitUntil([&] { return !open.tab->isBusy(); }, 20000));
    EXPECT_EQ(namesOf(capture(open.tab)), expected);
}

TEST_P(LiveForms, FieldsInOpenShadowTreesAreCapturedWhereTheirHostStandsWhateverKindTheHostIs) {
    REQUIRE_LIVE_BROWSER();
    // A custom element is the only host of the first page, so it must be found by its name alone.
    const struct {
        const char* path;
        QByteArray body;
        QList<QByteArray> names;
    } pages[] = {
        {"/shadow-custom.html",
         R"(<form><input name="a"><x-card><input name="light" slot="s"></x-card><input name="z"></form>
<script>customElements.define('y-inner', class extends HTMLElement { constructor() { super();
    this.attachShadow({mode: 'open'}).innerHTML = '<input name="deepest">'; } });
  customElements.define('x-card', class extends HTMLElement { constructor() { super();
    this.attachShadow({mode: 'open'}).innerHTML = '<input name="inner"><slot name="s"></slot><y-inner></y-inner>'; } });
</script>)",
         {"text:a", "text:inner", "text:light", "text:deepest", "text:z"}},
        {"/shadow-tags.html",
         R"(<form><input name="a"><section><template shadowrootmode="open"><input name="declared"></template></section>
<p id="host"></p><input name="z"></form>
<script>document.getElementById('host').attachShadow({mode: 'open'}).innerHTML = '<textarea name="note"></textarea>';
</script>)",
         {"text:a", "text:declared", "text:z", "textarea:note"}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.path);
        OpenTab open{live(), live().open(LiveBackend::page(page.path, "<html><body>" + page.body + "</body></html>"))};
        ASSERT_TRUE(open.tab);
        EXPECT_EQ(namesOf(capture(open.tab)), page.names);
    }
}

TEST_P(LiveForms, FillUnderEachLinkingRestoresEveryValueInEveryFrame) {
    REQUIRE_LIVE_BROWSER();
    FormRecord form;
    {
        OpenTab filled{live(), live().open(servePages(true))};
        ASSERT_TRUE(filled.tab);
        form.fields = capture(filled.tab);
    }
    ASSERT_EQ(form.fields.size(), 36);
    const QByteArray blank = servePages(false);
    for (qint32 linking : {LinkByName, LinkByOrder, LinkById}) {
        SCOPED_TRACE(linking);
        form.fieldsLinking = linking;
        OpenTab open{live(), live().open(blank)};
        ASSERT_TRUE(open.tab);
        const AppSettings settings; // the defaults: the click handlers run too
        ScriptedReporter reporter;
        ASSERT_TRUE(fillTab(open.tab, form, FillModeFill, settings, reporter));
        LiveBackend::waitMs(50); // the controlled input renders again
        EXPECT_EQ(capture(open.tab), form.fields);
        EXPECT_TRUE(reporter.texts().isEmpty()) << reporter.texts().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_P(LiveForms, FillAndSubmitClicksTheMarkedButtonAndTheServerSeesTheForm) {
    REQUIRE_LIVE_BROWSER();
    const QByteArray url = LiveBackend::page("/submit.html", R"(<html><body><form action="/submitted" method="post">
<input name="user"><input type="submit" name="first" value="First"><input type="submit" name="second" value="Second">
</form></body></html>)");
    FormRecord form;
    form.fields = {FormField{"text", "user", "bob", {}, -1, ""},
                   FormField{"submit", "first", "not selected", {}, -1, ""},
                   FormField{"submit", "second", "selected", {}, -1, ""}};
    OpenTab open{live(), live().open(url)};
    ASSERT_TRUE(open.tab);
    AppSettings settings;
    settings.fillSubmitDelayMs = 1;
    ScriptedReporter reporter;
    ASSERT_TRUE(fillTab(open.tab, form, FillModeFillSubmit, settings, reporter));
    TestHttpServer::Request request;
    ASSERT_TRUE(LiveBackend::a().waitForRequest("/submitted", 10000, &request));
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, "user=bob&second=Second");
}

TEST_P(LiveForms, SelectProblemsAreReportedAndTheFillGoesOn) {
    REQUIRE_LIVE_BROWSER();
    const QByteArray url = LiveBackend::page("/selects.html", R"(<html><body>
<select name="few"><option>a</option><option>b</option><option>c</option></select>
<select name="named"><option>x</option><option>y</option></select><input name="after">
</body></html>)");
    FormRecord form;
    form.fields = {FormField{"select", "few", "c", {}, 5, ""}, FormField{"select", "named", "z", {}, 1, ""},
                   FormField{"text", "after", "still filled", {}, -1, ""}};
    OpenTab open{live(), live().open(url)};
    ASSERT_TRUE(open.tab);
    AppSettings settings;
    settings.selectFieldsBy = 0; // by the stored option number
    ScriptedReporter reporter;
    ASSERT_TRUE(fillTab(open.tab, form, FillModeFill, settings, reporter));
    EXPECT_EQ(reporter.lines(),
              (QStringList{QStringLiteral("ATTENTION!: There is no option N 6 in the 'few' field"),
                           QStringLiteral("ATTENTION!: For 'named' field option N 2 with value 'y' doesn't match the "
                                          "corresponding value 'z' in the list.")}));
    const FieldList after = capture(open.tab);
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[0].value, "still filled");
    EXPECT_EQ(after[1].valueNumber, 0); // out of range: the selection stays
    EXPECT_EQ(after[2].valueNumber, 1); // a mismatch is only reported
}

// A page that shows a dialog in the middle of a fill: the program waits while the user answers it,
// and the fill then goes on to the end.
TEST_P(LiveForms, ADialogInTheMiddleOfAFillWaitsForTheUserAndTheFillGoesOn) {
    REQUIRE_LIVE_BROWSER();
    const QByteArray url = LiveBackend::page("/dialog.html", R"html(<html><body><form onsubmit="return false">
<input name="user"><input type="checkbox" name="ok" onclick="alert('Sure?')"><input name="after"></form></body></html>)html");
    FormRecord form;
    form.fields = {FormField{"text", "user", "dan", {}, -1, ""}, FormField{"checkbox", "ok", "checked", {}, -1, ""},
                   FormField{"text", "after", "later", {}, -1, ""}};
    OpenTab open{live(), live().open(url)};
    ASSERT_TRUE(open.tab);
    open.tab->setPageDialogs(Tab::PageDialogs::WaitForUser);
    // The user answers each dialog once it is up, while the fill waits for the page.
    int answered = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        user.stop();
        if (live().answerDialog(open.tab)) {
            ++answered;
        }
        user.start(200);
    });
    user.start(200);
    const AppSettings settings;
    ScriptedReporter reporter;
    EventLoopWaiter waiter;
    DocumentPtr document = open.tab->document();
    ASSERT_TRUE(document);
    const FillResult result = FillDocument(*document, form, FillModeFill, FillContext{settings, reporter, waiter});
    document->flush();
    user.stop();
    EXPECT_EQ(answered, 2); // a box is clicked twice, to run its handlers and keep the state it was set to
    EXPECT_TRUE(result.failure.isEmpty()) << result.failure.toStdString();
    QList<QByteArray> values;
    for (const FormField& field : capture(open.tab)) {
        values.append(field.name + "=" + field.value);
    }
    EXPECT_EQ(values, (QList<QByteArray>{"ok=checked", "user=dan", "after=later"}));
}
