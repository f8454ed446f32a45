#include "CheckedPageDocument.h"

#include "CheckedPageElement.h"
#include "JsonArrayReader.h"
#include "PageScript.h"

#include <QRandomGenerator>
#include <algorithm>
#include <charconv>
#include <utility>

namespace {

// A page that keeps changing what the fill reads on its own (a clock, a timer) would send the run
// back again and again: after this many departures the run waits for each write and click instead.
constexpr int kMaxDepartures = 24;

// The helper numbers the elements it meets from 0; a handle beyond this is no answer of the helper's.
constexpr int kMaxHandles = 1 << 24;

// Steps of the run's record that are not elements' items.
constexpr int kCountStep = -1;      // detail of a collection's size; what = -(tag + 1)
constexpr int kOperationStep = 100; // detail = this + the operation's code
constexpr int kOptionStep = 1000;   // detail = this + the option's index

// One element's description; false when it is not one.
// [id, name, type, value, checked, disabled, length, selectedIndex, [option texts], form]; the
// helper leaves out the items at the end that hold what *s starts with.
bool readState(JsonArrayReader& r, CheckedPageDocument::ElementState* s) {
    if (!r.enter() || !r.readString(&s->id) || !r.readString(&s->name) || !r.readString(&s->type)) {
        return false;
    }
    if (r.atArrayEnd()) {
        return r.leave();
    }
    int checked = 0;
    int disabled = 0;
    if (!r.readString(&s->value)) {
        return false;
    }
    for (int* item : {&checked, &disabled, &s->length, &s->selectedIndex}) {
        if (r.atArrayEnd()) {
            break;
        }
        if (!r.readInt(item)) {
            return false;
        }
    }
    s->checked = checked != 0;
    s->disabled = disabled != 0;
    if (r.atArrayEnd()) {
        return r.leave();
    }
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
    return r.leave() && (r.atArrayEnd() || r.readInt(&s->form)) && r.leave();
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

// The same for text as the page gave it: most of it is plain ASCII, which goes as it is.
void appendJsonUtf8(QString& out, const QByteArray& value) {
    for (const char c : value) {
        if (uchar(c) >= 0x80 || c == '"' || c == '\\' || uchar(c) < 0x20) {
            appendJsonString(out, QString::fromUtf8(value));
            return;
        }
    }
    out += QLatin1Char('"');
    out += QLatin1StringView(value);
    out += QLatin1Char('"');
}

// Without a string of its own for each number: a fill's checks hold tens of thousands.
void appendNumber(QString& out, int n) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(QLatin1StringView(digits, end - digits));
}

void appendNumbers(QString& out, std::initializer_list<int> numbers) {
    for (int n : numbers) {
        appendNumber(out, n);
        out += QLatin1Char(',');
    }
}

} // namespace

QByteArray PageText(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (uchar(c) >= 0x80) {
            return QString::fromUtf8(bytes).toUtf8();
        }
    }
    return bytes;
}

CheckedPageDocument::CheckedPageDocument() {
    // Numbers from a random start, so that two programs on one page (the desktop program and the
    // tool) do not share one.
    static int readers = int(QRandomGenerator::global()->bounded(1 << 30));
    m_reader = ++readers;
}

QString CheckedPageDocument::farewellScript() const {
    if (m_dead || !m_helperInstalled) {
        return {};
    }
    if (m_ops.isEmpty() || m_departed) {
        return {}; // the helper lets go of the reader's beliefs by itself
    }
    // Queued writes are still carried out; nobody waits for them.
    return QStringLiteral("__bramblequill.run(%1, %2, true), __bramblequill.drop(%1)")
        .arg(m_reader)
        .arg(opsArgument(m_ops, false));
}

QString CheckedPageDocument::opsArgument(const QList<PageOp>& list, bool withChecks) {
    // The operations go as the text of a JSON string for the page to parse: a large array written
    // out in a script took Firefox some 6 ms to compile for a fill of 1,000 fields, JSON.parse() a
    // tenth of that (Chromium takes about as long either way).
    QString argument = QStringLiteral("JSON.parse(");
    const QString ops = opsJson(list, withChecks);
    argument.reserve(ops.size() + ops.size() / 8 + 16);
    appendJsonString(argument, ops);
    return argument + QLatin1Char(')');
}

QString CheckedPageDocument::opsJson(const QList<PageOp>& list, bool withChecks) {
    QString ops = QStringLiteral("[");
    ops.reserve(list.size() * 24);
    for (const PageOp& op : list) {
        if (ops.size() > 1) {
            ops += QLatin1Char(',');
        }
        ops += QLatin1Char('[');
        appendNumbers(ops, {op.handle, int(op.code)});
        if (op.code == SetValue) {
            appendJsonUtf8(ops, op.text);
        } else {
            appendNumber(ops, op.number);
        }
        ops += QLatin1Char(',');
        ops += !withChecks || op.checks.isEmpty() ? QStringLiteral("0") : op.checks;
        ops += QLatin1Char(']');
    }
    ops += QLatin1Char(']');
    return ops;
}

QString CheckedPageDocument::goneReason() const {
    return m_dead ? QStringLiteral("the page went to another document") : QString();
}

bool CheckedPageDocument::ensureWorld() {
    if (!m_dead && !openWorld()) {
        m_dead = true;
    }
    return !m_dead;
}

QString CheckedPageDocument::scriptFor(const QString& expression, bool awaitPromise) {
    // The answer comes back as one JSON text: the browser hands a string over far faster than the
    // same data as a tree of protocol values.
    QString source = awaitPromise
                         ? QStringLiteral("(async () => JSON.stringify([await ") + expression + QStringLiteral("]))()")
                         : QStringLiteral("JSON.stringify([") + expression + QStringLiteral("])");
    // The helper goes first, unless the document is known to have it: on its own where the backend
    // can send it ahead, in the same text in every frame so that the browser compiles it once for
    // them all; else along with the script.
    if (!m_helperInstalled && !m_helperSent && !m_helperDoubted && helperInPlace()) {
        m_helperAssumed = true;
    } else if (!m_helperInstalled && !m_helperSent) {
        m_helperSent = sendAhead(PageHelperSource());
        if (!m_helperSent) {
            source = QStringLiteral("(") + PageHelperSource() + QStringLiteral("), ") + source;
        }
    }
    return source;
}

bool CheckedPageDocument::evaluate(const QString& expression, QByteArray* answer, bool awaitPromise) {
    if (!ensureWorld()) {
        return false;
    }
    return answered(runInWorld(scriptFor(expression, awaitPromise), awaitPromise, answer));
}

bool CheckedPageDocument::answered(Outcome outcome) {
    switch (outcome) {
    case Outcome::Gone:
        m_dead = true;
        return false;
    case Outcome::Failed:
        return false;
    case Outcome::Answered:
        break;
    }
    m_helperInstalled = true;
    return true;
}

bool CheckedPageDocument::applyRead(JsonArrayReader& r) {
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
    if (m_elements.isEmpty()) {
        // The first read describes every element: room for them all at once, and for the steps a
        // run takes over them (a few reads and an operation each).
        qsizetype total = 0;
        for (const QList<int>& collection : std::as_const(m_collections)) {
            total += collection.size();
        }
        m_elements.reserve(total);
        m_record.reserve(std::max(m_record.capacity(), total * 8));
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
        if (handle < 0 || handle >= kMaxHandles) {
            return false;
        }
        if (handle >= m_elements.size()) {
            m_elements.resize(handle + 1);
        }
        Known& described = m_elements[handle];
        described.described = true;
        described.page = state;
        described.now = std::move(state);
    }
    m_opsSinceRead = false;
    return r.leave() && r.leave();
}

QString CheckedPageDocument::readExpression(bool late) const {
    // Only the first reads of a document come this way: the page is to tell everything.
    return QStringLiteral("__bramblequill.read(%1, true%2)")
        .arg(m_reader)
        .arg(late ? QStringLiteral(", true") : QString());
}

void CheckedPageDocument::nameFrameAhead(const QString& name) {
    if (!ensureWorld()) {
        return;
    }
    QString expression = QStringLiteral("__bramblequill.frame = ");
    appendJsonString(expression, name);
    // Where the backend cannot send it ahead, the frame goes unnamed and is placed another way.
    sendAhead(scriptFor(expression, false));
}

void CheckedPageDocument::readAhead() {
    if (m_modelKnown || m_readAhead || !ensureWorld()) {
        return;
    }
    flushOtherDocuments();
    const bool late = scriptsAreCheap();
    m_readAhead = startInWorld(scriptFor(readExpression(late), false), false);
    if (late) {
        m_lookAhead = startInWorld(scriptFor(QStringLiteral("__bramblequill.look()"), false), false);
    }
}

bool CheckedPageDocument::ensureModel() {
    if (m_dead) {
        return false;
    }
    if (!m_modelKnown) {
        readAhead();
        QByteArray answer;
        // Read when the document's frame was found, or just now; what changed since, a run's checks see.
        if (!m_readAhead) {
            return false;
        }
        const Outcome outcome = finishInWorld(std::exchange(m_readAhead, 0), &answer);
        if (answered(outcome)) {
            m_modelKnown = takeFirstRead(answer);
        } else if (outcome == Outcome::Failed && m_helperAssumed && !m_helperInstalled) {
            // Sent without the helper, believed in place, which may not have been there after all.
            m_helperDoubted = true;
            readWholeAgain();
        } else {
            return false;
        }
    }
    // A run sends nothing before the look has answered; anyone else gets an answer only once it has.
    if (m_modelKnown && m_lookAhead && !m_inRun) {
        settleLook();
    }
    return m_modelKnown;
}

bool CheckedPageDocument::settleLook() {
    if (!m_lookAhead) {
        return false;
    }
    QByteArray answer;
    if (!answered(finishInWorld(std::exchange(m_lookAhead, 0), &answer))) {
        if (m_dead) {
            return false;
        }
    } else if (answer == "[0]") {
        return false;
    }
    // The page has open shadow trees, which the read passed over (or the look did not answer): the
    // whole page is read again, with them.
    readWholeAgain();
    return true;
}

void CheckedPageDocument::readWholeAgain() {
    flushOtherDocuments();
    QByteArray full;
    m_modelKnown = evaluate(readExpression(false), &full) && takeFirstRead(full);
}

bool CheckedPageDocument::takeFirstRead(const QByteArray& answer) {
    // [read()]
    JsonArrayReader r(answer);
    return r.enter() && applyRead(r);
}

bool CheckedPageDocument::departOnMissedLook() {
    if (!m_lookAhead || !settleLook()) {
        return false;
    }
    // What the run read of the page was not the page: it goes again from the start, on the new read.
    m_ops.clear();
    m_replayEnd = m_carriedOut;
    m_departed = true;
    forgetReads();
    return true;
}

bool CheckedPageDocument::replayed(int what, int detail, Step* step) {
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

void CheckedPageDocument::record(int what, int detail, const QByteArray& text, int number) {
    if (m_inRun) {
        m_record.append(Step{what, detail, text, number});
    }
}

void CheckedPageDocument::noteRead(int handle, Item item) {
    if (!m_inRun || !m_checking) {
        return;
    }
    if (handle < 0) {
        return;
    }
    if (handle >= m_readMasks.size()) {
        m_readMasks.resize(std::max<qsizetype>(handle + 1, m_readMasks.size() * 2));
    }
    int& mask = m_readMasks[handle];
    if (mask == 0) {
        m_readOrder.append(handle);
    }
    mask |= 1 << item;
}

void CheckedPageDocument::forgetReads() {
    for (int handle : std::as_const(m_readOrder)) {
        m_readMasks[handle] = 0;
    }
    // Emptied, not freed: every operation of a run takes and empties them.
    m_readOrder.resize(0);
    m_collectionChecks.resize(0);
    m_countNoted.fill(-1);
}

void CheckedPageDocument::noteCollection(int tag, int index, int handle) {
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

bool CheckedPageDocument::differs(const ElementState& a, const ElementState& b, Item item) const {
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

void CheckedPageDocument::appendItemValueJson(QString& out, const ElementState& s, Item item) {
    switch (item) {
    case Id:
        appendJsonUtf8(out, s.id);
        break;
    case Name:
        appendJsonUtf8(out, s.name);
        break;
    case Type:
        appendJsonUtf8(out, s.type);
        break;
    case Value:
        appendJsonUtf8(out, s.value);
        break;
    case Checked:
        appendNumber(out, s.checked ? 1 : 0);
        break;
    case Disabled:
        appendNumber(out, s.disabled ? 1 : 0);
        break;
    case Length:
        appendNumber(out, s.length);
        break;
    case SelectedIndex:
        appendNumber(out, s.selectedIndex);
        break;
    default:
        out += QLatin1Char('[');
        for (qsizetype i = 0; i < s.optionTexts.size(); ++i) {
            if (i > 0) {
                out += QLatin1Char(',');
            }
            appendJsonUtf8(out, s.optionTexts.at(i));
        }
        out += QLatin1Char(']');
        break;
    }
}

QString CheckedPageDocument::takeChecks() {
    // What the page must still show: the collections as read, then each element's items as read,
    // against the helper's belief where nothing was predicted and against the prediction where
    // something was. The checks that the helper's counts of the page's changes stand for go first:
    // the collections, and the items nothing but a counted change can alter. Both lists are built in
    // buffers the document keeps, since every operation of a run makes its own.
    constexpr int counted = (1 << Id) | (1 << Name) | (1 << Type) | (1 << Length) | (1 << Options);
    QString& checks = m_collectionChecks;
    QString& made = m_madeChecks; // the checks to make whatever the counts say
    made.resize(0);
    for (int handle : std::as_const(m_readOrder)) {
        const Known* known = this->known(handle);
        if (!known) {
            continue;
        }
        const int mask = m_readMasks.at(handle);
        int asBelieved = 0;
        for (int item = 0; item < ItemCount; ++item) {
            if (!(mask & (1 << item))) {
                continue;
            }
            if (differs(known->now, known->page, Item(item))) {
                appendNumbers(made, {3, handle, item});
                appendItemValueJson(made, known->now, Item(item));
                made += QLatin1Char(',');
            } else {
                asBelieved |= 1 << item;
            }
        }
        if (asBelieved & counted) {
            appendNumbers(checks, {2, handle, asBelieved & counted});
        }
        if (asBelieved & ~counted) {
            appendNumbers(made, {2, handle, asBelieved & ~counted});
        }
    }
    QString out;
    if (!checks.isEmpty() || !made.isEmpty()) {
        // Every one of the counted checks is numbers, each followed by a comma.
        out.reserve(checks.size() + made.size() + 16);
        out += QLatin1Char('[');
        appendNumbers(out, {1 + int(checks.count(QLatin1Char(',')))});
        out += checks;
        out += made;
        out.chop(1);
        out += QLatin1Char(']');
    }
    forgetReads();
    return out;
}

const CheckedPageDocument::ElementState* CheckedPageDocument::stateFor(int handle) {
    if ((!m_inRun || !m_checking) && m_opsSinceRead && !m_ops.isEmpty()) {
        // Not working ahead: the page's handlers may have changed anything the queue touched.
        send();
    }
    if (!ensureModel()) {
        return nullptr;
    }
    const Known* element = known(handle);
    return element ? &element->now : nullptr;
}

QByteArray CheckedPageDocument::readText(int handle, Item item) {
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

int CheckedPageDocument::readNumber(int handle, Item item) {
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

bool CheckedPageDocument::readOption(int handle, int index, QByteArray* text) {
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

int CheckedPageDocument::count(ElementTag tag) {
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

ElementPtr CheckedPageDocument::element(ElementTag tag, int index) {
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
    return std::make_shared<CheckedPageElement>(shared_from_this(), handle);
}

QList<ElementPtr> CheckedPageDocument::elements(ElementTag tag) {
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

void CheckedPageDocument::predict(int handle, OpCode code, const QByteArray& text, int number) {
    Known* element = known(handle);
    if (!element) {
        return;
    }
    ElementState& s = element->now;
    const auto checkInGroup = [&]() {
        s.checked = true;
        if (s.name.isEmpty()) {
            return; // a radio button without a name is a group of its own
        }
        const QByteArray name = s.name;
        const int form = s.form;
        for (int other : std::as_const(m_collections[int(ElementTag::Input)])) {
            Known* e = known(other);
            if (other != handle && e && e->now.type == "radio" && e->now.name == name && e->now.form == form) {
                e->now.checked = false;
            }
        }
    };
    switch (code) {
    case SetValue:
        s.value = text;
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

void CheckedPageDocument::queue(int handle, OpCode code, const QByteArray& text, int number) {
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

QString CheckedPageDocument::takeRunScript(const QString& after, const QString& id, bool unlooked) {
    const bool checking = m_inRun && m_checking;
    if (checking) {
        QString trailing = takeChecks();
        if (!trailing.isEmpty()) {
            m_ops.append(PageOp{-1, CheckOnly, {}, 0, trailing, m_record.size()});
        }
    }
    m_sent = std::exchange(m_ops, QList<PageOp>());
    m_sentChecked = checking;
    QString expression = QStringLiteral("__bramblequill.run(%1, %2, %3")
                             .arg(QString::number(m_reader), opsArgument(m_sent, true),
                                  checking ? QStringLiteral("true") : QStringLiteral("false"));
    if (!id.isEmpty() || unlooked) {
        const auto quoted = [](const QString& name) {
            return name.isEmpty() ? QStringLiteral("null") : QLatin1Char('\'') + name + QLatin1Char('\'');
        };
        expression += QStringLiteral(", %1, %2").arg(quoted(after), quoted(id));
    }
    if (unlooked) {
        expression += QStringLiteral(", true");
    }
    return scriptFor(expression + QLatin1Char(')'), true);
}

bool CheckedPageDocument::send() {
    if (m_ops.isEmpty() && !(m_inRun && m_checking)) {
        return !m_dead;
    }
    if (m_inRun && departOnMissedLook()) {
        return !m_dead;
    }
    if (!ensureWorld()) {
        return false;
    }
    const QString script = takeRunScript({}, {});
    if (m_sent.isEmpty() || m_dead) {
        m_sent.clear();
        return !m_dead;
    }
    QByteArray answer;
    return answered(runInWorld(script, true, &answer)) && takeRunAnswer(answer);
}

bool CheckedPageDocument::takeRunAnswer(const QByteArray& answer) {
    const QList<PageOp> sent = std::exchange(m_sent, QList<PageOp>());
    const bool checking = m_sentChecked;
    // [[stopped at, read]]
    JsonArrayReader r(answer);
    int stoppedAt = -1;
    if (!r.enter() || !r.enter() || !r.readInt(&stoppedAt)) {
        return false;
    }
    if (stoppedAt == -1) {
        if (!checking && !applyRead(r)) {
            return false;
        }
        if (checking) {
            m_carriedOut = m_record.size();
        }
        return true;
    }
    // The page went another way before operation stoppedAt (or carried out nothing: at -2 since the
    // run ahead of this one had not been carried out whole, at -3 since the look found shadow trees):
    // what came before it stands, what it has now is read, and the run is sent back to replay up to
    // there.
    if (!applyRead(r)) {
        m_dead = true;
        return false;
    }
    m_replayEnd = stoppedAt > 0 ? sent.at(stoppedAt - 1).step + 1 : m_carriedOut;
    m_departed = true;
    forgetReads();
    if (stoppedAt >= 0 && ++m_departures > kMaxDepartures) {
        m_checking = false;
    }
    return true;
}

bool CheckedPageDocument::endRunAhead(const QString& after, const QString& id) {
    m_holding = false;
    if (!m_inRun || !m_checking || m_departed || m_dead || m_replayAt < m_replayEnd || !ensureWorld()) {
        return false;
    }
    if (m_ops.isEmpty() && m_readOrder.isEmpty() && m_collectionChecks.isEmpty()) {
        return false; // all of it has gone already (a submit's click): endRun() has nothing to wait for
    }
    // The look behind the first read may still be under way in the page, or its answer on the way
    // back: the run goes now, and the page carries it out only where the look found no shadow tree,
    // so that the operations are made ready and sent while the page looks rather than after.
    const QString script = takeRunScript(after, id, m_lookAhead != 0);
    m_runAhead = startInWorld(script, true);
    return true;
}

bool CheckedPageDocument::finishRunAhead() {
    if (m_runAhead) {
        QByteArray answer;
        if (m_lookAhead) {
            // The look was not yet taken when the run went (see endRunAhead()), and the run went by
            // what it found: where that was shadow trees, the run carried out nothing and read the
            // whole page, and goes again from the start on that read.
            answered(finishInWorld(std::exchange(m_lookAhead, 0), &answer));
        }
        if (!answered(finishInWorld(std::exchange(m_runAhead, 0), &answer)) || !takeRunAnswer(answer)) {
            m_sent.clear();
        }
    }
    return endRun();
}

void CheckedPageDocument::clearRun() {
    m_holding = false;
    m_departed = false;
    m_record.clear();
    m_replayEnd = m_replayAt = m_carriedOut = 0;
    forgetReads();
}

void CheckedPageDocument::dropRun() {
    m_ops.clear();
    m_inRun = false;
    clearRun();
    for (Known& known : m_elements) {
        known.now = known.page;
    }
}

int CheckedPageDocument::frameCount() {
    if (!m_framesKnown) {
        m_framesKnown = true;
        startFrames();
        if (m_frames.size() > 1) {
            orderFrames(&m_frames, &m_frameDocuments,
                        [this](const QList<QString>& frames) { return framePlaces(frames); });
        }
    }
    return int(m_frames.size());
}

DocumentPtr CheckedPageDocument::frameDocument(int index) {
    if (index < 0 || index >= frameCount()) {
        return nullptr;
    }
    const auto& document = m_frameDocuments[index];
    return document && document->isUsable() ? document : nullptr;
}

void CheckedPageDocument::flush() {
    if (m_holding || m_departed || m_dead || (m_inRun && m_replayAt < m_replayEnd)) {
        return;
    }
    if (m_ops.isEmpty() && (!m_inRun || !m_checking || (m_readOrder.isEmpty() && m_collectionChecks.isEmpty()))) {
        return;
    }
    send();
}

void CheckedPageDocument::beginRun() {
    if (!m_ops.isEmpty()) {
        send();
    }
    m_inRun = true;
    m_departures = 0;
    m_checking = true;
    clearRun();
}

void CheckedPageDocument::beginRunAhead() {
    beginRun();
    m_holding = true;
}

bool CheckedPageDocument::endRun() {
    m_holding = false;
    if (!m_departed && !departOnMissedLook()) {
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
