#pragma once

#include "Browser.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

class ChromiumBrowser;

// The platform settings of the browser side, from bramblequill.ini in the data folder.
struct BrowserConfig {
    QString executable;                                      // browser/executable
    QStringList endpoints{QStringLiteral("127.0.0.1:9222")}; // browser/endpoints

    static BrowserConfig load(const QString& dataFolder);
};

// Every browser reachable over the DevTools Protocol: the ones this program started over the pipe,
// and the configured loopback endpoints of browsers started elsewhere.
class ChromiumBrowserSet : public BrowserSet {
public:
    ChromiumBrowserSet(BrowserConfig config, QString dataFolder);
    ~ChromiumBrowserSet() override;

    bool reach(QString* error) override;
    QList<BrowserPtr> browsers() override;
    BrowserPtr startBrowser(const QByteArray& url, QString* error) override;

    // Browsers this program starts from now on run without a window.
    void setHeadless(bool headless) { m_headless = headless; }
    // Only the browsers the program started, not the configured endpoints.
    void setEndpointsEnabled(bool enabled) { m_endpointsEnabled = enabled; }
    // Adds one endpoint (HOST:PORT, loopback only) and connects to it.
    BrowserPtr attach(const QString& endpoint, QString* error);
    // Closes the browsers this program started.
    void closeStarted();

private:
    BrowserConfig m_config;
    QString m_dataFolder;
    bool m_headless = false;
    bool m_endpointsEnabled = true;
    QList<std::shared_ptr<ChromiumBrowser>> m_started;
    QHash<QString, std::shared_ptr<ChromiumBrowser>> m_attached; // by endpoint
};
