#pragma once

#include "OpenFormPage.h"
#include "PageModel.h"
#include "Reporter.h"

#include <QByteArray>
#include <QString>
#include <memory>

// The tab the user is looking at, as the hot-key commands read it.
class TargetPage {
public:
    virtual ~TargetPage() = default;
    virtual QByteArray title() = 0;
    virtual QByteArray url() = 0;
    // Null when the tab has no document.
    virtual DocumentPtr document() = 0;
};

using TargetPagePtr = std::shared_ptr<TargetPage>;

enum class TargetPurpose { Save, Fill };

// What the hot-key commands need of the live browsers.
class BrowserAccess {
public:
    virtual ~BrowserAccess() = default;
    // The tab the user is looking at; null after the reason has been reported.
    virtual TargetPagePtr FindTargetBrowser(TargetPurpose purpose, Reporter& reporter) = 0;
    // Starts the program's own browser (the tray's "Open browser"); false with a reason.
    virtual bool OpenBrowser(QString* error) = 0;
    // Go's browser steps (see OpenFormPageInBrowser); false when no browser could be had.
    virtual bool OpenFormPage(const QByteArray& /*url*/, qint32 /*afterGoAction*/, bool /*minimizeAfterGo*/,
                              int /*fillMode*/, GoHost& /*host*/, Waiter& /*waiter*/, Reporter& /*reporter*/) {
        return false;
    }
};
