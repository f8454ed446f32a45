#pragma once

#include "PageModel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

// The browsers, and their tabs, that the program can reach. The desktop's browser windows are
// another matter (the window table); a tab names its browser's process so that the two can meet.

// Browser kinds, in the order of the program's executables table.
enum class BrowserKind { Chromium = 0, Chrome = 1, Edge = 2, Firefox = 3 };

class Tab {
public:
    virtual ~Tab() = default;

    // The title and address the tab shows.
    virtual QByteArray title() = 0;
    virtual QByteArray url() = 0;

    // The tab the user is in: its document has the focus.
    virtual bool hasFocus() = 0;
    // When the page last gained or lost the focus, in milliseconds since the epoch; 0 when unknown.
    // Where the desktop cannot tell which window is in front, the tab the user was in last.
    virtual double lastFocusedAt() { return 0; }
    // The tab is shown in its window (the active tab of a window that is not covered).
    virtual bool isVisible() = 0;
    // Sends ahead the question about the page's state that hasFocus() and isVisible() (and in some
    // backends title()) answer from; the next of them to be called takes the answer. A caller about
    // to ask every tab asks them all at once rather than one after another. An answer not taken
    // within a second is dropped.
    virtual void askState() {}
    // Sends ahead the questions that title() and url() answer from, for a caller about to wait for
    // something else (a read of the page) that they can come back with. Dropped after a second, as
    // askState()'s.
    virtual void askTitleAndUrl() {}
    // Loading: the document is not complete, or a navigation is in progress. *ok is false when
    // the tab cannot be asked (it has closed).
    virtual bool isBusy(bool* ok = nullptr) = 0;
    // The page has left a question about its state unanswered for seconds and still has not
    // answered it: it shows a dialog the program was not told of (one it showed before the program
    // came), or a script of its own does not end.
    virtual bool leftUnanswered() { return false; }

    // The page shown, with its frames; null when the tab has no document.
    virtual DocumentPtr document() = 0;
    // Starts loading url in this tab; false when the browser refused.
    virtual bool navigate(const QByteArray& url) = 0;

    // The browser process the tab belongs to (0 when unknown), and a key that is the same for
    // the tabs of one browser window.
    virtual qint64 browserPid() = 0;
    virtual QString windowKey() = 0;

    // Why the tab cannot be worked on (it closed, its renderer died, it shows a dialog that the
    // caller will not wait for, it stopped answering); empty while it can.
    virtual QString failure() { return {}; }
    // A page that shows a JavaScript dialog (an alert, say) answers nothing until it is closed. The
    // desktop program waits while the user answers it; a caller with nobody to answer it says so
    // and stops.
    enum class PageDialogs { WaitForUser, Fail };
    virtual void setPageDialogs(PageDialogs) {}
};

using TabPtr = std::shared_ptr<Tab>;

class Browser {
public:
    virtual ~Browser() = default;

    virtual QList<TabPtr> tabs() = 0;
    // A new tab in one of this browser's windows, or in a new window; null when refused.
    virtual TabPtr openTab(const QByteArray& url, bool newWindow) = 0;
    virtual qint64 pid() = 0;
    virtual QString version() = 0;
    virtual bool isConnected() = 0;
    // Started by this program, which closes it when it ends; false for a browser started elsewhere.
    virtual bool ownsProcess() const { return false; }
};

using BrowserPtr = std::shared_ptr<Browser>;

// Every browser the program can reach: the ones it started itself and the configured endpoints.
class BrowserSet {
public:
    virtual ~BrowserSet() = default;

    // Connects to whatever can be reached now; false with a reason when no browser can be.
    virtual bool reach(QString* error) = 0;
    virtual QList<BrowserPtr> browsers() = 0;
    // Starts a new browser of the program's own showing url; null with a reason when it cannot.
    virtual BrowserPtr startBrowser(const QByteArray& url, QString* error) = 0;
    // Closes the browsers this program started.
    virtual void closeStarted() {}
    // Browsers this program starts from now on run without a window (tests, the tool).
    virtual void setHeadless(bool) {}
    // Off: only the browsers the program started, not the configured endpoints (tests).
    virtual void setEndpointsEnabled(bool) {}

    // The tabs of every reached browser, browser by browser.
    QList<TabPtr> tabs() {
        QList<TabPtr> all;
        for (const BrowserPtr& browser : browsers()) {
            all += browser->tabs();
        }
        return all;
    }
};
