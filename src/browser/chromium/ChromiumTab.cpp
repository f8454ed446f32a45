#include "ChromiumTab.h"

#include "ChromiumBrowser.h"
#include "ChromiumDocument.h"
#include "DevToolsConnection.h"
#include "FocusRecorder.h"
#include "PageScript.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <algorithm>
#include <utility>

namespace {

const QString kTargetId = QStringLiteral("targetId");
const QString kSessionId = QStringLiteral("sessionId");
// A page that shows a dialog answers nothing; the search for the tab in front does not wait for it.
constexpr int kFocusReadTimeoutMs = 3000;
// The state is a question any page answers at once. The browser tells a session of the dialogs
// shown after it began, not of one already open when the program came: a page that has not answered
// in this time is taken to be held, and the search for the tab in front goes on without it.
constexpr int kStateTimeoutMs = 5000;

QJsonObject autoAttachParams() {
    return {{QStringLiteral("autoAttach"), true},
            {QStringLiteral("waitForDebuggerOnStart"), false},
            {QStringLiteral("flatten"), true}};
}

} // namespace

ChromiumTab::ChromiumTab(std::shared_ptr<ChromiumBrowser> browser, QString targetId)
    : m_browser(std::move(browser)), m_connection(m_browser->connection()), m_targetId(std::move(targetId)) {}

ChromiumTab::~ChromiumTab() {
    m_stateAhead.drop(*m_connection);
    if (m_stateUnanswered != 0) {
        m_connection->forget(m_stateUnanswered);
    }
    if (!m_sessionId.isEmpty() && m_connection->isOpen()) {
        m_connection->forget(
            m_connection->post(QStringLiteral("Target.detachFromTarget"), {{kSessionId, m_sessionId}}));
    }
    m_browser->removeSession(m_sessionId);
    for (auto it = m_frameSessions.cbegin(); it != m_frameSessions.cend(); ++it) {
        m_browser->removeSession(it.key());
    }
}

bool ChromiumTab::attach() {
    if (!m_sessionId.isEmpty()) {
        return true;
    }
    const auto attached = m_connection->call(QStringLiteral("Target.attachToTarget"),
                                             {{kTargetId, m_targetId}, {QStringLiteral("flatten"), true}});
    if (!attached.ok) {
        return false;
    }
    m_sessionId = attached.result.value(kSessionId).toString();
    m_browser->addSession(m_sessionId, weak_from_this());
    // Page events say when a dialog opens and closes, Inspector events when the renderer dies.
    m_connection->forget(m_connection->post(QStringLiteral("Page.enable"), {}, m_sessionId));
    m_connection->forget(m_connection->post(QStringLiteral("Inspector.enable"), {}, m_sessionId));
    m_pendingAutoAttach.append(
        m_connection->post(QStringLiteral("Target.setAutoAttach"), autoAttachParams(), m_sessionId));
    return true;
}

void ChromiumTab::onEvent(const QString& method, const QJsonObject& params, const QString& sessionId) {
    if (method == QLatin1String("Target.attachedToTarget")) {
        const QJsonObject info = params.value(QStringLiteral("targetInfo")).toObject();
        const QString session = params.value(kSessionId).toString();
        if (info.value(QStringLiteral("type")).toString() != QLatin1String("iframe")) {
            m_connection->forget(
                m_connection->post(QStringLiteral("Target.detachFromTarget"), {{kSessionId, session}}));
            return;
        }
        m_frameSessions.insert(session, info.value(kTargetId).toString());
        m_browser->addSession(session, weak_from_this());
        m_connection->forget(m_connection->post(QStringLiteral("Page.enable"), {}, session));
        // Frames inside this frame are only attached when asked again here.
        m_pendingAutoAttach.append(
            m_connection->post(QStringLiteral("Target.setAutoAttach"), autoAttachParams(), session));
    } else if (method == QLatin1String("Target.detachedFromTarget")) {
        const QString session = params.value(kSessionId).toString();
        if (session == m_sessionId) {
            m_closed = true;
        }
        m_frameSessions.remove(session);
        m_browser->removeSession(session);
    } else if (method == QLatin1String("Inspector.targetCrashed")) {
        if (sessionId == m_sessionId) {
            m_crashed = true;
        }
    } else if (method == QLatin1String("Inspector.detached")) {
        if (sessionId == m_sessionId) {
            m_closed = true;
        }
    } else if (method == QLatin1String("Page.javascriptDialogOpening")) {
        ++m_dialogsOpen;
    } else if (method == QLatin1String("Page.javascriptDialogClosed")) {
        m_dialogsOpen = std::max(0, m_dialogsOpen - 1);
    } else if (sessionId == m_sessionId && params.value(QStringLiteral("frameId")).toString() == m_targetId) {
        m_infoUnasked.clear(); // the page changes: its title and address are asked again
        if (method == QLatin1String("Page.frameStartedLoading")) {
            m_navigating = true;
        } else if (method == QLatin1String("Page.frameStoppedLoading")) {
            m_navigating = false;
        }
    }
}

void ChromiumTab::settleAttachments() {
    while (!m_pendingAutoAttach.isEmpty()) {
        m_connection->wait(m_pendingAutoAttach.takeFirst());
    }
}

bool ChromiumTab::readFrames() {
    settleAttachments();
    QList<QString> sessions{m_sessionId};
    sessions += m_frameSessions.keys();
    QList<int> ids;
    for (const QString& session : sessions) {
        ids.append(m_connection->post(QStringLiteral("Page.getFrameTree"), {}, session));
    }
    m_frames.clear();
    QHash<QString, QString> parentOfRoot; // out-of-process frame roots: frame id -> parent frame id
    for (int i = 0; i < sessions.size(); ++i) {
        const auto reply = await(ids[i]);
        if (!reply.ok) {
            if (i == 0) {
                return false;
            }
            continue;
        }
        // Depth first through the tree this session holds.
        QList<std::pair<QJsonObject, QString>> stack{
            {reply.result.value(QStringLiteral("frameTree")).toObject(), QString()}};
        while (!stack.isEmpty()) {
            auto [tree, parent] = stack.takeLast();
            const QJsonObject frameObject = tree.value(QStringLiteral("frame")).toObject();
            const QString id = frameObject.value(QStringLiteral("id")).toString();
            if (parent.isEmpty()) {
                parent = frameObject.value(QStringLiteral("parentId")).toString();
            }
            Frame& frame = m_frames[id];
            frame.sessionId = sessions[i];
            frame.parentId = parent;
            const QJsonArray children = tree.value(QStringLiteral("childFrames")).toArray();
            for (qsizetype c = children.size() - 1; c >= 0; --c) {
                stack.append({children[c].toObject(), id});
            }
        }
    }
    // Children in no order of the page's (the table is a hash); documents put them into page order.
    for (auto it = m_frames.begin(); it != m_frames.end(); ++it) {
        if (!it->parentId.isEmpty() && m_frames.contains(it->parentId) && it.key() != m_targetId) {
            m_frames[it->parentId].children.append(it.key());
        }
    }
    return m_frames.contains(m_targetId);
}

const ChromiumTab::Frame* ChromiumTab::frame(const QString& frameId) const {
    auto it = m_frames.constFind(frameId);
    return it == m_frames.cend() ? nullptr : &it.value();
}

bool ChromiumTab::helperPreparedIn(const QString& sessionId) const {
    return m_browser->preparesDocuments(sessionId);
}

DocumentPtr ChromiumTab::document() {
    if (!attach()) {
        return nullptr;
    }
    flushDocuments(nullptr);
    // The main frame's id is the tab's: its world is asked for while the frame tree is read.
    const int world = m_connection->post(
        QStringLiteral("Page.createIsolatedWorld"),
        {{QStringLiteral("frameId"), m_targetId}, {QStringLiteral("worldName"), QString::fromLatin1(kPageWorldName)}},
        m_sessionId);
    if (!readFrames()) {
        m_connection->forget(world);
        return nullptr;
    }
    auto document = std::make_shared<ChromiumDocument>(shared_from_this(), m_targetId, m_sessionId, world);
    registerDocument(document);
    return document->startReading() ? document : nullptr;
}

QString ChromiumTab::stateSession() {
    // The tab's own session where it has one; else the one the browser attached to every page for
    // the focus recorder, so that looking for the tab the user is in attaches to none of the others.
    // The only page of a browser is the one the program goes on to work on: it is attached now,
    // while the answer is awaited anyway.
    if (!m_sessionId.isEmpty()) {
        return m_sessionId;
    }
    const QString recorder = m_browser->focusSession(m_targetId);
    if (!recorder.isEmpty() && m_browser->recordedPageCount() > 1) {
        return recorder;
    }
    return attach() ? m_sessionId : QString();
}

int ChromiumTab::postState(const QString& session) {
    return m_connection->post(
        QStringLiteral("Runtime.evaluate"),
        {{QStringLiteral("expression"),
          QStringLiteral(
              "({focus: document.hasFocus(), visibility: document.visibilityState, ready: document.readyState})")},
         {QStringLiteral("returnByValue"), true}},
        session);
}

void ChromiumTab::askState() {
    if (leftUnanswered()) {
        return;
    }
    const QString session = stateSession();
    if (!session.isEmpty()) {
        m_stateAhead.ask(*m_connection, postState(session));
    }
}

bool ChromiumTab::leftUnanswered() {
    if (m_stateUnanswered == 0) {
        return false;
    }
    // A page answers in turn: until the question it let wait is answered, a new one would wait too.
    if (!m_connection->ready(m_stateUnanswered, 0)) {
        return true;
    }
    m_connection->wait(std::exchange(m_stateUnanswered, 0), 0);
    return false;
}

QJsonObject ChromiumTab::pageState(bool* ok) {
    *ok = false;
    if (leftUnanswered()) {
        m_stateAhead.drop(*m_connection);
        return {};
    }
    int asked = m_stateAhead.take(*m_connection);
    if (asked == 0) {
        const QString session = stateSession();
        if (session.isEmpty()) {
            return {};
        }
        asked = postState(session);
    }
    // A dialog's time is not the user's here: the search for the tab in front does not wait for it.
    const Waited waited = waitInSlices(asked, kStateTimeoutMs, false);
    if (waited == Waited::Failed) {
        m_connection->forget(asked);
        return {};
    }
    if (waited == Waited::TooLong) {
        m_stateUnanswered = asked; // kept: its answer says when the page answers again
        return {};
    }
    const auto reply = m_connection->wait(asked, 0);
    *ok = reply.ok && !reply.result.contains(QStringLiteral("exceptionDetails"));
    return reply.result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toObject();
}

bool ChromiumTab::hasFocus() {
    bool ok = false;
    const QJsonObject state = pageState(&ok);
    return ok && state.value(QStringLiteral("focus")).toBool();
}

double ChromiumTab::lastFocusedAt() {
    const QString session = m_browser->focusSession(m_targetId);
    if (session.isEmpty() || leftUnanswered()) {
        return 0;
    }
    // The recorder's world in that session; the recorder script answers its time (and starts
    // recording in a document it had not reached).
    const auto world = m_connection->call(
        QStringLiteral("Page.createIsolatedWorld"),
        {{QStringLiteral("frameId"), m_targetId}, {QStringLiteral("worldName"), QString::fromLatin1(kPageWorldName)}},
        session, kFocusReadTimeoutMs);
    if (!world.ok) {
        return 0;
    }
    const auto reply =
        m_connection->call(QStringLiteral("Runtime.evaluate"),
                           {{QStringLiteral("expression"), QString::fromLatin1(kFocusRecorderScript)},
                            {QStringLiteral("contextId"), world.result.value(QStringLiteral("executionContextId"))},
                            {QStringLiteral("returnByValue"), true}},
                           session, kFocusReadTimeoutMs);
    return reply.result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toDouble();
}

bool ChromiumTab::isVisible() {
    bool ok = false;
    const QJsonObject state = pageState(&ok);
    return ok && state.value(QStringLiteral("visibility")).toString() == QLatin1String("visible");
}

QString ChromiumTab::failure() {
    if (m_crashed) {
        return QStringLiteral("the page's renderer has died");
    }
    if (m_closed) {
        return QStringLiteral("the tab was closed");
    }
    if (!m_connection->isOpen()) {
        return QStringLiteral("the browser has closed");
    }
    if (m_dialogsOpen > 0 && m_dialogs == PageDialogs::Fail) {
        return QStringLiteral("the page shows a dialog");
    }
    if (m_timedOut) {
        return QStringLiteral("the browser did not answer in time");
    }
    return {};
}

ChromiumTab::Waited ChromiumTab::waitInSlices(int id, int limitMs, bool usersDialogTime) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Slices of a tenth of a second, so that a dialog, a crash or a closed tab is seen in time.
        if (m_connection->ready(id, 100)) {
            return Waited::Answered;
        }
        if (!failure().isEmpty()) {
            return Waited::Failed;
        }
        if (usersDialogTime && m_dialogsOpen > 0) {
            clock.restart(); // the user is answering the page
        } else if (clock.elapsed() >= limitMs) {
            return Waited::TooLong;
        }
    }
}

DevToolsConnection::Reply ChromiumTab::await(int id) {
    const Waited waited = waitInSlices(id, DevToolsConnection::kDefaultTimeoutMs, true);
    if (waited == Waited::Answered) {
        return m_connection->wait(id, 0);
    }
    m_connection->forget(id);
    m_timedOut = m_timedOut || waited == Waited::TooLong;
    return DevToolsConnection::Reply::failed(failure());
}

bool ChromiumTab::isBusy(bool* okOut) {
    const auto info = m_connection->call(QStringLiteral("Target.getTargetInfo"), {{kTargetId, m_targetId}});
    if (okOut) {
        *okOut = info.ok;
    }
    if (!info.ok) {
        return false;
    }
    if (m_navigateReply != 0) {
        // A navigation that has not been answered has not even committed its new document.
        if (!m_connection->ready(m_navigateReply, 0)) {
            return true;
        }
        m_connection->wait(m_navigateReply, 0);
        m_navigateReply = 0;
    }
    bool ok = false;
    const QJsonObject state = pageState(&ok);
    // A document that cannot be asked is being replaced.
    return m_navigating || !ok || state.value(QStringLiteral("ready")).toString() != QLatin1String("complete");
}

bool ChromiumTab::navigate(const QByteArray& url) {
    if (!attach()) {
        return false;
    }
    flushDocuments(nullptr);
    m_stateAhead.drop(*m_connection); // the document it asked about is going
    m_navigating = true;
    m_infoUnasked.clear();
    const int id = m_connection->post(QStringLiteral("Page.navigate"),
                                      {{QStringLiteral("url"), QString::fromUtf8(url)}}, m_sessionId);
    // The answer comes when the new document commits, which a slow server may delay for long;
    // a quick refusal (a malformed address) is still seen.
    if (m_navigateReply != 0) {
        m_connection->forget(m_navigateReply);
        m_navigateReply = 0;
    }
    if (!m_connection->ready(id, 2000)) {
        m_navigateReply = id;
        return true;
    }
    const auto reply = m_connection->wait(id, 0);
    if (reply.ok && reply.result.value(QStringLiteral("errorText")).toString().isEmpty()) {
        return true;
    }
    m_navigating = false;
    return false;
}

void ChromiumTab::askTitleAndUrl() {
    m_infoAhead.ask(*m_connection,
                    m_connection->post(QStringLiteral("Target.getTargetInfo"), {{kTargetId, m_targetId}}));
    m_infoUnasked.clear();
}

QString ChromiumTab::targetInfo(const QString& key) {
    if (m_infoUnasked != key) {
        const int asked = m_infoAhead.take(*m_connection);
        const auto info = asked != 0
                              ? m_connection->wait(asked)
                              : m_connection->call(QStringLiteral("Target.getTargetInfo"), {{kTargetId, m_targetId}});
        if (!info.ok && info.error.contains(QLatin1String("No target"))) {
            m_closed = true;
        }
        m_info = info.result.value(QStringLiteral("targetInfo")).toObject();
        m_infoUnasked = key == QLatin1String("title") ? QStringLiteral("url") : QStringLiteral("title");
    } else {
        m_infoUnasked.clear();
    }
    return m_info.value(key).toString();
}

QByteArray ChromiumTab::title() {
    return targetInfo(QStringLiteral("title")).toUtf8();
}

QByteArray ChromiumTab::url() {
    return targetInfo(QStringLiteral("url")).toUtf8();
}

qint64 ChromiumTab::browserPid() {
    return m_browser->pid();
}

QString ChromiumTab::windowKey() {
    const auto reply = m_connection->call(QStringLiteral("Browser.getWindowForTarget"), {{kTargetId, m_targetId}});
    if (!reply.ok) {
        return {};
    }
    return QString::number(m_browser->pid()) + QLatin1Char('/') +
           QString::number(reply.result.value(QStringLiteral("windowId")).toInteger());
}
