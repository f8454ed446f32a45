#pragma once

#include "Browser.h"
#include "BrowserConfig.h"
#include "ReachedBrowsers.h"

#include <QString>
#include <QStringList>
#include <memory>

class ChromiumBrowser;

// Every browser reachable over the DevTools Protocol: the ones this program started over the pipe,
// and the configured loopback endpoints of browsers started elsewhere.
class ChromiumBrowserSet : public BrowserSet {
public:
    ChromiumBrowserSet(BrowserConfig config, QString dataFolder);
    ~ChromiumBrowserSet() override;

    bool reach(QString* error) override;
    QList<BrowserPtr> browsers() override;
    BrowserPtr startBrowser(const QByteArray& url, QString* error) override;

    void setHeadless(bool headless) override { m_headless = headless; }
    void setEndpointsEnabled(bool enabled) override { m_endpointsEnabled = enabled; }
    // Whether every page also gets the focus recorder and the page helper in the documents it opens
    // later (the default). A program that ends with its command does without: those scripts end
    // with its session, and enabling the page domain in every page costs the first page it reads
    // a few milliseconds.
    void setNewDocumentsPrepared(bool prepared) { m_prepareNewDocuments = prepared; }
    // Adds one endpoint (HOST:PORT, loopback only) and connects to it.
    BrowserPtr attach(const QString& endpoint, QString* error);
    void closeStarted() override;

private:
    BrowserConfig m_config;
    QString m_dataFolder;
    bool m_headless = false;
    bool m_endpointsEnabled = true;
    bool m_prepareNewDocuments = true;
    ReachedBrowsers<ChromiumBrowser> m_reached;
};
