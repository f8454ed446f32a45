#include "FirefoxBrowser.h"

#include "BidiConnection.h"
#include "FirefoxProcess.h"
#include "FirefoxTab.h"
#include "PageScript.h"

#include <QJsonArray>

namespace {
const QString kContext = QStringLiteral("context");
// Long enough for a browser at work to answer, short enough not to hold up the end of the program.
constexpr int kSessionEndTimeoutMs = 2000;
} // namespace

FirefoxBrowser::FirefoxBrowser(std::shared_ptr<BidiConnection> connection, std::unique_ptr<FirefoxProcess> process)
    : m_connection(std::move(connection)), m_process(std::move(process)) {}

std::shared_ptr<FirefoxBrowser> FirefoxBrowser::create(std::shared_ptr<BidiConnection> connection,
                                                       std::unique_ptr<FirefoxProcess> process, QString* error,
                                                       bool followPages) {
    // Dialogs stay open for the user to answer: the session leaves them alone.
    const QJsonObject capabilities{{QStringLiteral("alwaysMatch"),
                                    QJsonObject{{QStringLiteral("unhandledPromptBehavior"),
                                                 QJsonObject{{QStringLiteral("default"), QStringLiteral("ignore")}}}}}};
    const auto session =
        connection->call(QStringLiteral("session.new"), {{QStringLiteral("capabilities"), capabilities}});
    if (!session.ok) {
        if (error) {
            *error = QStringLiteral("Firefox refused a session: %1")
                         .arg(session.message.isEmpty() ? session.error : session.message);
            if (session.message.contains(QLatin1String("Maximum number of active sessions"))) {
                // Firefox keeps the session of a client that ended without closing it (killed, or
                // crashed) and accepts no other until it restarts.
                *error += QStringLiteral(" (Firefox allows one automation session at a time, and another program "
                                         "holds it; one left by a program that did not end normally is freed "
                                         "only when Firefox restarts)");
            }
        }
        return nullptr;
    }
    std::shared_ptr<FirefoxBrowser> browser(new FirefoxBrowser(connection, std::move(process)));
    const QJsonObject granted = session.result.value(QStringLiteral("capabilities")).toObject();
    browser->m_version = granted.value(QStringLiteral("browserVersion")).toString();
    // The browser's main process, which owns its windows; a browser started elsewhere has one too.
    browser->m_pid = granted.value(QStringLiteral("moz:processID")).toInteger();
    connect(connection.get(), &BidiConnection::eventReceived, browser.get(), &FirefoxBrowser::onEvent);
    if (!followPages) {
        // Firefox takes 6 to 16 ms over the subscription and answers nothing else meanwhile: up to
        // a third of all that the tool's capture of a large page asks of it.
        return browser;
    }
    const auto subscribed =
        connection->call(QStringLiteral("session.subscribe"),
                         {{QStringLiteral("events"), QJsonArray{QStringLiteral("browsingContext")}}});
    if (!subscribed.ok) {
        if (error) {
            *error = QStringLiteral("Firefox refused the events: %1").arg(subscribed.message);
        }
        return nullptr;
    }
    // Each new document starts with the program's sandbox made and the page helper in it, which a hot
    // key would otherwise wait for; documents already open get it with the first script.
    browser->m_preloadsHelper = true;
    connection->forget(
        connection->post(QStringLiteral("script.addPreloadScript"),
                         {{QStringLiteral("functionDeclaration"), QStringLiteral("() => ") + PageHelperSource()},
                          {QStringLiteral("sandbox"), QString::fromLatin1(kPageWorldName)}}));
    return browser;
}

FirefoxBrowser::~FirefoxBrowser() {
    endSession();
}

void FirefoxBrowser::endSession() {
    if (!m_process && m_connection->isOpen()) {
        // The user's browser stays; only the program's session ends. Firefox allows one session at a
        // time, so the end is waited for: a message still queued when the socket closes or the
        // process exits never arrives, and the session would shut out every later client until the
        // browser restarts.
        m_connection->call(QStringLiteral("session.end"), {}, kSessionEndTimeoutMs);
    }
}

bool FirefoxBrowser::isConnected() {
    return m_connection->isOpen();
}

qint64 FirefoxBrowser::pid() {
    if (m_pid == 0 && m_process) {
        return m_process->pid();
    }
    return m_pid;
}

void FirefoxBrowser::close() {
    if (m_process) {
        m_process->close();
    }
    endSession();
    m_connection->close();
}

void FirefoxBrowser::noteParent(const QString& context, const QString& parent) {
    if (!parent.isEmpty()) {
        m_parents.insert(context, parent);
    }
}

QString FirefoxBrowser::topOf(QString context) const {
    for (int depth = 0; depth < 64; ++depth) {
        const auto parent = m_parents.constFind(context);
        if (parent == m_parents.cend()) {
            break;
        }
        context = parent.value();
    }
    return context;
}

void FirefoxBrowser::onEvent(const QString& method, const QJsonObject& params) {
    const QString context = params.value(kContext).toString();
    if (method == QLatin1String("browsingContext.contextCreated")) {
        noteParent(context, params.value(QStringLiteral("parent")).toString());
    }
    const QString top = topOf(context);
    if (auto tab = m_tabs.value(top).lock()) {
        tab->onEvent(method, params, context == top);
    }
    if (method == QLatin1String("browsingContext.contextDestroyed")) {
        m_parents.remove(context);
        if (context == top) {
            m_tabs.remove(top);
        }
    }
}

std::shared_ptr<FirefoxTab> FirefoxBrowser::tabFor(const QString& context) {
    if (auto known = m_tabs.value(context).lock()) {
        return known;
    }
    auto tab = std::make_shared<FirefoxTab>(shared_from_this(), context);
    m_tabs.insert(context, tab);
    return tab;
}

QList<TabPtr> FirefoxBrowser::tabs() {
    QList<TabPtr> all;
    // The whole tree, frames too: the tab the program goes on to work on has its frames read with it.
    const auto tree = m_connection->call(QStringLiteral("browsingContext.getTree"));
    if (!tree.ok) {
        return all;
    }
    for (const QJsonValue& info : tree.result.value(QStringLiteral("contexts")).toArray()) {
        auto tab = tabFor(info.toObject().value(kContext).toString());
        tab->takeTree(info.toObject());
        all.append(tab);
    }
    return all;
}

TabPtr FirefoxBrowser::openTab(const QByteArray& url, bool newWindow) {
    const auto created =
        m_connection->call(QStringLiteral("browsingContext.create"),
                           {{QStringLiteral("type"), newWindow ? QStringLiteral("window") : QStringLiteral("tab")}});
    if (!created.ok) {
        return nullptr;
    }
    auto tab = tabFor(created.result.value(kContext).toString());
    if (!url.isEmpty() && !tab->navigate(url)) {
        return nullptr;
    }
    return tab;
}
