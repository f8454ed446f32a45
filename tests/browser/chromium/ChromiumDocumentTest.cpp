#include "ChromiumDocument.h"

#include "DevToolsConnection.h"
#include "LiveBrowser.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Evaluates expression in the page's own world of the top frame and returns the value as JSON.
QByteArray pageValue(const std::shared_ptr<ChromiumTab>& tab, const QString& expression) {
    auto c = tab->connection();
    const auto attached = c->call(QStringLiteral("Target.attachToTarget"),
                                  {{QStringLiteral("targetId"), tab->targetId()}, {QStringLiteral("flatten"), true}});
    const QString session = attached.result.value(QStringLiteral("sessionId")).toString();
    const auto reply = c->call(QStringLiteral("Runtime.evaluate"),
                               {{QStringLiteral("expression"), QStringLiteral("JSON.stringify(%1)").arg(expression)},
                                {QStringLiteral("returnByValue"), true}},
                               session);
    c->call(QStringLiteral("Target.detachFromTarget"), {{QStringLiteral("sessionId"), session}});
    return reply.result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toString().toUtf8();
}

struct OpenTab {
    std::shared_ptr<ChromiumTab> tab;
    ~OpenTab() { LiveBrowser::close(tab); }
};

// The top document of a page opened in a tab of its own, told (as a fill tells it) or not that
// writes follow; null when either cannot be had.
DocumentPtr openDocument(OpenTab* open, const QByteArray& path, const QByteArray& html, bool told) {
    open->tab = LiveBrowser::instance().open(LiveBrowser::instance().page(path, html));
    DocumentPtr document = open->tab ? open->tab->document() : nullptr;
    if (document && told) {
        document->prepareForWrites();
    }
    return document;
}

const QByteArray kMixedPage = R"(<html><head><title>Mixed</title></head><body><form>
<input type="text" name=" a " id="ia" value="x">
<input type="checkbox" name="c" checked>
<input type="radio" name="r" value="r1"><input type="radio" name="r" value="r2" checked>
<input type="password" name="p">
<input type="hidden" name="h" value="hv">
<input name="notype">
<input type="submit" name="go" value="Go">
<select name="s"><option>one</option><option selected>  two  </option><option>three</option></select>
<select name="empty"></select>
<textarea name="t">text
area</textarea>
<button type="button" id="b1">B</button>
</form></body></html>)";

TEST(ChromiumDocument, ReadsEveryTagInDocumentOrder) {
    REQUIRE_BROWSER();
    OpenTab open{LiveBrowser::instance().open(LiveBrowser::instance().page("/mixed.html", kMixedPage))};
    ASSERT_TRUE(open.tab);
    EXPECT_EQ(open.tab->title(), "Mixed");
    DocumentPtr document = open.tab->document();
    ASSERT_TRUE(document);

    const auto inputs = document->elements(ElementTag::Input);
    ASSERT_EQ(inputs.size(), 8);
    const QList<QByteArray> types{"text", "checkbox", "radio", "radio", "password", "hidden", "text", "submit"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(inputs[i]->type(), types[i]) << i;
    }
    EXPECT_EQ(inputs[0]->name(), " a ");
    EXPECT_EQ(inputs[0]->id(), "ia");
    EXPECT_EQ(inputs[0]->value(), "x");
    EXPECT_TRUE(inputs[1]->checked());
    EXPECT_FALSE(inputs[2]->checked());
    EXPECT_TRUE(inputs[3]->checked());
    EXPECT_EQ(inputs[3]->value(), "r2");
    EXPECT_EQ(inputs[5]->value(), "hv");

    const auto selects = document->elements(ElementTag::Select);
    ASSERT_EQ(selects.size(), 2);
    EXPECT_EQ(selects[0]->length(), 3);
    EXPECT_EQ(selects[0]->selectedIndex(), 1);
    QByteArray text;
    ASSERT_TRUE(selects[0]->optionText(1, &text));
    EXPECT_EQ(text, "two");
    EXPECT_FALSE(selects[0]->optionText(3, &text));
    EXPECT_EQ(selects[1]->length(), 0);
    EXPECT_EQ(selects[1]->selectedIndex(), -1);

    const auto areas = document->elements(ElementTag::TextArea);
    ASSERT_EQ(areas.size(), 1);
    EXPECT_EQ(areas[0]->type(), "textarea");
    EXPECT_EQ(areas[0]->value(), "text\narea");
    const auto buttons = document->elements(ElementTag::Button);
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->type(), "button");
    EXPECT_EQ(buttons[0]->id(), "b1");
    EXPECT_EQ(document->frameCount(), 0);
}

const QByteArray kEventsPage = R"(<html><body>
<input id="plain"><input type="checkbox" id="box"><select id="sel"><option>a</option><option>b</option></select>
<textarea id="area"></textarea><input id="ctl"><input id="mirror">
<script>
  window.events = [];
  for (const type of ['input', 'change'])
    document.addEventListener(type, (e) => events.push(type + ':' + e.target.id));
  // A page whose own setter would hide a write, as frameworks with controlled inputs do: the
  // input keeps its state and puts it back unless an input event brings a new value.
  const el = document.getElementById('ctl');
  const native = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
  let state = 'initial', tracked = 'initial';
  Object.defineProperty(el, 'value', {configurable: true,
    get() { return native.get.call(this); }, set(v) { tracked = String(v); native.set.call(this, v); }});
  el.value = state;
  el.addEventListener('input', () => { const now = native.get.call(el); if (now !== tracked) state = tracked = now; });
  setInterval(() => { if (native.get.call(el) !== state) el.value = state; }, 5);
  window.controlled = () => state;
  // A click on the box changes another field.
  document.getElementById('box').addEventListener('click', () => {
    document.getElementById('mirror').value = 'clicked ' + document.getElementById('box').checked; });
</script></body></html>)";

TEST(ChromiumDocument, WritesGoThroughNativeSettersWithEventsAndClicksAreSeenByLaterReads) {
    REQUIRE_BROWSER();
    OpenTab open{LiveBrowser::instance().open(LiveBrowser::instance().page("/events.html", kEventsPage))};
    ASSERT_TRUE(open.tab);
    DocumentPtr document = open.tab->document();
    ASSERT_TRUE(document);
    auto inputs = document->elements(ElementTag::Input);
    ASSERT_EQ(inputs.size(), 4);
    // Quotes, a backslash, a tab, a line separator and a character outside the first plane.
    inputs[0]->setValue("written \xc3\xa9 \"q\" \\ \t \xe2\x80\xa8 \xf0\x9f\x98\x80");
    inputs[1]->setChecked(true);
    inputs[2]->setValue("typed");
    document->elements(ElementTag::Select)[0]->setSelectedIndex(1);
    document->elements(ElementTag::TextArea)[0]->setValue("line1\nline2");
    document->flush();

    EXPECT_EQ(pageValue(open.tab, QStringLiteral("events")),
              R"(["input:plain","change:plain","input:box","change:box","input:ctl","change:ctl",)"
              R"("input:sel","change:sel","input:area","change:area"])");
    LiveBrowser::waitMs(100); // the controlled input's next render
    EXPECT_EQ(pageValue(open.tab, QStringLiteral("[document.getElementById('plain').value, "
                                                 "document.getElementById('box').checked, controlled(), "
                                                 "document.getElementById('ctl').value, "
                                                 "document.getElementById('sel').selectedIndex, "
                                                 "document.getElementById('area').value]")),
              R"(["written é \"q\" \\ \t )"
              "\xe2\x80\xa8"
              R"( 😀",true,"typed","typed",1,"line1\nline2"])");

    // The box is checked now; a click unchecks it and its handler writes the mirror field, which
    // the very next read sees.
    inputs = document->elements(ElementTag::Input);
    inputs[1]->click();
    EXPECT_EQ(inputs[3]->value(), "clicked false");
    EXPECT_FALSE(inputs[1]->checked());
    inputs[1]->click();
    EXPECT_TRUE(inputs[1]->checked());
}

// No page code listens here, so clicks are not sent before the next read: what the reads say
// must still be what the page shows afterwards.
const QByteArray kQuietPage = R"(<html><body>
<form><input type="radio" name="r" id="a1" checked><input type="radio" name="r" id="a2"></form>
<form><input type="radio" name="r" id="b1" checked><input type="checkbox" id="box">
<input type="checkbox" id="off" disabled><select id="sel"><option>a</option><option>b</option></select>
<label><input type="checkbox" id="labelled"></label></form>
</body></html>)";

TEST(ChromiumDocument, AReaderWhoseBeliefsWerePushedOutByLaterReadersStillSeesThePageAsItIs) {
    REQUIRE_BROWSER();
    OpenTab open{LiveBrowser::instance().open(LiveBrowser::instance().page(
        "/mirror.html", R"(<html><input id="a" oninput="document.getElementById('b').value = this.value + '!'">
<input id="b" value="start"></html>)"))};
    ASSERT_TRUE(open.tab);
    DocumentPtr first = open.tab->document();
    ASSERT_TRUE(first);
    auto inputs = first->elements(ElementTag::Input);
    ASSERT_EQ(inputs.size(), 2);
    EXPECT_EQ(inputs[1]->value(), "start");
    // Enough readers after it that the page keeps nothing of what it was told.
    for (int i = 0; i < 20; ++i) {
        DocumentPtr other = open.tab->document();
        ASSERT_TRUE(other);
        ASSERT_EQ(other->count(ElementTag::Input), 2);
    }
    inputs[0]->setValue("typed");
    EXPECT_EQ(inputs[1]->value(), "typed!");
    inputs[0]->setValue("again");
    EXPECT_EQ(inputs[1]->value(), "again!");
    EXPECT_EQ(first->elements(ElementTag::Input).size(), 2);
}

TEST(ChromiumDocument, ClicksOnAPageWithoutListenersAreSeenAsThePageDoesThem) {
    REQUIRE_BROWSER();
    // Read as a capture reads, and as a fill reads after saying that writes follow.
    for (const bool told : {false, true}) {
        SCOPED_TRACE(told ? "told" : "not told");
        OpenTab open;
        DocumentPtr document = openDocument(&open, "/quiet.html", kQuietPage, told);
        ASSERT_TRUE(document);
        const auto inputs = document->elements(ElementTag::Input);
        ASSERT_EQ(inputs.size(), 6);
        inputs[3]->click();
        EXPECT_TRUE(inputs[3]->checked());
        inputs[1]->click(); // a2 unchecks a1 of its form, not b1 of the other form
        EXPECT_FALSE(inputs[0]->checked());
        EXPECT_TRUE(inputs[1]->checked());
        EXPECT_TRUE(inputs[2]->checked());
        inputs[4]->click(); // disabled: the click does nothing
        EXPECT_FALSE(inputs[4]->checked());
        inputs[5]->setChecked(true);
        inputs[5]->click();
        EXPECT_FALSE(inputs[5]->checked());
        const auto selects = document->elements(ElementTag::Select);
        ASSERT_EQ(selects.size(), 1);
        selects[0]->setSelectedIndex(1);
        selects[0]->click();
        EXPECT_EQ(selects[0]->selectedIndex(), 1);
        inputs[3]->click();
        inputs[3]->click();
        EXPECT_TRUE(inputs[3]->checked());
        document->flush();
        EXPECT_EQ(pageValue(open.tab, QStringLiteral("['a1', 'a2', 'b1', 'box', 'off', 'labelled'].map((id) => "
                                                     "document.getElementById(id).checked).concat("
                                                     "document.getElementById('sel').selectedIndex)")),
                  "[false,true,true,true,false,false,1]");
    }
}

// Page code that a click can set off, wherever it listens: the read after the click sees its work.
TEST(ChromiumDocument, ListenersOnTheWindowAnAncestorOrInAnAttributeStillRunBeforeTheNextRead) {
    REQUIRE_BROWSER();
    const QList<std::pair<QByteArray, QByteArray>> pages{
        {"/on-window.html", R"(<input type="checkbox" id="box"><input id="mirror">
<script>window.addEventListener('change', () => { document.getElementById('mirror').value = 'seen'; });</script>)"},
        {"/on-ancestor.html", R"(<div id="d"><p><input type="checkbox" id="box"></p></div><input id="mirror">
<script>document.getElementById('d').addEventListener('click', () => {
  document.getElementById('mirror').value = 'seen'; }, true);</script>)"},
        {"/on-attribute.html", R"(<body oninput="document.getElementById('mirror').value = 'seen'">
<input type="checkbox" id="box"><input id="mirror"></body>)"},
        {"/in-shadow.html", R"(<div id="host"><input type="checkbox" id="box" slot="s"></div><input id="mirror">
<script>const root = document.getElementById('host').attachShadow({mode: 'open'});
  root.innerHTML = '<p><slot name="s"></slot></p>';
  root.querySelector('p').addEventListener('click', () => { document.getElementById('mirror').value = 'seen'; });
</script>)"},
    };
    // Told of the writes beforehand, as a fill does, the listeners are asked for along with the
    // first read; otherwise at the first click.
    for (const bool told : {false, true}) {
        for (const auto& [path, body] : pages) {
            SCOPED_TRACE(path.toStdString() + (told ? " told" : ""));
            OpenTab open;
            DocumentPtr document = openDocument(&open, path, "<html>" + body + "</html>", told);
            ASSERT_TRUE(document);
            const auto inputs = document->elements(ElementTag::Input);
            ASSERT_EQ(inputs.size(), 2);
            inputs[0]->click();
            EXPECT_EQ(inputs[1]->value(), "seen");
            EXPECT_TRUE(inputs[0]->checked());
        }
    }
}

} // namespace

namespace {

// The top page holds, in document order: f0 (inserted by script before the others, so that the
// browser's own frame order differs from the page's), f1 of the same origin, f2 of another origin
// of the same site, f3 of another site (a frame target of its own) and, inside f3, f4 of yet
// another site than f3.
void serveFramePages() {
    LiveBrowser& live = LiveBrowser::instance();
    for (const char* name : {"f0", "f1", "f2", "f4"}) {
        live.page(QByteArray("/") + name + ".html",
                  QByteArray("<html><body><input name=\"") + name + "\" value=\"" + name + "-value\"></body></html>");
    }
    live.page("/f3.html",
              R"(<html><body><input name="f3" value="f3-value"><iframe src="{B}/f4.html"></iframe></body></html>)");
    // Frames of one origin are placed by the names their worlds keep; the others through the frame tree.
    live.page("/frames-one-origin.html", R"(<html><body><input name="top" value="top-value">
<iframe id="one" src="{A}/f1.html"></iframe><iframe src="{A}/f2.html"></iframe>
<script>const f = document.createElement('iframe'); f.src = '{A}/f0.html'; document.body.insertBefore(f, document.getElementById('one'));</script>
</body></html>)");
    live.page("/frames.html", R"(<html><head><title>Frames</title></head><body><input name="top" value="top-value">
<iframe id="one" src="{A}/f1.html"></iframe><iframe src="{B}/f2.html"></iframe><iframe src="{L}/f3.html"></iframe>
<script>const f = document.createElement('iframe'); f.src = '{A}/f0.html'; document.body.insertBefore(f, document.getElementById('one'));</script>
</body></html>)");
}

void collect(const DocumentPtr& document, QList<QByteArray>* names, QList<QByteArray>* values) {
    for (const ElementPtr& input : document->elements(ElementTag::Input)) {
        names->append(input->name());
        values->append(input->value());
    }
    for (int i = 0; i < document->frameCount(); ++i) {
        DocumentPtr frame = document->frameDocument(i);
        ASSERT_TRUE(frame) << i;
        collect(frame, names, values);
    }
}

void writeAll(const DocumentPtr& document, const QByteArray& prefix) {
    for (const ElementPtr& input : document->elements(ElementTag::Input)) {
        input->setValue(prefix + input->name());
    }
    for (int i = 0; i < document->frameCount(); ++i) {
        writeAll(document->frameDocument(i), prefix);
    }
    document->flush();
}

} // namespace

TEST(ChromiumDocument, ReachesEveryFrameInDocumentOrderAcrossOriginsAndSites) {
    REQUIRE_BROWSER();
    serveFramePages();
    LiveBrowser& live = LiveBrowser::instance();
    OpenTab open{live.open(live.originA() + "/frames.html")};
    ASSERT_TRUE(open.tab);
    QList<QByteArray> names, values;
    collect(open.tab->document(), &names, &values);
    EXPECT_EQ(names, (QList<QByteArray>{"top", "f0", "f1", "f2", "f3", "f4"}));
    EXPECT_EQ(open.tab->outOfProcessFrameCount(), 2); // f3 and f4 are other sites
    EXPECT_EQ(values, (QList<QByteArray>{"top-value", "f0-value", "f1-value", "f2-value", "f3-value", "f4-value"}));

    // Writes reach every frame; a new look at the page sees them.
    writeAll(open.tab->document(), "new-");
    names.clear();
    values.clear();
    collect(open.tab->document(), &names, &values);
    EXPECT_EQ(values, (QList<QByteArray>{"new-top", "new-f0", "new-f1", "new-f2", "new-f3", "new-f4"}));

    OpenTab oneOrigin{live.open(live.originA() + "/frames-one-origin.html")};
    ASSERT_TRUE(oneOrigin.tab);
    QList<QByteArray> oneOriginNames, oneOriginValues;
    collect(oneOrigin.tab->document(), &oneOriginNames, &oneOriginValues);
    EXPECT_EQ(oneOriginNames, (QList<QByteArray>{"top", "f0", "f1", "f2"}));
}
