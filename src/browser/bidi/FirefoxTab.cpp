#include "FirefoxTab.h"

#include "FirefoxBrowser.h"
#include "FirefoxDocument.h"
#include "PageScript.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <utility>

namespace {
const QString kContext = QStringLiteral("context");
// Where the tab's state is asked: a sandbox of its own, so that the helper's is made only by the
// helper (a sandbox that is there is taken to hold it).
const QString kStateSandbox = QStringLiteral("bramblequill-state");
// How long the frame tree listed with the tabs stands for the tab's frames: the tab in front is
// chosen and its page read within milliseconds of it. Any event of the tab, and a navigation the
// program starts, make it stale at once.
constexpr qint64 kTreeTakenLifetimeMs = 250;
// The same for the title the tab's state told, as the tab in front was chosen by it.
constexpr qint64 kStateTitleLifetimeMs = 250;
// The origin of a document's address (scheme, host and port); empty for one with no origin of its
// own, as about:blank, about:srcdoc or data: documents have.
QString originOf(const QString& url) {
    const QUrl parsed(url);
    if (parsed.host().isEmpty()) {
        return {};
    }
    return parsed.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

} // namespace

FirefoxTab::FirefoxTab(std::shared_ptr<FirefoxBrowser> browser, QString context)
    : m_browser(std::move(browser)), m_connection(m_browser->connection()), m_context(std::move(context)) {}

FirefoxTab::~FirefoxTab() {
    m_stateAhead.drop(*m_connection);
}

void FirefoxTab::onEvent(const QString& method, const QJsonObject& params, bool top) {
    const QString context = params.value(kContext).toString();
    m_treeTaken = {}; // whatever happens in the tab may change its frames, or its title
    m_stateTitleAt.invalidate();
    if (method == QLatin1String("browsingContext.userPromptOpened")) {
        m_prompts.insert(context);
    } else if (method == QLatin1String("browsingContext.userPromptClosed")) {
        m_prompts.remove(context);
    } else if (method == QLatin1String("browsingContext.contextDestroyed")) {
        m_prompts.remove(context);
        m_children.remove(context);
        if (top) {
            m_closed = true;
        }
    } else if (top && method == QLatin1String("browsingContext.navigationStarted")) {
        m_navigating = true;
    } else if (top && (method == QLatin1String("browsingContext.load") ||
                       method == QLatin1String("browsingContext.navigationFailed") ||
                       method == QLatin1String("browsingContext.navigationAborted"))) {
        const QString navigation = params.value(QStringLiteral("navigation")).toString();
        if (m_finishedNavigations.size() > 64) {
            m_finishedNavigations.clear(); // the page's own navigations, which nobody waits for
        }
        m_finishedNavigations.insert(navigation);
        if (navigation == m_navigation || (m_navigation.isEmpty() && m_navigateReply == 0)) {
            m_navigating = false;
            m_navigation.clear();
        }
    }
}

QString FirefoxTab::failure() {
    if (m_closed) {
        return QStringLiteral("the tab was closed");
    }
    if (!m_connection->isOpen()) {
        return QStringLiteral("the browser has closed");
    }
    if (!m_prompts.isEmpty() && m_dialogs == PageDialogs::Fail) {
        return QStringLiteral("the page shows a dialog");
    }
    if (m_timedOut) {
        return QStringLiteral("the browser did not answer in time");
    }
    return {};
}

BidiConnection::Reply FirefoxTab::await(int id) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // A dialog does not stop Firefox from answering, so a caller that will not wait for the
        // user is told at once rather than after its script has run beside the dialog.
        if (!failure().isEmpty()) {
            m_connection->forget(id);
            return BidiConnection::Reply::failed(failure());
        }
        // Slices of a tenth of a second, so that a dialog or a closed tab is seen in time.
        if (m_connection->ready(id, 100)) {
            return m_connection->wait(id, 0);
        }
        if (!m_prompts.isEmpty()) {
            clock.restart(); // the user is answering the page
        } else if (clock.elapsed() >= BidiConnection::kDefaultTimeoutMs) {
            m_connection->forget(id);
            m_timedOut = true;
            return BidiConnection::Reply::failed(failure());
        }
    }
}

void FirefoxTab::takeTree(const QJsonObject& info) {
    m_treeTaken = info;
    m_treeTakenAt.start();
}

bool FirefoxTab::readFrames() {
    // Asked along with the tree: which documents have the program's sandbox already. Without the
    // helper in new documents, none has it before the program's first script there (which sends
    // the helper along), and the question would only make the first read wait.
    const int realmsAsked = m_browser->preloadsHelper()
                                ? m_connection->post(QStringLiteral("script.getRealms"),
                                                     {{QStringLiteral("type"), QStringLiteral("window")}})
                                : 0;
    BidiConnection::Reply tree;
    if (!m_treeTaken.isEmpty() && m_treeTakenAt.elapsed() <= kTreeTakenLifetimeMs) {
        tree.ok = true;
        tree.result = {{QStringLiteral("contexts"), QJsonArray{m_treeTaken}}};
    } else {
        tree = m_connection->call(QStringLiteral("browsingContext.getTree"), {{QStringLiteral("root"), m_context}});
    }
    m_treeTaken = {};
    const auto realms = realmsAsked != 0 ? m_connection->wait(realmsAsked) : BidiConnection::Reply{};
    m_helperContexts.clear();
    for (const QJsonValue& realm : realms.result.value(QStringLiteral("realms")).toArray()) {
        const QJsonObject info = realm.toObject();
        if (info.value(QStringLiteral("sandbox")).toString() == QLatin1String(kPageWorldName)) {
            m_helperContexts.insert(info.value(kContext).toString());
        }
    }
    if (!tree.ok) {
        if (tree.error == QLatin1String("no such frame")) {
            m_closed = true;
        }
        return false;
    }
    m_children.clear();
    m_origins.clear();
    QList<QJsonObject> stack;
    for (const QJsonValue& info : tree.result.value(QStringLiteral("contexts")).toArray()) {
        stack.append(info.toObject());
    }
    while (!stack.isEmpty()) {
        const QJsonObject info = stack.takeLast();
        const QString context = info.value(kContext).toString();
        if (context == m_context) {
            m_clientWindow = info.value(QStringLiteral("clientWindow")).toString();
        }
        m_origins.insert(context, originOf(info.value(QStringLiteral("url")).toString()));
        QList<QString>& children = m_children[context];
        for (const QJsonValue& child : info.value(QStringLiteral("children")).toArray()) {
            const QJsonObject childInfo = child.toObject();
            const QString childContext = childInfo.value(kContext).toString();
            children.append(childContext);
            m_browser->noteParent(childContext, context);
            stack.append(childInfo);
        }
    }
    return m_children.contains(m_context);
}

DocumentPtr FirefoxTab::document() {
    flushDocuments(nullptr);
    if (!readFrames()) {
        return nullptr;
    }
    auto document = std::make_shared<FirefoxDocument>(shared_from_this(), m_context);
    registerDocument(document);
    return document->startReading() ? document : nullptr;
}

int FirefoxTab::postState() {
    return m_connection->post(
        QStringLiteral("script.evaluate"),
        {{QStringLiteral("expression"),
          QStringLiteral("JSON.stringify([document.title, document.hasFocus(), document.visibilityState, "
                         "document.readyState])")},
         {QStringLiteral("target"), QJsonObject{{kContext, m_context}, {QStringLiteral("sandbox"), kStateSandbox}}},
         {QStringLiteral("awaitPromise"), false},
         {QStringLiteral("resultOwnership"), QStringLiteral("none")}});
}

void FirefoxTab::askState() {
    m_stateAhead.ask(*m_connection, postState());
}

bool FirefoxTab::pageState(QJsonArray* state) {
    const int asked = m_stateAhead.take(*m_connection);
    const auto reply = await(asked != 0 ? asked : postState());
    if (!reply.ok) {
        if (reply.error == QLatin1String("no such frame")) {
            m_closed = true;
        }
        return false;
    }
    const QJsonObject result = reply.result.value(QStringLiteral("result")).toObject();
    if (reply.result.value(QStringLiteral("type")).toString() != QLatin1String("success") ||
        result.value(QStringLiteral("type")).toString() != QLatin1String("string")) {
        return false;
    }
    *state = QJsonDocument::fromJson(result.value(QStringLiteral("value")).toString().toUtf8()).array();
    if (state->size() != 4) {
        return false;
    }
    if (asked != 0) {
        // Asked ahead, as the tab in front is chosen (not while a page is waited for, whose title may
        // still change as it finishes loading).
        m_stateTitle = state->at(0).toString().toUtf8();
        m_stateTitleAt.start();
    }
    return true;
}

QByteArray FirefoxTab::title() {
    if (std::exchange(m_titleTaken, false)) {
        return m_stateTitle;
    }
    QJsonArray state;
    return pageState(&state) ? state.at(0).toString().toUtf8() : QByteArray();
}

void FirefoxTab::askTitleAndUrl() {
    // A tab chosen a moment ago by its state has told its title already. Otherwise the state
    // answers it: queued behind a read, it comes right after it.
    m_titleTaken = m_stateTitleAt.isValid() && m_stateTitleAt.elapsed() <= kStateTitleLifetimeMs;
    if (!m_titleTaken) {
        askState();
    }
    m_urlAhead.ask(*m_connection, postUrl());
}

int FirefoxTab::postUrl() {
    return m_connection->post(QStringLiteral("browsingContext.getTree"),
                              {{QStringLiteral("root"), m_context}, {QStringLiteral("maxDepth"), 0}});
}

QByteArray FirefoxTab::url() {
    const int asked = m_urlAhead.take(*m_connection);
    const auto tree = m_connection->wait(asked != 0 ? asked : postUrl());
    if (!tree.ok) {
        if (tree.error == QLatin1String("no such frame")) {
            m_closed = true;
        }
        return {};
    }
    const QJsonArray contexts = tree.result.value(QStringLiteral("contexts")).toArray();
    return contexts.isEmpty() ? QByteArray()
                              : contexts.at(0).toObject().value(QStringLiteral("url")).toString().toUtf8();
}

bool FirefoxTab::hasFocus() {
    QJsonArray state;
    return pageState(&state) && state.at(1).toBool();
}

bool FirefoxTab::isVisible() {
    QJsonArray state;
    return pageState(&state) && state.at(2).toString() == QLatin1String("visible");
}

bool FirefoxTab::isBusy(bool* okOut) {
    if (m_navigateReply != 0) {
        // A navigation that has not been answered has not even begun its new document.
        if (!m_connection->ready(m_navigateReply, 0)) {
            if (okOut) {
                *okOut = !m_closed && m_connection->isOpen();
            }
            return true;
        }
        takeNavigateReply(m_connection->wait(std::exchange(m_navigateReply, 0), 0));
    }
    QJsonArray state;
    const bool ok = pageState(&state);
    if (okOut) {
        *okOut = !m_closed && m_connection->isOpen();
    }
    // A document that cannot be asked is being replaced.
    return m_navigating || !ok || state.at(3).toString() != QLatin1String("complete");
}

bool FirefoxTab::navigate(const QByteArray& url) {
    flushDocuments(nullptr);
    if (m_navigateReply != 0) {
        m_connection->forget(m_navigateReply);
        m_navigateReply = 0;
    }
    m_stateAhead.drop(*m_connection); // the document it asked about is going
    m_treeTaken = {};
    m_stateTitleAt.invalidate();
    m_titleTaken = false;
    m_navigating = true;
    m_navigation.clear();
    m_finishedNavigations.clear();
    const int id = m_connection->post(QStringLiteral("browsingContext.navigate"),
                                      {{kContext, m_context},
                                       {QStringLiteral("url"), QString::fromUtf8(url)},
                                       {QStringLiteral("wait"), QStringLiteral("none")}});
    // Firefox answers once the new document's response has begun, which a slow server may delay
    // for long; a quick refusal (a malformed address) is still seen.
    if (!m_connection->ready(id, 2000)) {
        m_navigateReply = id;
        return true;
    }
    return takeNavigateReply(m_connection->wait(id, 0));
}

bool FirefoxTab::takeNavigateReply(const BidiConnection::Reply& reply) {
    if (!reply.ok) {
        m_navigating = false;
        return false;
    }
    const QString navigation = reply.result.value(QStringLiteral("navigation")).toString();
    // Its end may have been told already.
    m_navigating = !m_finishedNavigations.contains(navigation);
    m_navigation = m_navigating ? navigation : QString();
    m_finishedNavigations.clear();
    return true;
}

qint64 FirefoxTab::browserPid() {
    return m_browser->pid();
}

QString FirefoxTab::windowKey() {
    if (m_clientWindow.isEmpty()) {
        readFrames();
    }
    return QString::number(m_browser->pid()) + QLatin1Char('/') +
           (m_clientWindow.isEmpty() ? m_context : m_clientWindow);
}
