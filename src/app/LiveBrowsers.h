#pragma once

#include "AnyBrowserSet.h"
#include "BrowserAccess.h"
#include "OpenFormPage.h"
#include "X11DesktopWindows.h"

#include <QString>
#include <memory>

// The browsers the program reaches (the ones it started with "Open browser" and the endpoints of
// bramblequill.ini, Chromium's and Firefox's) and the desktop's windows, for the hot-key commands.
class LiveBrowsers : public BrowserAccess {
public:
    explicit LiveBrowsers(const QString& dataFolder);
    ~LiveBrowsers() override;

    TargetPagePtr FindTargetBrowser(TargetPurpose purpose, Reporter& reporter) override;
    bool OpenBrowser(QString* error) override;
    bool OpenFormPage(const QByteArray& url, qint32 afterGoAction, bool minimizeAfterGo, int fillMode, GoHost& host,
                      Waiter& waiter, Reporter& reporter) override;
    // Go's pauses; shortened by the tests.
    void setGoTimings(const GoTimings& timings) { m_goTimings = timings; }

    AnyBrowserSet& browserSet() { return *m_browsers; }
    // Set by Go and the batch submit for the fill they ask for.
    FillTarget& fillTarget() { return m_fillTarget; }

private:
    std::unique_ptr<AnyBrowserSet> m_browsers;
    X11DesktopWindows m_windows;
    FillTarget m_fillTarget;
    GoTimings m_goTimings;
};
