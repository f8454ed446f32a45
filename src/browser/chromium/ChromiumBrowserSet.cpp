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

ChromiumBrowserSet::~ChromiumBrowserSet() = default;

BrowserPtr ChromiumBrowserSet::attach(const QString& text, QString* error) {
    DevToolsEndpoint endpoint;
    if (!DevToolsEndpoint::parse(text, &endpoint, error)) {
        return nullptr;
    }
    const QString key = endpoint.toString();
    if (auto known = m_attached.value(key); known && known->isConnected()) {
        return known;
    }
    m_attached.remove(key);
    std::shared_ptr<DevToolsConnection> connection = endpoint.connect(kEndpointTimeoutMs, error);
    if (!connection) {
        return nullptr;
    }
    auto browser = ChromiumBrowser::create(connection, nullptr, error);
    if (browser) {
        m_attached.insert(key, browser);
    }
    return browser;
}

bool ChromiumBrowserSet::reach(QString* error) {
    QStringList reasons;
    m_started.removeIf([](const auto& browser) { return !browser->isConnected(); });
    if (m_endpointsEnabled) {
        for (const QString& endpoint : std::as_const(m_config.endpoints)) {
            if (endpoint.startsWith(QLatin1String("bidi:"), Qt::CaseInsensitive)) {
                continue; // a Firefox endpoint, reached over WebDriver BiDi
            }
            QString why;
            if (!attach(endpoint, &why)) {
                reasons.append(why);
            }
        }
    }
    for (auto it = m_attached.begin(); it != m_attached.end();) {
        it = it.value()->isConnected() ? std::next(it) : m_attached.erase(it);
    }
    if (m_started.isEmpty() && m_attached.isEmpty()) {
        if (error) {
            *error = reasons.isEmpty() ? QStringLiteral("no browser was started") : reasons.join(QLatin1Char('\n'));
        }
        return false;
    }
    return true;
}

QList<BrowserPtr> ChromiumBrowserSet::browsers() {
    QList<BrowserPtr> all;
    for (const auto& browser : std::as_const(m_started)) {
        if (browser->isConnected()) {
            all.append(browser);
        }
    }
    for (const auto& browser : std::as_const(m_attached)) {
        if (browser->isConnected()) {
            all.append(browser);
        }
    }
    return all;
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
    auto connection = process->connection();
    auto browser = ChromiumBrowser::create(connection, std::move(process), error);
    if (browser) {
        m_started.append(browser);
    }
    return browser;
}

void ChromiumBrowserSet::closeStarted() {
    for (const auto& browser : std::as_const(m_started)) {
        browser->close();
    }
    m_started.clear();
}
