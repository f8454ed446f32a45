#pragma once

#include "Browser.h"
#include "BrowserAccess.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>

class ChromiumBrowser;

// The browsers the program reaches: the ones it started itself over the pipe ("Open browser"), and
// the DevTools endpoints of bramblequill.ini for a browser the user started with remote debugging.
//
// The tab the user is looking at is the one whose document has the focus, else the only visible
// one: the tab search that decides when the desktop's windows cannot be seen.
class LiveBrowsers : public BrowserAccess {
public:
    explicit LiveBrowsers(const QString& dataFolder);
    ~LiveBrowsers() override;

    TargetPagePtr FindTargetBrowser(TargetPurpose purpose, Reporter& reporter) override;
    bool OpenBrowser(QString* error) override;

    // Every reachable browser, connecting to the configured endpoints that answer.
    QList<BrowserPtr> reachableBrowsers();

    static QString noBrowserText(TargetPurpose purpose);

private:
    QString m_dataFolder;
    QList<std::shared_ptr<ChromiumBrowser>> m_started;
    QHash<QString, std::shared_ptr<ChromiumBrowser>> m_attached; // by endpoint
};
