/*
 * Keeps the Firefoxes the program can use, both those it starts and those it attaches to at
 * configured endpoints. reach() runs attach() on each stored endpoint, and startBrowser() launches
 * a process; both end in FirefoxBrowser::create(), which opens the session, and only a browser
 * that got one is added to m_reached. That collection then serves listing and closing.
 */
#include "FirefoxBrowserSet.h"

#include "BidiConnection.h"
#include "DevToolsEndpoint.h"
#include "FirefoxBrowser.h"
#include "FirefoxProcess.h"
#include "WebSocketTransport.h"

namespace {
// A configured endpoint that does not answer costs a fraction of a second on each browser command.
constexpr int kEndpointTimeoutMs = 1500;
const QString kPrefix = QStringLiteral("bidi:");
} // namespace

bool FirefoxBrowserSet::isBidiEndpoint(const QString& entry) {
    // Case and surrounding blanks do not matter, so " BIDI:localhost:9222" counts; attach() can
    // therefore cut the prefix by its length alone.
    return entry.trimmed().startsWith(kPrefix, Qt::CaseInsensitive);
}

FirefoxBrowserSet::FirefoxBrowserSet(QStringList endpoints, QString dataFolder, QString executable)
    : m_dataFolder(std::move(dataFolder)), m_executable(std::move(executable)) {
    for (const QString& entry : std::as_const(endpoints)) {
        if (isBidiEndpoint(entry)) {
            m_endpoints.append(entry.trimmed());
        }
    }
}

FirefoxBrowserSet::~FirefoxBrowserSet() = default;

BrowserPtr FirefoxBrowserSet::attach(const QString& text, QString* error) {
    QString address = text.trimmed();
    if (isBidiEndpoint(address)) {
        address = address.mid(kPrefix.size());
    }
    // The same rule as for DevTools endpoints: a remote-control port of a browser is never reached
    // on another machine.
    DevToolsEndpoint endpoint;
    // Parsing comes before any connection, so a refused address is never contacted.
    if (!DevToolsEndpoint::parse(address, &endpoint, error)) {
        // The reason names the entry as the user wrote it in bramblequill.ini.
        if (error) {
            error->replace(QStringLiteral("The DevTools endpoint \"%1\"").arg(address),
                           QStringLiteral("The Firefox endpoint \"bidi:%1\"").arg(address));
        }
        return nullptr;
    }
    // The key comes from the parsed address without its prefix, so "bidi:localhost:9222" and
    // "localhost:9222" find the same browser. Connecting again instead would ask for a second
    // session, which Firefox refuses while the first is open.
    const QString key = endpoint.toString();
    if (auto known = m_reached.attached(key)) {
        return known;
    }
    auto transport = std::make_unique<WebSocketTransport>();
    QString why;
    if (!transport->open(BidiSessionUrl(endpoint.host, endpoint.port), kEndpointTimeoutMs, &why)) {
        if (error) {
            *error = QStringLiteral("nothing answers at bidi:%1").arg(key);
        }
        return nullptr;
    }
    // The null process marks the browser as not owned: closing it ends the session and leaves
    // Firefox running.
    auto browser =
        FirefoxBrowser::create(std::make_shared<BidiConnection>(std::move(transport)), nullptr, error, m_followPages);
    if (browser) {
        m_reached.addAttached(key, browser);
    }
    return browser;
}

bool FirefoxBrowserSet::reach(QString* error) {
    QStringList reasons;
    if (m_endpointsEnabled) {
        for (const QString& endpoint : std::as_const(m_endpoints)) {
            QString why;
            // A failed endpoint only adds its reason, and the remaining ones are still tried.
            if (!attach(endpoint, &why)) {
                reasons.append(why);
            }
        }
    }
    return m_reached.anyLeft(reasons, error);
}

QList<BrowserPtr> FirefoxBrowserSet::browsers() {
    return m_reached.browsers();
}

BrowserPtr FirefoxBrowserSet::startBrowser(const QByteArray& url, QString* error) {
    FirefoxLaunchOptions options;
    options.executable = m_executable;
    options.dataFolder = m_dataFolder;
    options.headless = m_headless;
    options.url = QString::fromUtf8(url);
    auto process = FirefoxProcess::start(options, error);
    if (!process) {
        return nullptr;
    }
    // Taken before the process is moved into create(): within that one call the move could come
    // first and leave the pointer empty.
    auto connection = process->connection();
    auto browser = FirefoxBrowser::create(connection, std::move(process), error);
    if (browser) {
        m_reached.addStarted(browser);
    }
    return browser;
}

void FirefoxBrowserSet::closeStarted() {
    m_reached.closeStarted();
}

void FirefoxBrowserSet::closeAll() {
    m_reached.closeAll();
}
