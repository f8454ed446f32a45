#include "ChromiumDocument.h"

#include "ChromiumElement.h"
#include "ChromiumTab.h"
#include "DevToolsConnection.h"
#include "JsonArrayReader.h"
#include "PageScript.h"

#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <climits>

namespace {

// Operations sent in one script while more are being queued.
constexpr qsizetype kChunk = 400;
// On a page without listeners everything waits for flush() (a browser lays the page out again
// between two scripts, and before each click of a list once the page changed), up to a script of
// this many operations.
constexpr qsizetype kQuietChunk = 20000;

const QString kWorldName = QString::fromLatin1(kPageWorldName);
const QString kListenerGroup = QStringLiteral("bramblequill-listeners");

// One element's description; false when it is not one. *textsLeftOut says that the option texts
// are null: a change that kept the options sends none.
bool readState(JsonArrayReader& r, ChromiumDocument::ElementState* s, bool* textsLeftOut = nullptr) {
    int checked = 0;
    if (!r.enter() || !r.readString(&s->id) || !r.readString(&s->name) || !r.readString(&s->type) ||
        !r.readString(&s->value) || !r.readInt(&checked) || !r.readInt(&s->length) || !r.readInt(&s->selectedIndex)) {
        return false;
    }
    s->checked = checked != 0;
    const bool left = r.readNull();
    if (textsLeftOut) {
        *textsLeftOut = left;
    }
    s->optionTexts.clear();
    if (!left) {
        if (!r.enter()) {
            return false;
        }
        while (!r.atArrayEnd()) {
            QByteArray text;
            if (!r.readString(&text)) {
                return false;
            }
            s->optionTexts.append(text);
        }
        r.leave();
    }
    int predictable = 0;
    s->predictable = false;
    s->form = -1;
    if (!r.atArrayEnd()) {
        if (!r.readInt(&predictable) || !r.readInt(&s->form)) {
            return false;
        }
        s->predictable = predictable != 0;
    }
    return r.leave();
}

// Listeners that the program's writes and clicks cannot set off: events of loading, the window,
// the keyboard and scrolling. Anything else counts as page code that may run.
bool harmlessListener(const QString& type) {
    static const QSet<QString> harmless{
        QStringLiteral("load"),
        QStringLiteral("DOMContentLoaded"),
        QStringLiteral("readystatechange"),
        QStringLiteral("beforeunload"),
        QStringLiteral("unload"),
        QStringLiteral("pagehide"),
        QStringLiteral("pageshow"),
        QStringLiteral("visibilitychange"),
        QStringLiteral("resize"),
        QStringLiteral("scroll"),
        QStringLiteral("scrollend"),
        QStringLiteral("wheel"),
        QStringLiteral("message"),
        QStringLiteral("messageerror"),
        QStringLiteral("storage"),
        QStringLiteral("popstate"),
        QStringLiteral("hashchange"),
        QStringLiteral("online"),
        QStringLiteral("offline"),
        QStringLiteral("error"),
        QStringLiteral("unhandledrejection"),
        QStringLiteral("keydown"),
        QStringLiteral("keyup"),
        QStringLiteral("keypress"),
        QStringLiteral("touchstart"),
        QStringLiteral("touchmove"),
        QStringLiteral("touchend"),
        QStringLiteral("touchcancel"),
        QStringLiteral("contextmenu"),
        QStringLiteral("copy"),
        QStringLiteral("cut"),
        QStringLiteral("paste"),
    };
    return harmless.contains(type);
}

// The JSON text a helper call answered with (it packs its value with JSON.stringify); false when
// the script failed.
bool answerText(const DevToolsConnection::Reply& reply, QByteArray* text) {
    const QJsonValue value = reply.result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
    if (!reply.ok || reply.result.contains(QStringLiteral("exceptionDetails")) || !value.isString()) {
        return false;
    }
    *text = value.toString().toUtf8();
    return true;
}

// The object a listener probe answered with.
QString listenerProbeObject(const DevToolsConnection::Reply& reply) {
    return reply.result.value(QStringLiteral("result")).toObject().value(QStringLiteral("objectId")).toString();
}

bool isWindowObject(const DevToolsConnection::Reply& reply) {
    return reply.ok && !listenerProbeObject(reply).isEmpty() &&
           reply.result.value(QStringLiteral("result")).toObject().value(QStringLiteral("className")).toString() ==
               QStringLiteral("Window");
}

bool onlyHarmlessListeners(const DevToolsConnection::Reply& reply) {
    if (!reply.ok || !reply.result.value(QStringLiteral("listeners")).isArray()) {
        return false;
    }
    for (const QJsonValue& listener : reply.result.value(QStringLiteral("listeners")).toArray()) {
        if (!harmlessListener(listener.toObject().value(QStringLiteral("type")).toString())) {
            return false;
        }
    }
    return true;
}

} // namespace

ChromiumDocument::ChromiumDocument(std::shared_ptr<ChromiumTab> tab, QString frameId, QString sessionId,
                                   int pendingWorld)
    : m_tab(std::move(tab)), m_connection(m_tab->connection()), m_frameId(std::move(frameId)),
      m_sessionId(std::move(sessionId)), m_pendingWorld(pendingWorld) {}

ChromiumDocument::~ChromiumDocument() {
    // Queued writes are still carried out; nobody waits for them.
    joinHeldOps();
    if (!m_ops.isEmpty() && !m_dead) {
        sendChunk();
    }
    for (int id : m_inflight) {
        m_connection->forget(id);
    }
    if (m_documentProbe || m_windowProbe || m_nodeListeners || m_windowListeners) {
        m_connection->forget(m_documentProbe);
        m_connection->forget(m_windowProbe);
        m_connection->forget(m_nodeListeners);
        m_connection->forget(m_windowListeners);
        m_connection->forget(m_connection->post(QStringLiteral("Runtime.releaseObjectGroup"),
                                                {{QStringLiteral("objectGroup"), kListenerGroup}}, m_sessionId));
    }
    if (m_pendingWorld) {
        m_connection->forget(m_pendingWorld);
    }
}

bool ChromiumDocument::ensureWorld() {
    if (m_contextId || m_dead) {
        return !m_dead;
    }
    const auto reply =
        m_pendingWorld
            ? m_connection->wait(m_pendingWorld)
            : m_connection->call(QStringLiteral("Page.createIsolatedWorld"),
                                 {{QStringLiteral("frameId"), m_frameId}, {QStringLiteral("worldName"), kWorldName}},
                                 m_sessionId);
    m_pendingWorld = 0;
    m_contextId = reply.result.value(QStringLiteral("executionContextId")).toInt();
    m_dead = !reply.ok || m_contextId == 0;
    return !m_dead;
}

bool ChromiumDocument::isUsable() {
    return ensureWorld();
}

bool ChromiumDocument::evaluate(const QString& expression, QByteArray* answer, bool withProbes) {
    if (!ensureWorld()) {
        return false;
    }
    // The answer comes back as one JSON text: the browser hands a string over far faster than the
    // same data as a tree of protocol values.
    QString source = QStringLiteral("JSON.stringify([") + expression + QStringLiteral("])");
    if (!m_helperInstalled) {
        source = QStringLiteral("(") + QString::fromUtf8(kPageHelperScript) + QStringLiteral("), ") + source;
    }
    if (withProbes && m_writesExpected) {
        postListenerProbes();
    }
    const int id = m_connection->post(QStringLiteral("Runtime.evaluate"),
                                      {{QStringLiteral("expression"), source},
                                       {QStringLiteral("contextId"), m_contextId},
                                       {QStringLiteral("returnByValue"), true}},
                                      m_sessionId);
    if (withProbes) {
        if (m_writesExpected) {
            postListenerQueries();
        } else {
            postListenerProbes();
        }
    }
    // Chunks sent before are answered first; their answers only say how many writes failed.
    for (int chunk : std::as_const(m_inflight)) {
        m_connection->wait(chunk);
    }
    m_inflight.clear();
    const auto reply = m_connection->wait(id);
    if (!reply.ok) {
        // The frame's document has gone (navigated away, frame removed).
        m_dead = true;
        return false;
    }
    if (!answerText(reply, answer)) {
        return false;
    }
    m_helperInstalled = true;
    return true;
}

bool ChromiumDocument::sessionRoot() const {
    const ChromiumTab::Frame* frame = m_tab->frame(m_frameId);
    if (!frame) {
        return false;
    }
    const ChromiumTab::Frame* parent = frame->parentId.isEmpty() ? nullptr : m_tab->frame(frame->parentId);
    return frame->parentId.isEmpty() || (parent && parent->sessionId != m_sessionId);
}

void ChromiumDocument::postListenerProbes() {
    if (m_documentProbe || !m_contextId) {
        return;
    }
    m_documentProbe = m_connection->post(QStringLiteral("Runtime.evaluate"),
                                         {{QStringLiteral("expression"), QStringLiteral("document")},
                                          {QStringLiteral("contextId"), m_contextId},
                                          {QStringLiteral("objectGroup"), kListenerGroup}},
                                         m_sessionId);
    if (sessionRoot()) {
        // The session's default context is the page's own world of this frame. A function called
        // without a receiver gets its world's global object, which no page script can replace.
        m_windowProbe =
            m_connection->post(QStringLiteral("Runtime.evaluate"),
                               {{QStringLiteral("expression"), QStringLiteral("(function() { return this; })()")},
                                {QStringLiteral("objectGroup"), kListenerGroup}},
                               m_sessionId);
    }
}

void ChromiumDocument::postListenerQueries() {
    if (!m_documentProbe || !m_windowProbe) {
        return; // a frame that shares its session: its window is found from its document later
    }
    const QString documentObject = listenerProbeObject(m_connection->wait(m_documentProbe));
    const auto window = m_connection->wait(m_windowProbe);
    m_documentProbe = 0;
    m_windowProbe = 0;
    if (documentObject.isEmpty() || !isWindowObject(window)) {
        return;
    }
    m_nodeListeners = m_connection->post(
        QStringLiteral("DOMDebugger.getEventListeners"),
        {{QStringLiteral("objectId"), documentObject}, {QStringLiteral("depth"), -1}, {QStringLiteral("pierce"), true}},
        m_sessionId);
    m_windowListeners = m_connection->post(QStringLiteral("DOMDebugger.getEventListeners"),
                                           {{QStringLiteral("objectId"), listenerProbeObject(window)}}, m_sessionId);
}

bool ChromiumDocument::noPageListeners() {
    // Listeners are asked for through the debugger, which sees those of every world: the page's
    // own are not visible to the scripts of the program's world. The document's listeners come
    // with those of all its nodes and shadow trees; the window is the page's own global object,
    // reached from the document as the page's world sees it (or, in the frame a session starts
    // at, from that session's default context, which is that world).
    const QString group = kListenerGroup;
    bool quiet = false;
    const int traits = m_traitsKnown
                           ? 0
                           : m_connection->post(QStringLiteral("Runtime.evaluate"),
                                                {{QStringLiteral("expression"),
                                                  QStringLiteral("JSON.stringify([__bramblequill.traits()])")},
                                                 {QStringLiteral("contextId"), m_contextId},
                                                 {QStringLiteral("returnByValue"), true}},
                                                m_sessionId);
    if (m_nodeListeners) {
        // Asked for with the first read.
        const bool nodesQuiet = onlyHarmlessListeners(m_connection->wait(m_nodeListeners));
        quiet = onlyHarmlessListeners(m_connection->wait(m_windowListeners)) && nodesQuiet;
        m_nodeListeners = 0;
        m_windowListeners = 0;
    } else {
        postListenerProbes();
        const auto document = m_connection->wait(m_documentProbe);
        const int windowProbe = m_windowProbe;
        m_documentProbe = 0;
        m_windowProbe = 0;
        const QString documentObject = listenerProbeObject(document);
        if (document.ok && !documentObject.isEmpty() && windowProbe) {
            const int nodes = m_connection->post(QStringLiteral("DOMDebugger.getEventListeners"),
                                                 {{QStringLiteral("objectId"), documentObject},
                                                  {QStringLiteral("depth"), -1},
                                                  {QStringLiteral("pierce"), true}},
                                                 m_sessionId);
            const auto window = m_connection->wait(windowProbe);
            const int windowListeners =
                isWindowObject(window)
                    ? m_connection->post(QStringLiteral("DOMDebugger.getEventListeners"),
                                         {{QStringLiteral("objectId"), listenerProbeObject(window)}}, m_sessionId)
                    : 0;
            const bool nodesQuiet = onlyHarmlessListeners(m_connection->wait(nodes));
            quiet = windowListeners && onlyHarmlessListeners(m_connection->wait(windowListeners)) && nodesQuiet;
        } else if (document.ok && !documentObject.isEmpty()) {
            m_connection->forget(windowProbe);
            const int nodes = m_connection->post(QStringLiteral("DOMDebugger.getEventListeners"),
                                                 {{QStringLiteral("objectId"), documentObject},
                                                  {QStringLiteral("depth"), -1},
                                                  {QStringLiteral("pierce"), true}},
                                                 m_sessionId);
            const auto described = m_connection->call(QStringLiteral("DOM.describeNode"),
                                                      {{QStringLiteral("objectId"), documentObject}}, m_sessionId);
            const int backendNodeId = described.result.value(QStringLiteral("node"))
                                          .toObject()
                                          .value(QStringLiteral("backendNodeId"))
                                          .toInt();
            const auto pageDocument = m_connection->call(
                QStringLiteral("DOM.resolveNode"),
                {{QStringLiteral("backendNodeId"), backendNodeId}, {QStringLiteral("objectGroup"), group}},
                m_sessionId);
            const auto window = m_connection->call(
                QStringLiteral("Runtime.callFunctionOn"),
                {{QStringLiteral("objectId"),
                  pageDocument.result.value(QStringLiteral("object")).toObject().value(QStringLiteral("objectId"))},
                 {QStringLiteral("functionDeclaration"),
                  QStringLiteral("function() { return (function() { return this; })(); }")},
                 {QStringLiteral("objectGroup"), group}},
                m_sessionId);
            const bool nodesQuiet = onlyHarmlessListeners(m_connection->wait(nodes));
            quiet = nodesQuiet && backendNodeId && isWindowObject(window) &&
                    onlyHarmlessListeners(
                        m_connection->call(QStringLiteral("DOMDebugger.getEventListeners"),
                                           {{QStringLiteral("objectId"), listenerProbeObject(window)}}, m_sessionId));
        } else {
            m_connection->forget(windowProbe);
        }
    }
    m_connection->forget(m_connection->post(QStringLiteral("Runtime.releaseObjectGroup"),
                                            {{QStringLiteral("objectGroup"), group}}, m_sessionId));
    if (!traits) {
        return quiet;
    }
    // [[[predictable, form], ...] per list]; any other shape leaves every click unpredicted.
    QByteArray answer;
    if (!answerText(m_connection->wait(traits), &answer)) {
        return false;
    }
    JsonArrayReader r(answer);
    if (!r.enter() || !r.enter()) {
        return false;
    }
    for (qsizetype l = 0; l < m_lists.size(); ++l) {
        if (!r.enter()) {
            return false;
        }
        for (ElementState& element : m_lists[l]) {
            int predictable = 0;
            if (!r.enter() || !r.readInt(&predictable) || !r.readInt(&element.form) || !r.leave()) {
                return false;
            }
            element.predictable = predictable != 0;
        }
        if (!r.atArrayEnd() || !r.leave()) {
            return false;
        }
    }
    m_traitsKnown = r.atArrayEnd();
    return quiet && m_traitsKnown;
}

int ChromiumDocument::storeList(JsonArrayReader& r) {
    // [list id, [description, ...]]
    int id = -1;
    if (!r.enter() || !r.readInt(&id) || id < 0 || !r.enter()) {
        return -1;
    }
    QList<ElementState> states;
    while (!r.atArrayEnd()) {
        ElementState state;
        if (!readState(r, &state)) {
            return -1;
        }
        states.append(std::move(state));
    }
    if (!r.leave() || !r.leave()) {
        return -1;
    }
    while (m_lists.size() <= id) {
        m_lists.append(QList<ElementState>());
    }
    m_lists[id] = std::move(states);
    return id;
}

bool ChromiumDocument::applyChanges(JsonArrayReader& r) {
    // [[list, index, description], ...]
    if (!r.enter()) {
        return false;
    }
    while (!r.atArrayEnd()) {
        int list = -1;
        int index = -1;
        ElementState now;
        bool textsLeftOut = false;
        if (!r.enter() || !r.readInt(&list) || !r.readInt(&index) || !readState(r, &now, &textsLeftOut) || !r.leave()) {
            return false;
        }
        if (list < 0 || list >= m_lists.size() || index < 0 || index >= m_lists[list].size()) {
            continue;
        }
        ElementState& state = m_lists[list][index];
        if (textsLeftOut) {
            now.optionTexts = state.optionTexts;
        }
        state = std::move(now);
    }
    return r.leave();
}

void ChromiumDocument::sendChunk() {
    joinHeldOps();
    if (!m_helperInstalled || !ensureWorld()) {
        m_ops = PageOps();
        return;
    }
    m_inflight.append(m_connection->post(
        QStringLiteral("Runtime.evaluate"),
        {{QStringLiteral("expression"), QStringLiteral("__bramblequill.run(%1, false)").arg(opsJson(m_ops))},
         {QStringLiteral("contextId"), m_contextId},
         {QStringLiteral("returnByValue"), true}},
        m_sessionId));
    m_ops = PageOps();
}

void ChromiumDocument::joinHeldOps() {
    if (m_heldClicks.isEmpty() && m_heldWrites.isEmpty()) {
        return;
    }
    m_heldClicks.append(m_ops);
    m_heldClicks.append(m_heldWrites);
    m_ops = std::move(m_heldClicks);
    m_heldClicks = PageOps();
    m_heldWrites = PageOps();
}

QString ChromiumDocument::opsJson(const PageOps& ops) {
    // Written by hand: a fill sends thousands of these, and they are all numbers but the values.
    QString out;
    out.reserve(ops.size() * 16);
    const auto number = [&out](int n) { out += QString::number(n); };
    out += QLatin1Char('[');
    for (const PageOp& op : ops) {
        if (out.size() > 1) {
            out += QLatin1Char(',');
        }
        out += QLatin1Char('[');
        number(op.list);
        out += QLatin1Char(',');
        number(op.index);
        out += QLatin1Char(',');
        number(int(op.code));
        out += QLatin1Char(',');
        if (op.code != SetValue) {
            number(op.number);
        } else {
            out += QLatin1Char('"');
            const QChar* text = op.text.constData();
            qsizetype run = 0; // the start of the characters that go as they are
            for (qsizetype i = 0; i < op.text.size(); ++i) {
                const char16_t u = text[i].unicode();
                if (u != '"' && u != '\\' && u >= 0x20 && u != 0x2028 && u != 0x2029) {
                    continue;
                }
                out.append(text + run, i - run);
                if (u == '"' || u == '\\') {
                    out += QLatin1Char('\\');
                    out += text[i];
                } else {
                    out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
                }
                run = i + 1;
            }
            out.append(text + run, op.text.size() - run);
            out += QLatin1Char('"');
        }
        out += QLatin1Char(']');
    }
    out += QLatin1Char(']');
    return out;
}

bool ChromiumDocument::runQueued(int readTag, int* readList) {
    joinHeldOps();
    const QString then = readTag >= 0 ? QStringLiteral("__bramblequill.read(%1)").arg(readTag) : QStringLiteral("null");
    const QString expression = QStringLiteral("[__bramblequill.run(%1, true), %2]").arg(opsJson(m_ops), then);
    m_ops = PageOps();
    m_clickQueued = false;
    // [[failed, changes], read]
    QByteArray answer;
    if (!evaluate(expression, &answer)) {
        return false;
    }
    JsonArrayReader r(answer);
    if (!r.enter() || !r.enter() || !r.enter() || !r.skipValue() || !applyChanges(r) || !r.leave()) {
        return false;
    }
    if (readList) {
        *readList = storeList(r);
    }
    return true;
}

void ChromiumDocument::flush() {
    if (m_dead || (m_ops.isEmpty() && m_heldClicks.isEmpty() && m_heldWrites.isEmpty() && m_inflight.isEmpty() &&
                   !m_clickQueued)) {
        return;
    }
    runQueued(-1, nullptr);
}

QList<ElementPtr> ChromiumDocument::elements(ElementTag tag) {
    const int t = int(tag);
    int list = -1;
    if (!m_opsSinceRead && m_prefetched[t] >= 0) {
        // Nothing ran since the first look that the snapshot does not know the effect of.
        list = m_prefetched[t];
        m_prefetched[t] = -1;
    } else if (m_lists.isEmpty() && m_ops.isEmpty()) {
        // The first look at this document reads all four tags in one script.
        m_tab->flushDocuments(this);
        QByteArray answer;
        if (!evaluate(m_writesExpected ? QStringLiteral("__bramblequill.readAll(true)")
                                       : QStringLiteral("__bramblequill.readAll()"),
                      &answer, true)) {
            return {};
        }
        JsonArrayReader r(answer);
        if (!r.enter() || !r.enter()) {
            return {};
        }
        for (int i = 0; i < 4; ++i) {
            m_prefetched[i] = storeList(r);
        }
        m_traitsKnown = m_writesExpected;
        list = m_prefetched[t];
        m_prefetched[t] = -1;
        m_opsSinceRead = false;
    } else {
        m_tab->flushDocuments(this);
        if (!runQueued(t, &list)) {
            return {};
        }
        m_prefetched.fill(-1);
        m_opsSinceRead = false;
    }
    QList<ElementPtr> elements;
    if (list < 0) {
        return elements;
    }
    const qsizetype count = m_lists[list].size();
    elements.reserve(count);
    auto self = shared_from_this();
    for (qsizetype i = 0; i < count; ++i) {
        elements.append(std::make_shared<ChromiumElement>(self, list, int(i), tag));
    }
    return elements;
}

const ChromiumDocument::ElementState* ChromiumDocument::state(int list, int index, bool volatileRead) {
    if (volatileRead && m_clickQueued) {
        // A click runs the page's handlers, which may change any element.
        m_tab->flushDocuments(nullptr);
    }
    if (list < 0 || list >= m_lists.size() || index < 0 || index >= m_lists[list].size()) {
        return nullptr;
    }
    return &m_lists[list][index];
}

void ChromiumDocument::queue(int list, int index, OpCode code, const QString& text, int number) {
    if (m_dead || list < 0 || list >= m_lists.size() || index < 0 || index >= m_lists[list].size()) {
        return;
    }
    if (!m_quietKnown) {
        // Asked once, when the first write or click comes: a capture never needs it.
        m_quietKnown = true;
        m_quiet = noPageListeners();
    }
    ElementState& s = m_lists[list][index];
    const PageOp op{list, index, code, text, number};
    switch (code) {
    case SetValue:
        s.value = text.toUtf8();
        break;
    case SetChecked:
        s.checked = number != 0;
        break;
    case SetSelectedIndex:
        s.selectedIndex = number;
        break;
    case Click:
        if (m_quiet && s.predictable) {
            predictClick(list, index);
        } else {
            m_clickQueued = true;
        }
        break;
    }
    if (m_quiet && !m_clickQueued) {
        // Nothing can watch the order of these, while a browser lays out the whole page for a
        // click that follows a change of a text or a selection: effect-free clicks go first,
        // check box and radio button operations keep their order, and text and selection writes
        // go last.
        if (code == Click && s.type != "checkbox" && s.type != "radio") {
            m_heldClicks.append(op);
        } else if (code == SetValue || code == SetSelectedIndex) {
            m_heldWrites.append(op);
        } else {
            m_ops.append(op);
        }
    } else {
        // Without page listeners a write's events run nothing, and a predictable click's effect is
        // in the snapshot already; anything else may change what the lists hold.
        joinHeldOps();
        m_ops.append(op);
        m_opsSinceRead = true;
    }
    const qsizetype queued = m_ops.size() + m_heldClicks.size() + m_heldWrites.size();
    if (queued >= (m_quiet && !m_clickQueued ? kQuietChunk : kChunk)) {
        sendChunk();
    }
}

void ChromiumDocument::predictClick(int list, int index) {
    ElementState& s = m_lists[list][index];
    if (s.type == "checkbox") {
        s.checked = !s.checked;
    } else if (s.type == "radio" && !s.checked) {
        s.checked = true;
        // The other buttons of its group: the same name in the same form, all in the input list
        // that holds this one.
        if (s.name.isEmpty()) {
            return;
        }
        for (qsizetype i = 0; i < m_lists[list].size(); ++i) {
            ElementState& e = m_lists[list][i];
            if (i != index && e.type == "radio" && e.name == s.name && e.form == s.form) {
                e.checked = false;
            }
        }
    }
}

void ChromiumDocument::orderFrames(QList<QString>* children) {
    // The frame tree lists frames in the order they were created; the page's order is the order of
    // their frame elements, found through each frame's owner element.
    QList<int> owners;
    for (const QString& child : std::as_const(*children)) {
        owners.append(
            m_connection->post(QStringLiteral("DOM.getFrameOwner"), {{QStringLiteral("frameId"), child}}, m_sessionId));
    }
    QList<int> resolved;
    for (int id : owners) {
        const auto reply = m_connection->wait(id);
        resolved.append(m_connection->post(
            QStringLiteral("DOM.resolveNode"),
            {{QStringLiteral("backendNodeId"), reply.result.value(QStringLiteral("backendNodeId")).toInt()},
             {QStringLiteral("executionContextId"), m_contextId},
             {QStringLiteral("objectGroup"), kWorldName}},
            m_sessionId));
    }
    QJsonArray arguments;
    for (int id : resolved) {
        const auto reply = m_connection->wait(id);
        const QString object =
            reply.result.value(QStringLiteral("object")).toObject().value(QStringLiteral("objectId")).toString();
        arguments.append(object.isEmpty() ? QJsonObject{{QStringLiteral("value"), QJsonValue::Null}}
                                          : QJsonObject{{QStringLiteral("objectId"), object}});
    }
    const auto positions = m_connection->call(
        QStringLiteral("Runtime.callFunctionOn"),
        {{QStringLiteral("functionDeclaration"),
          QStringLiteral("function(...owners) { const all = Array.from(document.querySelectorAll('iframe, frame')); "
                         "return owners.map((o) => o ? all.indexOf(o) : -1); }")},
         {QStringLiteral("executionContextId"), m_contextId},
         {QStringLiteral("arguments"), arguments},
         {QStringLiteral("returnByValue"), true}},
        m_sessionId);
    m_connection->forget(m_connection->post(QStringLiteral("Runtime.releaseObjectGroup"),
                                            {{QStringLiteral("objectGroup"), kWorldName}}, m_sessionId));
    const QJsonArray order =
        positions.result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toArray();
    if (order.size() != children->size()) {
        return;
    }
    QList<std::pair<int, QString>> keyed;
    for (qsizetype i = 0; i < children->size(); ++i) {
        const int position = order.at(i).toInt(-1);
        keyed.append({position < 0 ? INT_MAX : position, children->at(i)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (qsizetype i = 0; i < keyed.size(); ++i) {
        (*children)[i] = keyed[i].second;
    }
}

int ChromiumDocument::frameCount() {
    if (!m_framesKnown) {
        m_framesKnown = true;
        const ChromiumTab::Frame* frame = m_tab->frame(m_frameId);
        if (frame && ensureWorld()) {
            m_frames = frame->children;
            if (m_frames.size() > 1) {
                orderFrames(&m_frames);
            }
        }
        // The worlds of all frames are asked for at once.
        for (const QString& child : std::as_const(m_frames)) {
            const ChromiumTab::Frame* childFrame = m_tab->frame(child);
            m_frameWorlds.append(
                m_connection->post(QStringLiteral("Page.createIsolatedWorld"),
                                   {{QStringLiteral("frameId"), child}, {QStringLiteral("worldName"), kWorldName}},
                                   childFrame ? childFrame->sessionId : m_sessionId));
            m_frameDocuments.append(std::weak_ptr<ChromiumDocument>());
        }
    }
    return int(m_frames.size());
}

DocumentPtr ChromiumDocument::frameDocument(int index) {
    if (index < 0 || index >= frameCount()) {
        return nullptr;
    }
    if (auto known = m_frameDocuments[index].lock()) {
        return known;
    }
    const ChromiumTab::Frame* frame = m_tab->frame(m_frames[index]);
    if (!frame) {
        return nullptr;
    }
    auto document = std::make_shared<ChromiumDocument>(m_tab, m_frames[index], frame->sessionId, m_frameWorlds[index]);
    m_frameWorlds[index] = 0;
    m_tab->registerDocument(document);
    m_frameDocuments[index] = document;
    return document->isUsable() ? document : nullptr;
}
