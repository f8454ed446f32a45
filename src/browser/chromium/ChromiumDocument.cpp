#include "ChromiumDocument.h"

#include "ChromiumElement.h"
#include "ChromiumTab.h"
#include "DevToolsConnection.h"
#include "JsonArrayReader.h"
#include "PageScript.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <climits>

namespace {

const QString kWorldName = QString::fromLatin1(kPageWorldName);

// A page that keeps changing what the fill reads on its own (a clock, a timer) would send the run
// back again and again: after this many departures the run waits for each write and click instead.
constexpr int kMaxDepartures = 24;

// Steps of the run's record that are not elements' items.
constexpr int kCountStep = -1;      // detail of a collection's size; what = -(tag + 1)
constexpr int kOperationStep = 100; // detail = this + the operation's code
constexpr int kOptionStep = 1000;   // detail = this + the option's index

// One element's description; false when it is not one.
bool readState(JsonArrayReader& r, ChromiumDocument::ElementState* s) {
    int checked = 0;
    int disabled = 0;
    if (!r.enter() || !r.readString(&s->id) || !r.readString(&s->name) || !r.readString(&s->type) ||
        !r.readString(&s->value) || !r.readInt(&checked) || !r.readInt(&disabled) || !r.readInt(&s->length) ||
        !r.readInt(&s->selectedIndex) || !r.enter()) {
        return false;
    }
    s->checked = checked != 0;
    s->disabled = disabled != 0;
    s->optionTexts.clear();
    while (!r.atArrayEnd()) {
        QByteArray text;
        if (!r.readString(&text)) {
            return false;
        }
        s->optionTexts.append(text);
    }
    return r.leave() && r.readInt(&s->form) && r.leave();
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

// Written by hand: a fill sends thousands of these.
void appendJsonString(QString& out, const QString& value) {
    out += QLatin1Char('"');
    const QChar* text = value.constData();
    qsizetype run = 0; // the start of the characters that go as they are
    for (qsizetype i = 0; i < value.size(); ++i) {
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
    out.append(text + run, value.size() - run);
    out += QLatin1Char('"');
}

void appendNumbers(QString& out, std::initializer_list<int> numbers) {
    for (int n : numbers) {
        out += QString::number(n);
        out += QLatin1Char(',');
    }
}

} // namespace

ChromiumDocument::ChromiumDocument(std::shared_ptr<ChromiumTab> tab, QString frameId, QString sessionId,
                                   int pendingWorld)
    : m_tab(std::move(tab)), m_connection(m_tab->connection()), m_frameId(std::move(frameId)),
      m_sessionId(std::move(sessionId)), m_pendingWorld(pendingWorld) {
    static int readers = 0;
    m_reader = ++readers;
}

ChromiumDocument::~ChromiumDocument() {
    // Queued writes are still carried out; nobody waits for them.
    if (!m_ops.isEmpty() && !m_dead && m_helperInstalled && !m_departed) {
        QString ops = QStringLiteral("[");
        for (const PageOp& op : std::as_const(m_ops)) {
            if (ops.size() > 1) {
                ops += QLatin1Char(',');
            }
            ops += QStringLiteral("[%1,%2,").arg(op.handle).arg(int(op.code));
            if (op.code == SetValue) {
                appendJsonString(ops, op.text);
            } else {
                ops += QString::number(op.number);
            }
            ops += QStringLiteral(",0]");
        }
        ops += QLatin1Char(']');
        m_connection->forget(m_connection->post(
            QStringLiteral("Runtime.evaluate"),
            {{QStringLiteral("expression"),
              QStringLiteral("__bramblequill.run(%1, %2, true), __bramblequill.drop(%1)").arg(m_reader).arg(ops)},
             {QStringLiteral("contextId"), m_contextId}},
            m_sessionId));
    } else if (m_helperInstalled && !m_dead) {
        m_connection->forget(
            m_connection->post(QStringLiteral("Runtime.evaluate"),
                               {{QStringLiteral("expression"), QStringLiteral("__bramblequill.drop(%1)").arg(m_reader)},
                                {QStringLiteral("contextId"), m_contextId}},
                               m_sessionId));
    }
    if (m_pendingWorld) {
        m_connection->forget(m_pendingWorld);
    }
    // The worlds asked for frames that were never opened.
    for (int world : std::as_const(m_frameWorlds)) {
        if (world) {
            m_connection->forget(world);
        }
    }
}

bool ChromiumDocument::ensureWorld() {
    if (m_contextId || m_dead) {
        return !m_dead;
    }
    const int id =
        m_pendingWorld
            ? m_pendingWorld
            : m_connection->post(QStringLiteral("Page.createIsolatedWorld"),
                                 {{QStringLiteral("frameId"), m_frameId}, {QStringLiteral("worldName"), kWorldName}},
                                 m_sessionId);
    m_pendingWorld = 0;
    const auto reply = m_tab->await(id);
    m_contextId = reply.result.value(QStringLiteral("executionContextId")).toInt();
    m_dead = !reply.ok || m_contextId == 0;
    return !m_dead;
}

bool ChromiumDocument::ownsSessionWorld() {
    // A command without a context runs in the page's world of its session's main frame: the top
    // document, or a frame of another site with a session of its own.
    if (m_frameId == m_tab->targetId()) {
        return true;
    }
    const ChromiumTab::Frame* frame = m_tab->frame(m_frameId);
    const ChromiumTab::Frame* parent = frame ? m_tab->frame(frame->parentId) : nullptr;
    return frame && parent && frame->sessionId == m_sessionId && parent->sessionId != m_sessionId;
}

bool ChromiumDocument::isUsable() {
    return ensureWorld();
}

QString ChromiumDocument::failure() {
    return m_failure.isEmpty() ? m_tab->failure() : m_failure;
}

bool ChromiumDocument::evaluate(const QString& expression, QByteArray* answer, bool awaitPromise) {
    if (!ensureWorld()) {
        return false;
    }
    // The answer comes back as one JSON text: the browser hands a string over far faster than the
    // same data as a tree of protocol values.
    QString source = awaitPromise
                         ? QStringLiteral("(async () => JSON.stringify([await ") + expression + QStringLiteral("]))()")
                         : QStringLiteral("JSON.stringify([") + expression + QStringLiteral("])");
    if (!m_helperInstalled) {
        source = QStringLiteral("(") + QString::fromUtf8(kPageHelperScript) + QStringLiteral("), ") + source;
    }
    QJsonObject params{{QStringLiteral("expression"), source},
                       {QStringLiteral("contextId"), m_contextId},
                       {QStringLiteral("returnByValue"), true}};
    if (awaitPromise) {
        params.insert(QStringLiteral("awaitPromise"), true);
    }
    const auto reply = m_tab->await(m_connection->post(QStringLiteral("Runtime.evaluate"), params, m_sessionId));
    if (!reply.ok) {
        // The frame's document has gone (navigated away, frame removed), or the whole tab has.
        m_dead = true;
        return false;
    }
    if (!answerText(reply, answer)) {
        return false;
    }
    m_helperInstalled = true;
    return true;
}

bool ChromiumDocument::applyRead(JsonArrayReader& r) {
    // [[handles of each tag], [[handle, description], ...]]
    if (!r.enter() || !r.enter()) {
        return false;
    }
    for (QList<int>& collection : m_collections) {
        collection.clear();
        if (!r.enter()) {
            return false;
        }
        while (!r.atArrayEnd()) {
            int handle = -1;
            if (!r.readInt(&handle)) {
                return false;
            }
            collection.append(handle);
        }
        r.leave();
    }
    if (!r.leave()) {
        return false;
    }
    // What was predicted is replaced by what the page shows: the elements not described are as
    // the helper last described them.
    for (Known& known : m_elements) {
        known.now = known.page;
    }
    if (!r.enter()) {
        return false;
    }
    while (!r.atArrayEnd()) {
        int handle = -1;
        ElementState state;
        if (!r.enter() || !r.readInt(&handle) || !readState(r, &state) || !r.leave()) {
            return false;
        }
        Known& known = m_elements[handle];
        known.page = state;
        known.now = std::move(state);
    }
    m_opsSinceRead = false;
    return r.leave() && r.leave();
}

bool ChromiumDocument::ensureModel() {
    if (m_modelKnown || m_dead) {
        return m_modelKnown;
    }
    m_tab->flushDocuments(this);
    QByteArray answer;
    if (!evaluate(QStringLiteral("__bramblequill.read(%1)").arg(m_reader), &answer)) {
        return false;
    }
    JsonArrayReader r(answer);
    m_modelKnown = r.enter() && applyRead(r);
    return m_modelKnown;
}

bool ChromiumDocument::replayed(int what, int detail, Step* step) {
    if (!m_inRun || m_replayAt >= m_replayEnd) {
        return false;
    }
    const Step& recorded = m_record.at(m_replayAt);
    if (recorded.what != what || recorded.detail != detail) {
        // The run does something else than the first time: from here on the page decides.
        m_record.resize(m_replayAt);
        m_replayEnd = m_replayAt;
        m_carriedOut = std::min(m_carriedOut, m_replayAt);
        return false;
    }
    *step = recorded;
    ++m_replayAt;
    return true;
}

void ChromiumDocument::record(int what, int detail, const QByteArray& text, int number) {
    if (m_inRun) {
        m_record.append(Step{what, detail, text, number});
    }
}

void ChromiumDocument::noteRead(int handle, Item item) {
    if (!m_inRun || !m_checking) {
        return;
    }
    auto it = m_readItems.find(handle);
    if (it == m_readItems.end()) {
        m_readItems.insert(handle, 1 << item);
        m_readOrder.append(handle);
    } else {
        *it |= 1 << item;
    }
}

void ChromiumDocument::noteCollection(int tag, int index, int handle) {
    if (!m_inRun || !m_checking) {
        return;
    }
    if (index < 0) {
        if (m_countNoted[tag] == handle) {
            return; // the loop asks for the size at every element
        }
        m_countNoted[tag] = handle;
        appendNumbers(m_collectionChecks, {0, tag, handle});
    } else if (handle >= 0) {
        appendNumbers(m_collectionChecks, {1, tag, index, handle});
    }
}

bool ChromiumDocument::differs(const ElementState& a, const ElementState& b, Item item) const {
    switch (item) {
    case Id:
        return a.id != b.id;
    case Name:
        return a.name != b.name;
    case Type:
        return a.type != b.type;
    case Value:
        return a.value != b.value;
    case Checked:
        return a.checked != b.checked;
    case Disabled:
        return a.disabled != b.disabled;
    case Length:
        return a.length != b.length;
    case SelectedIndex:
        return a.selectedIndex != b.selectedIndex;
    case Options:
        return a.optionTexts != b.optionTexts;
    default:
        return false;
    }
}

QString ChromiumDocument::itemValueJson(const ElementState& s, Item item) const {
    QString out;
    const auto text = [&out](const QByteArray& bytes) { appendJsonString(out, QString::fromUtf8(bytes)); };
    switch (item) {
    case Id:
        text(s.id);
        break;
    case Name:
        text(s.name);
        break;
    case Type:
        text(s.type);
        break;
    case Value:
        text(s.value);
        break;
    case Checked:
        out = QString::number(s.checked ? 1 : 0);
        break;
    case Disabled:
        out = QString::number(s.disabled ? 1 : 0);
        break;
    case Length:
        out = QString::number(s.length);
        break;
    case SelectedIndex:
        out = QString::number(s.selectedIndex);
        break;
    default:
        out = QStringLiteral("[");
        for (const QByteArray& option : s.optionTexts) {
            if (out.size() > 1) {
                out += QLatin1Char(',');
            }
            text(option);
        }
        out += QLatin1Char(']');
        break;
    }
    return out;
}

QString ChromiumDocument::takeChecks() {
    // What the page must still show: the collections as read, then each element's items as read,
    // against the helper's belief where nothing was predicted and against the prediction where
    // something was.
    QString checks = std::move(m_collectionChecks);
    m_collectionChecks = QString();
    for (int handle : std::as_const(m_readOrder)) {
        const auto known = m_elements.constFind(handle);
        if (known == m_elements.cend()) {
            continue;
        }
        const int mask = m_readItems.value(handle);
        int asBelieved = 0;
        for (int item = 0; item < ItemCount; ++item) {
            if (!(mask & (1 << item))) {
                continue;
            }
            if (differs(known->now, known->page, Item(item))) {
                appendNumbers(checks, {3, handle, item});
                checks += itemValueJson(known->now, Item(item));
                checks += QLatin1Char(',');
            } else {
                asBelieved |= 1 << item;
            }
        }
        if (asBelieved) {
            appendNumbers(checks, {2, handle, asBelieved});
        }
    }
    m_readItems.clear();
    m_readOrder.clear();
    m_countNoted.fill(-1);
    if (checks.isEmpty()) {
        return {};
    }
    checks.chop(1);
    return QLatin1Char('[') + checks + QLatin1Char(']');
}

const ChromiumDocument::ElementState* ChromiumDocument::stateFor(int handle) {
    if ((!m_inRun || !m_checking) && m_opsSinceRead && !m_ops.isEmpty()) {
        // Not working ahead: the page's handlers may have changed anything the queue touched.
        send();
    }
    if (!ensureModel()) {
        return nullptr;
    }
    const auto known = m_elements.constFind(handle);
    return known == m_elements.cend() ? nullptr : &known->now;
}

QByteArray ChromiumDocument::readText(int handle, Item item) {
    Step step;
    if (m_departed) {
        return {};
    }
    if (replayed(handle, item, &step)) {
        return step.text;
    }
    const ElementState* s = stateFor(handle);
    QByteArray value;
    if (s) {
        value = item == Id ? s->id : item == Name ? s->name : item == Type ? s->type : s->value;
    }
    noteRead(handle, item);
    record(handle, item, value, 0);
    return value;
}

int ChromiumDocument::readNumber(int handle, Item item) {
    Step step;
    if (m_departed) {
        return 0;
    }
    if (replayed(handle, item, &step)) {
        return step.number;
    }
    const ElementState* s = stateFor(handle);
    int value = item == SelectedIndex ? -1 : 0;
    if (s) {
        value = item == Checked         ? int(s->checked)
                : item == Disabled      ? int(s->disabled)
                : item == Length        ? s->length
                : item == SelectedIndex ? s->selectedIndex
                                        : 0;
    }
    noteRead(handle, item);
    record(handle, item, {}, value);
    return value;
}

bool ChromiumDocument::readOption(int handle, int index, QByteArray* text) {
    Step step;
    if (m_departed) {
        return false;
    }
    if (replayed(handle, kOptionStep + index, &step)) {
        *text = step.text;
        return step.number != 0;
    }
    const ElementState* s = stateFor(handle);
    const bool found = s && index >= 0 && index < s->optionTexts.size();
    *text = found ? s->optionTexts.at(index) : QByteArray();
    noteRead(handle, Options);
    record(handle, kOptionStep + index, *text, found ? 1 : 0);
    return found;
}

int ChromiumDocument::count(ElementTag tag) {
    const int t = int(tag);
    Step step;
    if (m_departed) {
        return 0; // the run is over: let it end quickly
    }
    if (replayed(-(t + 1), kCountStep, &step)) {
        return step.number;
    }
    if ((!m_inRun || !m_checking) && m_opsSinceRead && !m_ops.isEmpty()) {
        send();
    }
    const int n = ensureModel() ? int(m_collections[t].size()) : 0;
    noteCollection(t, -1, n);
    record(-(t + 1), kCountStep, {}, n);
    return n;
}

ElementPtr ChromiumDocument::element(ElementTag tag, int index) {
    const int t = int(tag);
    Step step;
    if (m_departed) {
        return nullptr;
    }
    int handle = -1;
    if (replayed(-(t + 1), index, &step)) {
        handle = step.number;
    } else {
        if ((!m_inRun || !m_checking) && m_opsSinceRead && !m_ops.isEmpty()) {
            send();
        }
        handle = ensureModel() ? m_collections[t].value(index, -1) : -1;
        noteCollection(t, index, handle);
        record(-(t + 1), index, {}, handle);
    }
    if (handle < 0) {
        return nullptr;
    }
    return std::make_shared<ChromiumElement>(shared_from_this(), handle);
}

QList<ElementPtr> ChromiumDocument::elements(ElementTag tag) {
    QList<ElementPtr> all;
    const int n = count(tag);
    all.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (ElementPtr e = element(tag, i)) {
            all.append(std::move(e));
        }
    }
    return all;
}

void ChromiumDocument::predict(int handle, OpCode code, const QString& text, int number) {
    const auto known = m_elements.find(handle);
    if (known == m_elements.end()) {
        return;
    }
    ElementState& s = known->now;
    const auto checkInGroup = [&]() {
        s.checked = true;
        if (s.name.isEmpty()) {
            return; // a radio button without a name is a group of its own
        }
        const QByteArray name = s.name;
        const int form = s.form;
        for (int other : std::as_const(m_collections[int(ElementTag::Input)])) {
            auto e = m_elements.find(other);
            if (other != handle && e != m_elements.end() && e->now.type == "radio" && e->now.name == name &&
                e->now.form == form) {
                e->now.checked = false;
            }
        }
    };
    switch (code) {
    case SetValue:
        s.value = text.toUtf8();
        break;
    case SetChecked:
        if (number != 0 && s.type == "radio") {
            checkInGroup();
        } else {
            s.checked = number != 0;
        }
        break;
    case SetSelectedIndex:
        s.selectedIndex = number >= 0 && number < s.length ? number : -1;
        break;
    case Click:
        if (s.disabled) {
            break;
        }
        if (s.type == "checkbox") {
            s.checked = !s.checked;
        } else if (s.type == "radio") {
            checkInGroup();
        }
        break;
    case CheckOnly:
        break;
    }
}

void ChromiumDocument::queue(int handle, OpCode code, const QString& text, int number) {
    Step step;
    if (m_departed || m_dead) {
        return;
    }
    if (replayed(handle, kOperationStep + int(code), &step)) {
        return; // carried out in the run before
    }
    if (!ensureModel()) {
        return;
    }
    m_ops.append(PageOp{handle, code, text, number, m_inRun && m_checking ? takeChecks() : QString(), m_record.size()});
    record(handle, kOperationStep + int(code), {}, 0);
    predict(handle, code, text, number);
    m_opsSinceRead = true;
}

bool ChromiumDocument::send() {
    const bool checking = m_inRun && m_checking;
    if (checking) {
        QString trailing = takeChecks();
        if (!trailing.isEmpty()) {
            m_ops.append(PageOp{-1, CheckOnly, {}, 0, trailing, m_record.size()});
        }
    }
    if (m_ops.isEmpty() || m_dead) {
        m_ops.clear();
        return !m_dead;
    }
    QString ops = QStringLiteral("[");
    ops.reserve(m_ops.size() * 24);
    for (const PageOp& op : std::as_const(m_ops)) {
        if (ops.size() > 1) {
            ops += QLatin1Char(',');
        }
        ops += QLatin1Char('[');
        appendNumbers(ops, {op.handle, int(op.code)});
        if (op.code == SetValue) {
            appendJsonString(ops, op.text);
        } else {
            ops += QString::number(op.number);
        }
        ops += QLatin1Char(',');
        ops += op.checks.isEmpty() ? QStringLiteral("0") : op.checks;
        ops += QLatin1Char(']');
    }
    ops += QLatin1Char(']');
    const QList<PageOp> sent = std::exchange(m_ops, QList<PageOp>());
    QByteArray answer;
    if (checking && m_helperInstalled && ownsSessionWorld() && ensureWorld()) {
        // Staged in the program's world and started by the page's own world, which sees the page's
        // listeners; where it answers not, finish() does. The three go at once.
        m_connection->forget(m_connection->post(
            QStringLiteral("Runtime.evaluate"),
            {{QStringLiteral("expression"), QStringLiteral("__bramblequill.stage(%1, %2)").arg(m_reader).arg(ops)},
             {QStringLiteral("contextId"), m_contextId}},
            m_sessionId));
        const int quiet = m_connection->post(QStringLiteral("Runtime.evaluate"),
                                             {{QStringLiteral("expression"), QString::fromLatin1(kPageQuietScript)},
                                              {QStringLiteral("includeCommandLineAPI"), true},
                                              {QStringLiteral("silent"), true},
                                              {QStringLiteral("awaitPromise"), true},
                                              {QStringLiteral("returnByValue"), true}},
                                             m_sessionId);
        const int finish =
            m_connection->post(QStringLiteral("Runtime.evaluate"),
                               {{QStringLiteral("expression"),
                                 QStringLiteral("(async () => JSON.stringify([await __bramblequill.finish()]))()")},
                                {QStringLiteral("contextId"), m_contextId},
                                {QStringLiteral("awaitPromise"), true},
                                {QStringLiteral("returnByValue"), true}},
                               m_sessionId);
        if (answerText(m_tab->await(quiet), &answer)) {
            m_connection->forget(finish);
        } else {
            const auto reply = m_tab->await(finish);
            if (!reply.ok) {
                m_dead = true;
                return false;
            }
            if (!answerText(reply, &answer)) {
                return false;
            }
        }
    } else if (!evaluate(QStringLiteral("__bramblequill.run(%1, %2, %3)")
                             .arg(QString::number(m_reader), ops,
                                  checking ? QStringLiteral("true") : QStringLiteral("false")),
                         &answer, true)) {
        return false;
    }
    // [[stopped at, read]]
    JsonArrayReader r(answer);
    int stoppedAt = -1;
    if (!r.enter() || !r.enter() || !r.readInt(&stoppedAt)) {
        return false;
    }
    if (stoppedAt < 0) {
        if (!checking && !applyRead(r)) {
            return false;
        }
        if (checking) {
            m_carriedOut = m_record.size();
        }
        return true;
    }
    // The page went another way before operation stoppedAt: what came before it stands, what it
    // has now is read, and the run is sent back to replay up to there.
    if (!applyRead(r)) {
        m_dead = true;
        return false;
    }
    m_replayEnd = stoppedAt > 0 ? sent.at(stoppedAt - 1).step + 1 : m_carriedOut;
    m_departed = true;
    m_readItems.clear();
    m_readOrder.clear();
    m_collectionChecks.clear();
    m_countNoted.fill(-1);
    if (++m_departures > kMaxDepartures) {
        m_checking = false;
    }
    return true;
}

void ChromiumDocument::flush() {
    if (m_departed || m_dead || (m_inRun && m_replayAt < m_replayEnd)) {
        return;
    }
    if (m_ops.isEmpty() && (!m_inRun || !m_checking || (m_readOrder.isEmpty() && m_collectionChecks.isEmpty()))) {
        return;
    }
    send();
}

void ChromiumDocument::beginRun() {
    if (!m_ops.isEmpty()) {
        send();
    }
    m_inRun = true;
    m_departed = false;
    m_departures = 0;
    m_checking = true;
    m_record.clear();
    m_replayEnd = m_replayAt = m_carriedOut = 0;
    m_readItems.clear();
    m_readOrder.clear();
    m_collectionChecks.clear();
    m_countNoted.fill(-1);
}

bool ChromiumDocument::endRun() {
    if (!m_departed) {
        flush();
    }
    if (m_departed && !m_dead && failure().isEmpty()) {
        m_departed = false;
        m_record.resize(m_replayEnd);
        m_replayAt = 0;
        m_carriedOut = m_replayEnd;
        return false;
    }
    m_inRun = false;
    m_departed = false;
    m_record.clear();
    m_replayEnd = m_replayAt = 0;
    return true;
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
        const auto reply = m_tab->await(id);
        resolved.append(m_connection->post(
            QStringLiteral("DOM.resolveNode"),
            {{QStringLiteral("backendNodeId"), reply.result.value(QStringLiteral("backendNodeId")).toInt()},
             {QStringLiteral("executionContextId"), m_contextId},
             {QStringLiteral("objectGroup"), kWorldName}},
            m_sessionId));
    }
    QJsonArray arguments;
    for (int id : resolved) {
        const auto reply = m_tab->await(id);
        const QString object =
            reply.result.value(QStringLiteral("object")).toObject().value(QStringLiteral("objectId")).toString();
        arguments.append(object.isEmpty() ? QJsonObject{{QStringLiteral("value"), QJsonValue::Null}}
                                          : QJsonObject{{QStringLiteral("objectId"), object}});
    }
    const auto positions = m_tab->await(m_connection->post(
        QStringLiteral("Runtime.callFunctionOn"),
        {{QStringLiteral("functionDeclaration"),
          QStringLiteral("function(...owners) { const all = Array.from(document.querySelectorAll('iframe, frame')); "
                         "return owners.map((o) => o ? all.indexOf(o) : -1); }")},
         {QStringLiteral("executionContextId"), m_contextId},
         {QStringLiteral("arguments"), arguments},
         {QStringLiteral("returnByValue"), true}},
        m_sessionId));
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
        if (m_frameWorlds[index]) {
            m_connection->forget(m_frameWorlds[index]);
            m_frameWorlds[index] = 0;
        }
        return nullptr;
    }
    auto document = std::make_shared<ChromiumDocument>(m_tab, m_frames[index], frame->sessionId, m_frameWorlds[index]);
    m_frameWorlds[index] = 0;
    m_tab->registerDocument(document);
    m_frameDocuments[index] = document;
    return document->isUsable() ? document : nullptr;
}
