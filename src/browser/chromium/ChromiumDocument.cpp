#include "ChromiumDocument.h"

#include "ChromiumElement.h"
#include "ChromiumTab.h"
#include "DevToolsConnection.h"
#include "PageScript.h"

#include <QJsonDocument>
#include <algorithm>
#include <climits>

namespace {

// Operations sent in one script while more are being queued.
constexpr qsizetype kChunk = 400;

const QString kWorldName = QStringLiteral("bramblequill");

ChromiumDocument::ElementState parseState(const QJsonArray& a) {
    ChromiumDocument::ElementState s;
    s.id = a.at(0).toString().toUtf8();
    s.name = a.at(1).toString().toUtf8();
    s.type = a.at(2).toString().toUtf8();
    s.value = a.at(3).toString().toUtf8();
    s.checked = a.at(4).toInt() != 0;
    s.length = a.at(5).toInt();
    s.selectedIndex = a.at(6).toInt(-1);
    for (const QJsonValue& text : a.at(7).toArray()) {
        s.optionTexts.append(text.toString().toUtf8());
    }
    return s;
}

QString json(const QJsonArray& array) {
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace

ChromiumDocument::ChromiumDocument(std::shared_ptr<ChromiumTab> tab, QString frameId, QString sessionId,
                                   int pendingWorld)
    : m_tab(std::move(tab)), m_connection(m_tab->connection()), m_frameId(std::move(frameId)),
      m_sessionId(std::move(sessionId)), m_pendingWorld(pendingWorld) {}

ChromiumDocument::~ChromiumDocument() {
    // Queued writes are still carried out; nobody waits for them.
    if (!m_ops.isEmpty() && !m_dead) {
        sendChunk();
    }
    for (int id : m_inflight) {
        m_connection->forget(id);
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

QJsonValue ChromiumDocument::evaluate(const QString& expression, bool* ok) {
    *ok = false;
    if (!ensureWorld()) {
        return {};
    }
    QString source = expression;
    if (!m_helperInstalled) {
        source = QStringLiteral("(") + QString::fromUtf8(kPageHelperScript) + QStringLiteral("), ") + expression;
    }
    const int id = m_connection->post(QStringLiteral("Runtime.evaluate"),
                                      {{QStringLiteral("expression"), source},
                                       {QStringLiteral("contextId"), m_contextId},
                                       {QStringLiteral("returnByValue"), true}},
                                      m_sessionId);
    // Chunks sent before are answered first; their answers only say how many writes failed.
    for (int chunk : std::as_const(m_inflight)) {
        m_connection->wait(chunk);
    }
    m_inflight.clear();
    const auto reply = m_connection->wait(id);
    if (!reply.ok) {
        // The frame's document has gone (navigated away, frame removed).
        m_dead = true;
        return {};
    }
    if (reply.result.contains(QStringLiteral("exceptionDetails"))) {
        return {};
    }
    m_helperInstalled = true;
    *ok = true;
    return reply.result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
}

int ChromiumDocument::storeList(const QJsonArray& list) {
    const int id = list.at(0).toInt(-1);
    if (id < 0) {
        return -1;
    }
    while (m_lists.size() <= id) {
        m_lists.append(QList<ElementState>());
    }
    QList<ElementState> states;
    for (const QJsonValue& element : list.at(1).toArray()) {
        states.append(parseState(element.toArray()));
    }
    m_lists[id] = std::move(states);
    return id;
}

void ChromiumDocument::applyChanges(const QJsonArray& changes) {
    for (const QJsonValue& change : changes) {
        const QJsonArray c = change.toArray();
        const int list = c.at(0).toInt(-1);
        const int index = c.at(1).toInt(-1);
        if (list < 0 || list >= m_lists.size() || index < 0 || index >= m_lists[list].size()) {
            continue;
        }
        ElementState& state = m_lists[list][index];
        const QJsonArray now = c.at(2).toArray();
        QList<QByteArray> texts = state.optionTexts;
        state = parseState(now);
        if (now.at(7).isNull()) {
            state.optionTexts = texts;
        }
    }
}

void ChromiumDocument::sendChunk() {
    if (!m_helperInstalled || !ensureWorld()) {
        m_ops = QJsonArray();
        return;
    }
    m_inflight.append(m_connection->post(
        QStringLiteral("Runtime.evaluate"),
        {{QStringLiteral("expression"), QStringLiteral("__bramblequill.run(%1, false)").arg(json(m_ops))},
         {QStringLiteral("contextId"), m_contextId},
         {QStringLiteral("returnByValue"), true}},
        m_sessionId));
    m_ops = QJsonArray();
}

bool ChromiumDocument::runQueued(const QString& then, QJsonValue* thenResult) {
    const QString expression = QStringLiteral("[__bramblequill.run(%1, true), %2]")
                                   .arg(json(m_ops), then.isEmpty() ? QStringLiteral("null") : then);
    m_ops = QJsonArray();
    m_clickQueued = false;
    bool ok = false;
    const QJsonArray result = evaluate(expression, &ok).toArray();
    if (!ok) {
        return false;
    }
    applyChanges(result.at(0).toArray().at(1).toArray());
    if (thenResult) {
        *thenResult = result.at(1);
    }
    return true;
}

void ChromiumDocument::flush() {
    if (m_dead || (m_ops.isEmpty() && m_inflight.isEmpty() && !m_clickQueued)) {
        return;
    }
    runQueued(QString(), nullptr);
}

QList<ElementPtr> ChromiumDocument::elements(ElementTag tag) {
    m_tab->flushDocuments(this);
    const int t = int(tag);
    int list = -1;
    if (!m_opsSinceRead && m_prefetched[t] >= 0) {
        list = m_prefetched[t];
        m_prefetched[t] = -1;
    } else if (m_lists.isEmpty() && m_ops.isEmpty()) {
        // The first look at this document reads all four tags in one script.
        bool ok = false;
        const QJsonArray all = evaluate(QStringLiteral("__bramblequill.readAll()"), &ok).toArray();
        if (!ok) {
            return {};
        }
        for (int i = 0; i < 4; ++i) {
            m_prefetched[i] = storeList(all.at(i).toArray());
        }
        list = m_prefetched[t];
        m_prefetched[t] = -1;
        m_opsSinceRead = false;
    } else {
        QJsonValue read;
        if (!runQueued(QStringLiteral("__bramblequill.read(%1)").arg(t), &read)) {
            return {};
        }
        list = storeList(read.toArray());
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

void ChromiumDocument::queue(int list, int index, int code, const QJsonValue& argument) {
    if (m_dead || list < 0 || list >= m_lists.size() || index < 0 || index >= m_lists[list].size()) {
        return;
    }
    ElementState& s = m_lists[list][index];
    switch (code) {
    case 0:
        s.value = argument.toString().toUtf8();
        break;
    case 1:
        s.checked = argument.toBool();
        break;
    case 2:
        s.selectedIndex = argument.toInt();
        break;
    default:
        m_clickQueued = true;
        break;
    }
    m_ops.append(QJsonArray{list, index, code, argument});
    m_opsSinceRead = true;
    if (m_ops.size() >= kChunk) {
        sendChunk();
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
