#include "ChromiumDocument.h"

#include "ChromiumTab.h"
#include "DevToolsConnection.h"
#include "PageScript.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

const QString kWorldName = QString::fromLatin1(kPageWorldName);

// The JSON text a helper call answered with (it packs its value with JSON.stringify); false when
// the script failed.
bool answerText(const DevToolsConnection::Reply& reply, QByteArray* text) {
    if (reply.ok && !reply.stringAnswer.isNull()) {
        *text = reply.stringAnswer;
        return true;
    }
    const QJsonValue value = reply.result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
    if (!reply.ok || reply.result.contains(QStringLiteral("exceptionDetails")) || !value.isString()) {
        return false;
    }
    *text = value.toString().toUtf8();
    return true;
}

// The names the frames' worlds keep (the frame ids), one per frame element in page order; empty where
// the frame's world cannot be looked into (another origin) or has none yet.
const QString kFrameNamesScript =
    QStringLiteral("JSON.stringify(Array.from(document.querySelectorAll('iframe, frame'), (f) => { try { "
                   "const b = f.contentWindow && f.contentWindow.__bramblequill; return (b && b.frame) || ''; } "
                   "catch (e) { return ''; } }))");

} // namespace

ChromiumDocument::ChromiumDocument(std::shared_ptr<ChromiumTab> tab, QString frameId, QString sessionId,
                                   int pendingWorld)
    : m_tab(std::move(tab)), m_connection(m_tab->connection()), m_frameId(std::move(frameId)),
      m_sessionId(std::move(sessionId)), m_pendingWorld(pendingWorld) {}

ChromiumDocument::~ChromiumDocument() {
    const QString farewell = farewellScript();
    if (!farewell.isEmpty()) {
        m_connection->forget(m_connection->post(
            QStringLiteral("Runtime.evaluate"),
            {{QStringLiteral("expression"), farewell}, {QStringLiteral("contextId"), m_contextId}}, m_sessionId));
    }
    if (m_pendingWorld) {
        m_connection->forget(m_pendingWorld);
    }
    for (int started : scriptsUnderWay()) {
        m_connection->forget(started);
    }
    if (m_frameNames) {
        m_connection->forget(m_frameNames);
    }
}

bool ChromiumDocument::openWorld() {
    if (m_contextId) {
        return true;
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
    return reply.ok && m_contextId != 0;
}

QString ChromiumDocument::runAheadKey() {
    // One session's frames share one renderer, which carries out their scripts in the order sent.
    return m_sessionId.isEmpty() ? QStringLiteral("page") : m_sessionId;
}

QString ChromiumDocument::failure() {
    const QString tab = m_tab->failure();
    return tab.isEmpty() ? goneReason() : tab;
}

int ChromiumDocument::post(const QString& source, bool awaitPromise) {
    QJsonObject params{{QStringLiteral("expression"), source},
                       {QStringLiteral("contextId"), m_contextId},
                       {QStringLiteral("returnByValue"), true}};
    if (awaitPromise) {
        params.insert(QStringLiteral("awaitPromise"), true);
    }
    return m_connection->post(QStringLiteral("Runtime.evaluate"), params, m_sessionId);
}

int ChromiumDocument::startInWorld(const QString& source, bool awaitPromise) {
    return post(source, awaitPromise);
}

CheckedPageDocument::Outcome ChromiumDocument::finishInWorld(int started, QByteArray* json) {
    const auto reply = m_tab->await(started);
    if (!reply.ok) {
        return Outcome::Gone;
    }
    return answerText(reply, json) ? Outcome::Answered : Outcome::Failed;
}

bool ChromiumDocument::sendAhead(const QString& source) {
    // A world carries out its scripts in the order they come.
    m_connection->forget(post(source, false));
    return true;
}

bool ChromiumDocument::helperInPlace() const {
    return m_tab->helperPreparedIn(m_sessionId);
}

void ChromiumDocument::flushOtherDocuments() {
    m_tab->flushDocuments(this);
}

QList<int> ChromiumDocument::framePlaces(const QList<QString>& children) {
    // The frame tree lists frames in no order of the page's; the page's order is the order of their
    // frame elements.
    QList<int> places;
    if (!placeNamedFrames(children, &places)) {
        placeFramesByOwner(children, &places);
    }
    return places;
}

bool ChromiumDocument::placeNamedFrames(const QList<QString>& children, QList<int>* places) {
    if (!m_frameNames) {
        return false;
    }
    QByteArray text;
    if (!answerText(m_tab->await(std::exchange(m_frameNames, 0)), &text)) {
        return false;
    }
    const QJsonArray names = QJsonDocument::fromJson(text).array();
    QHash<QString, int> placeOf;
    for (qsizetype i = 0; i < names.size(); ++i) {
        placeOf.insert(names.at(i).toString(), int(i));
    }
    for (const QString& child : children) {
        const auto place = placeOf.constFind(child);
        if (place == placeOf.cend()) {
            places->clear();
            return false;
        }
        places->append(place.value());
    }
    return true;
}

void ChromiumDocument::placeFramesByOwner(const QList<QString>& children, QList<int>* places) {
    // Each frame's owner element, found through the frame tree: three rounds with the browser.
    QList<int> owners;
    for (const QString& child : children) {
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
    for (const QJsonValue& place : order) {
        places->append(place.toInt(-1));
    }
}

void ChromiumDocument::startFrames() {
    if (m_framesStarted) {
        return;
    }
    m_framesStarted = true;
    const ChromiumTab::Frame* frame = m_tab->frame(m_frameId);
    m_frames = frame && ensureWorld() ? frame->children : QList<QString>();
    // The worlds of all frames are asked for at once, and then their first reads, before the
    // frames' order is known: a script that waits for the one before it waits for the browser
    // to lay out and paint in between.
    QList<int> worlds;
    for (const QString& child : std::as_const(m_frames)) {
        const ChromiumTab::Frame* childFrame = m_tab->frame(child);
        worlds.append(childFrame ? m_connection->post(
                                       QStringLiteral("Page.createIsolatedWorld"),
                                       {{QStringLiteral("frameId"), child}, {QStringLiteral("worldName"), kWorldName}},
                                       childFrame->sessionId)
                                 : 0);
    }
    const bool ordered = m_frames.size() > 1;
    QList<std::shared_ptr<ChromiumDocument>> documents;
    for (qsizetype i = 0; i < m_frames.size(); ++i) {
        const ChromiumTab::Frame* childFrame = m_tab->frame(m_frames[i]);
        std::shared_ptr<ChromiumDocument> document;
        if (childFrame && worlds[i]) {
            document = std::make_shared<ChromiumDocument>(m_tab, m_frames[i], childFrame->sessionId, worlds[i]);
            m_tab->registerDocument(document);
            if (ordered) {
                document->nameFrameAhead(m_frames[i]);
            }
        }
        documents.append(document);
        m_frameDocuments.append(std::move(document));
    }
    if (ordered) {
        // Asked after the frames have been named and before they read, in the same renderer: the
        // program then fills the first frame while the others are still read. A frame of this
        // origin is found by its name; one of another is placed through the frame tree.
        m_frameNames = post(kFrameNamesScript, false);
    }
    for (const auto& document : std::as_const(documents)) {
        if (document) {
            document->readAhead();
            document->startFrames();
        }
    }
}
