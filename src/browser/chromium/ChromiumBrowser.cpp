#include "ChromiumBrowser.h"

#include "BrowserProcess.h"
#include "ChromiumTab.h"
#include "DevToolsConnection.h"
#include "FocusRecorder.h"
#include "PageScript.h"

#include <QJsonArray>

ChromiumBrowser::ChromiumBrowser(std::shared_ptr<DevToolsConnection> connection,
                                 std::unique_ptr<BrowserProcess> process)
    : m_connection(std::move(connection)), m_process(std::move(process)) {}

std::shared_ptr<ChromiumBrowser> ChromiumBrowser::create(std::shared_ptr<DevToolsConnection> connection,
                                                         std::unique_ptr<BrowserProcess> process, QString* error,
                                                         bool prepareNewDocuments) {
    std::shared_ptr<ChromiumBrowser> browser(new ChromiumBrowser(std::move(connection), std::move(process)));
    browser->m_prepareNewDocuments = prepareNewDocuments;
    DevToolsConnection* c = browser->m_connection.get();
    // Asked all at once: a tool's command makes this connection afresh each time.
    const int versionAsked = c->post(QStringLiteral("Browser.getVersion"));
    const int processesAsked = c->post(QStringLiteral("SystemInfo.getProcessInfo"));
    QObject::connect(c, &DevToolsConnection::eventReceived, browser.get(), &ChromiumBrowser::onEvent);
    const int attachAsked = browser->recordFocusInEveryPage();
    // The tabs come next whatever the program does with the browser.
    browser->m_targetsAhead.ask(*c, c->post(QStringLiteral("Target.getTargets")));
    const auto version = c->wait(versionAsked);
    if (!version.ok) {
        c->forget(processesAsked);
        c->forget(attachAsked);
        browser->m_targetsAhead.drop(*c);
        if (error) {
            *error = version.error;
        }
        return nullptr;
    }
    browser->m_version = version.result.value(QStringLiteral("product")).toString();
    const auto info = c->wait(processesAsked);
    for (const QJsonValue& p : info.result.value(QStringLiteral("processInfo")).toArray()) {
        if (p.toObject().value(QStringLiteral("type")).toString() == QLatin1String("browser")) {
            browser->m_pid = qint64(p.toObject().value(QStringLiteral("id")).toDouble());
        }
    }
    if (browser->m_pid == 0 && browser->m_process) {
        browser->m_pid = browser->m_process->pid();
    }
    c->wait(attachAsked);
    // The pages open now are attached (and in the tabs asked ahead); one that opens or closes from
    // here on makes that answer stale.
    browser->m_pagesAttached = true;
    return browser;
}

ChromiumBrowser::~ChromiumBrowser() {
    m_targetsAhead.drop(*m_connection);
    close();
}

bool ChromiumBrowser::isConnected() {
    return m_connection && m_connection->isOpen();
}

void ChromiumBrowser::close() {
    if (m_process) {
        m_process->close();
        m_process.reset();
    }
}

std::shared_ptr<ChromiumTab> ChromiumBrowser::tabFor(const QString& targetId) {
    auto known = m_tabs.value(targetId).lock();
    if (!known) {
        known = std::make_shared<ChromiumTab>(shared_from_this(), targetId);
        m_tabs.insert(targetId, known);
    }
    return known;
}

QList<TabPtr> ChromiumBrowser::tabs() {
    QList<TabPtr> result;
    const int asked = m_targetsAhead.take(*m_connection);
    const auto targets =
        asked != 0 ? m_connection->wait(asked) : m_connection->call(QStringLiteral("Target.getTargets"));
    for (const QJsonValue& t : targets.result.value(QStringLiteral("targetInfos")).toArray()) {
        const QJsonObject info = t.toObject();
        if (info.value(QStringLiteral("type")).toString() == QLatin1String("page")) {
            result.append(tabFor(info.value(QStringLiteral("targetId")).toString()));
        }
    }
    return result;
}

TabPtr ChromiumBrowser::openTab(const QByteArray& url, bool newWindow) {
    QJsonObject params{{QStringLiteral("url"), QString::fromUtf8(url)}};
    if (newWindow) {
        params.insert(QStringLiteral("newWindow"), true);
    }
    const auto created = m_connection->call(QStringLiteral("Target.createTarget"), params);
    if (!created.ok) {
        return nullptr;
    }
    return tabFor(created.result.value(QStringLiteral("targetId")).toString());
}

void ChromiumBrowser::addSession(const QString& sessionId, const std::weak_ptr<ChromiumTab>& tab) {
    m_sessions.insert(sessionId, tab);
}

void ChromiumBrowser::removeSession(const QString& sessionId) {
    m_sessions.remove(sessionId);
}

int ChromiumBrowser::recordFocusInEveryPage() {
    // The browser attaches a session of ours to each page, those open now (before it answers) and
    // those opened later; the recorder goes in as each attaches (onEvent). Without an answer (a
    // browser that does not know the filter) pages simply have no recorded focus.
    const QJsonObject pagesOnly{{QStringLiteral("type"), QStringLiteral("page")}};
    return m_connection->post(QStringLiteral("Target.setAutoAttach"),
                              {{QStringLiteral("autoAttach"), true},
                               {QStringLiteral("waitForDebuggerOnStart"), false},
                               {QStringLiteral("flatten"), true},
                               {QStringLiteral("filter"), QJsonArray{pagesOnly}}});
}

QString ChromiumBrowser::focusSession(const QString& targetId) const {
    const QStringList sessions = m_focusSessions.value(targetId);
    return sessions.isEmpty() ? QString() : sessions.first();
}

bool ChromiumBrowser::preparesDocuments(const QString& sessionId) const {
    for (const QStringList& sessions : m_focusSessions) {
        if (sessions.contains(sessionId)) {
            return true;
        }
    }
    return false;
}

void ChromiumBrowser::onEvent(const QString& method, const QJsonObject& params, const QString& sessionId) {
    if (m_pagesAttached && sessionId.isEmpty() &&
        (method == QLatin1String("Target.attachedToTarget") || method == QLatin1String("Target.detachedFromTarget"))) {
        m_targetsAhead.drop(*m_connection);
    }
    if (sessionId.isEmpty() && method == QLatin1String("Target.attachedToTarget")) {
        // Ours, and the tabs' own sessions (attached on demand) alike: each gets the recorder in the
        // program's world, so that whichever lives longest can tell. The page helper goes along: each
        // document then starts with the world made and the helper in it, which a hot key would
        // otherwise wait for.
        const QJsonObject info = params.value(QStringLiteral("targetInfo")).toObject();
        const QString session = params.value(QStringLiteral("sessionId")).toString();
        if (info.value(QStringLiteral("type")).toString() == QLatin1String("page") && !session.isEmpty()) {
            m_focusSessions[info.value(QStringLiteral("targetId")).toString()].append(session);
            // New-document scripts run only where the page domain is enabled; the documents open now
            // get them at once either way.
            if (m_prepareNewDocuments) {
                m_connection->forget(m_connection->post(QStringLiteral("Page.enable"), {}, session));
            }
            m_connection->forget(
                m_connection->post(QStringLiteral("Page.addScriptToEvaluateOnNewDocument"),
                                   {{QStringLiteral("source"), QString::fromLatin1(kFocusRecorderScript) +
                                                                   QStringLiteral(";\n") + PageHelperSource()},
                                    {QStringLiteral("worldName"), QString::fromLatin1(kPageWorldName)},
                                    {QStringLiteral("runImmediately"), true}},
                                   session));
        }
    } else if (sessionId.isEmpty() && method == QLatin1String("Target.detachedFromTarget")) {
        const QString session = params.value(QStringLiteral("sessionId")).toString();
        for (auto it = m_focusSessions.begin(); it != m_focusSessions.end();) {
            it.value().removeAll(session);
            it = it.value().isEmpty() ? m_focusSessions.erase(it) : std::next(it);
        }
    }
    // A tab's own session ends (the tab closed, or its renderer went) with an event of the
    // browser's session, which names it.
    const QString session = sessionId.isEmpty() && method == QLatin1String("Target.detachedFromTarget")
                                ? params.value(QStringLiteral("sessionId")).toString()
                                : sessionId;
    if (session.isEmpty()) {
        return;
    }
    if (auto tab = m_sessions.value(session).lock()) {
        tab->onEvent(method, params, sessionId);
    }
}
