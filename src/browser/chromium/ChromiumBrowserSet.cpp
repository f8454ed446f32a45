/*
 * Gathers the browsers of two sources in m_reached: those attached through configured endpoints
 * and those started here over a pipe. Both ways end in ChromiumBrowser::create(), and only a
 * browser that it returns is recorded.
 */
#include "ChromiumBrowserSet.h"

#include "BrowserProcess.h"
#include "ChromiumBrowser.h"
#include "DevToolsConnection.h"
#include "DevToolsEndpoint.h"

namespace {
// A configured endpoint that does not answer costs a fraction of a second on each browser command.
constexpr int kEndpointTimeoutMs = 1500;
} // namespace

ChromiumBrowserSet::ChromiumBrowserSet(BrowserConfig config, QString dataFolder)
    : m_config(std::move(config)), m_dataFolder(std::move(dataFolder)) {}

// Defined here, where ChromiumBrowser is a complete type.
ChromiumBrowserSet::~ChromiumBrowserSet() = default;

BrowserPtr ChromiumBrowserSet::attach(const QString& text, QString* error) {
    DevToolsEndpoint endpoint;
    if (!DevToolsEndpoint::parse(text, &endpoint, error)) {
        return nullptr;
    }
    // The key comes from the parsed endpoint, not the given text, so different spellings that
    // parse to the same endpoint share one browser.
    const QString key = endpoint.toString();
    if (auto known = m_reached.attached(key)) {
        return known;
    }
    std::shared_ptr<DevToolsConnection> connection = endpoint.connect(kEndpointTimeoutMs, error);
    if (!connection) {
        return nullptr;
    }
    // Without a process the browser object owns nothing to end, so closing it leaves the browser
    // running.
    auto browser = ChromiumBrowser::create(connection, nullptr, error, m_prepareNewDocuments);
    if (browser) {
        m_reached.addAttached(key, browser);
    }
    return browser;
}

bool ChromiumBrowserSet::reach(QString* error) {
    QStringList reasons;
    if (m_endpointsEnabled) {
        for (const QString& endpoint : std::as_const(m_config.endpoints)) {
            if (endpoint.startsWith(QLatin1String("bidi:"), Qt::CaseInsensitive)) {
                continue; // a Firefox endpoint, reached over WebDriver BiDi
            }
            QString why;
            // A failed endpoint only adds its reason; the remaining ones are still tried.
            if (!attach(endpoint, &why)) {
                reasons.append(why);
            }
        }
    }
    return m_reached.anyLeft(reasons, error);
}

QList<BrowserPtr> ChromiumBrowserSet::browsers() {
    return m_reached.browsers();
}

BrowserPtr ChromiumBrowserSet::startBrowser(const QByteArray& url, QString* error) {
    BrowserLaunchOptions options;
    options.executable = m_config.executable;
    options.dataFolder = m_dataFolder;
    options.headless = m_headless;
    options.url = QString::fromUtf8(url);
    auto process = BrowserProcess::start(options, error);
    if (!process) {
        return nullptr;
    }
    // Fetched before the process is moved away in the next call, since the order in which
    // arguments are evaluated is not fixed. If create() fails, the process goes down with the
    // object that took it over.
    auto connection = process->connection();
    auto browser = ChromiumBrowser::create(connection, std::move(process), error, m_prepareNewDocuments);
    if (browser) {
        m_reached.addStarted(browser);
    }
    return browser;
}

void ChromiumBrowserSet::closeStarted() {
    m_reached.closeStarted();
}
