#pragma once

#include "Browser.h"
#include "ReachedBrowsers.h"

#include <QString>
#include <QStringList>
#include <memory>

class FirefoxBrowser;

// Every Firefox reachable over WebDriver BiDi: the ones this program started, and the configured
// loopback endpoints "bidi:HOST:PORT" of Firefoxes started elsewhere with --remote-debugging-port.
class FirefoxBrowserSet : public BrowserSet {
public:
    // endpoints: the browser/endpoints entries; those without the "bidi:" prefix belong to the
    // DevTools side and are passed over. executable: empty for firefox-esr or firefox on PATH.
    FirefoxBrowserSet(QStringList endpoints, QString dataFolder, QString executable = {});
    ~FirefoxBrowserSet() override;

    bool reach(QString* error) override;
    QList<BrowserPtr> browsers() override;
    BrowserPtr startBrowser(const QByteArray& url, QString* error) override;

    void setHeadless(bool headless) override { m_headless = headless; }
    void setEndpointsEnabled(bool enabled) override { m_endpointsEnabled = enabled; }
    // Whether the Firefoxes reached from now on at endpoints follow their pages (see
    // FirefoxBrowser::create()); those the program starts always do. On by default.
    void setFollowPages(bool follow) { m_followPages = follow; }
    // Adds one endpoint (HOST:PORT, with or without the "bidi:" prefix, loopback only) and connects to it.
    BrowserPtr attach(const QString& endpoint, QString* error);
    void closeStarted() override;
    // Also ends the program's session in every Firefox reached at an endpoint, which would otherwise
    // shut every later client out (Firefox allows one session at a time) if this program died now.
    void closeAll();

    // Whether a browser/endpoints entry names a BiDi endpoint.
    static bool isBidiEndpoint(const QString& entry);

private:
    QStringList m_endpoints;
    QString m_dataFolder;
    QString m_executable;
    bool m_headless = false;
    bool m_endpointsEnabled = true;
    bool m_followPages = true;
    ReachedBrowsers<FirefoxBrowser> m_reached;
};
