#include "OpenFormPage.h"

#include "DesktopWindows.h"
#include "Reporter.h"
#include "Waiter.h"

#include <QElapsedTimer>

namespace {

enum GoFlags { SameTab = 0, NewWindow = 1, NewTab = 0x800 };

int flagsFor(qint32 afterGoAction) {
    switch (afterGoAction) {
    case 1:
        return NewTab; // every browser here has tabs
    case 2:
        return NewWindow;
    default:
        return SameTab;
    }
}

struct Entry {
    TabPtr tab;
    quint32 window = 0;
    bool visible = false;
};

// Every reachable tab with the desktop window that shows it.
QList<Entry> listEntries(BrowserSet& browsers, DesktopWindows* windows, bool withVisibility) {
    QList<Entry> entries;
    QString ignored;
    if (!browsers.reach(&ignored)) {
        return entries;
    }
    const QList<TabPtr> tabs = browsers.tabs();
    if (withVisibility) {
        for (const TabPtr& tab : tabs) {
            tab->askState(); // all at once: the loop below takes the answers
        }
    }
    for (const TabPtr& tab : tabs) {
        Entry entry{tab, WindowOfTab(*tab, tabs, windows), withVisibility && tab->isVisible()};
        entries.append(entry);
    }
    return entries;
}

// The z-order walk: the first window from the top that shows a listed entry which fits.
bool walkWindows(const QList<Entry>& entries, DesktopWindows* windows, bool activeTabOnly, TabPtr* tab,
                 quint32* window) {
    if (windows && windows->available()) {
        for (const DesktopWindow& w : windows->windowsTopFirst()) {
            for (const Entry& entry : entries) {
                if (entry.window == w.handle && (!activeTabOnly || entry.visible)) {
                    *tab = entry.tab;
                    *window = w.handle;
                    return true;
                }
            }
        }
        return false;
    }
    // Without windows to look at, the browsers' own order stands in for the stacking order.
    for (const Entry& entry : entries) {
        if (!activeTabOnly || entry.visible) {
            *tab = entry.tab;
            *window = 0;
            return true;
        }
    }
    return false;
}

// Waits for a new browser window or tab to show up (the number of tabs changes), and takes the
// topmost window holding the current tab as the target.
void waitForBrowserWindow(qsizetype previousCount, int limitMs, BrowserSet& browsers, DesktopWindows* windows,
                          const TabPtr& current, quint32* target, Waiter& waiter, const GoTimings& timings) {
    waiter.wait(timings.ms(3000));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timings.ms(limitMs)) {
        const QList<Entry> entries = listEntries(browsers, windows, false);
        for (const Entry& entry : entries) {
            if (entry.tab == current && entry.window != 0) {
                *target = entry.window;
            }
        }
        if (entries.size() != previousCount) {
            return;
        }
        // A short breath between two looks, so that the browser's answers keep coming.
        waiter.wait(10);
    }
}

} // namespace

int GoFillMode(qint32 fillAction) {
    switch (fillAction) {
    case 0:
        return -1;
    case 2:
        return 1;
    default:
        return 0;
    }
}

quint32 WindowOfTab(Tab& tab, const QList<TabPtr>& allTabs, DesktopWindows* windows) {
    if (!windows || !windows->available() || tab.browserPid() == 0) {
        return 0;
    }
    QList<DesktopWindow> ofBrowser;
    for (const DesktopWindow& w : windows->windowsTopFirst()) {
        if (w.visible && w.pid == tab.browserPid()) {
            ofBrowser.append(w);
        }
    }
    if (ofBrowser.size() <= 1) {
        return ofBrowser.isEmpty() ? 0 : ofBrowser.first().handle;
    }
    // Several windows of one browser: the window's title names the tab it shows.
    const QString key = tab.windowKey();
    for (const TabPtr& other : allTabs) {
        if (other->browserPid() != tab.browserPid() || other->windowKey() != key || !other->isVisible()) {
            continue;
        }
        const QByteArray title = other->title();
        for (const DesktopWindow& w : ofBrowser) {
            if (!title.isEmpty() && w.title.startsWith(title)) {
                return w.handle;
            }
        }
    }
    return 0;
}

void WaitForPage(Tab& tab, int limitMs, Waiter& waiter, const GoTimings& timings) {
    QElapsedTimer clock;
    clock.start();
    const int limit = timings.ms(limitMs);
    for (;;) {
        bool ok = false;
        const bool busy = tab.isBusy(&ok);
        // A tab that cannot be worked on (closed, its renderer dead, a dialog nobody will answer)
        // will not finish loading for the wait.
        if (!ok || !busy || clock.elapsed() >= limit || !tab.failure().isEmpty()) {
            break;
        }
        waiter.wait(timings.ms(200));
    }
    for (;;) {
        if (!tab.failure().isEmpty()) {
            break;
        }
        const QByteArray url = tab.url();
        const QByteArray title = tab.title();
        const bool blank = (url.isEmpty() || url == "about:blank") && (title.isEmpty() || title == "about:blank");
        if (!blank || clock.elapsed() >= limit) {
            break;
        }
        waiter.wait(timings.ms(200));
    }
    waiter.wait(timings.ms(100));
}

bool OpenFormPageInBrowser(const QByteArray& url, qint32 afterGoAction, bool minimizeAfterGo, int fillMode,
                           BrowserSet& browsers, DesktopWindows* windows, FillTarget& fillTarget, GoHost& host,
                           Waiter& waiter, Reporter& reporter, const GoTimings& timings) {
    int flags = flagsFor(afterGoAction);

    // The browser nearest the top: for the same tab its active tab, else any of its tabs.
    const QList<Entry> entries = listEntries(browsers, windows, true);
    const qsizetype initialCount = entries.size();
    TabPtr current;
    quint32 target = 0;
    bool started = false;
    if (initialCount > 0) {
        walkWindows(entries, windows, flags == SameTab, &current, &target);
    }
    if (!current) {
        // None running (or none the program can reach): start one.
        QString error;
        BrowserPtr browser = browsers.startBrowser("about:blank", &error);
        const QList<TabPtr> tabs = browser ? browser->tabs() : QList<TabPtr>();
        if (tabs.isEmpty()) {
            reporter.message(QStringLiteral("Error!"), QString(),
                             QStringLiteral("Couldn't open the browser.") +
                                 (error.isEmpty() ? QString() : QStringLiteral("\n") + error));
            return false;
        }
        current = tabs.first();
        started = true;
        flags = SameTab;
        waitForBrowserWindow(0, 7000, browsers, windows, current, &target, waiter, timings);
    }

    if (minimizeAfterGo) {
        host.minimizeMainWindow();
    }

    if (flags == SameTab) {
        current->navigate(url);
    } else {
        // The new tab or window belongs to the browser of the tab found above.
        BrowserPtr owner;
        for (const BrowserPtr& browser : browsers.browsers()) {
            if (browser->tabs().contains(current)) {
                owner = browser;
                break;
            }
        }
        TabPtr opened = owner ? owner->openTab(url, flags == NewWindow) : nullptr;
        if (opened) {
            current = opened;
        } else {
            current->navigate(url);
        }
    }

    if (started || flags != SameTab) {
        waitForBrowserWindow(initialCount, 8000, browsers, windows, current, &target, waiter, timings);
        waitForBrowserWindow(initialCount, 7000, browsers, windows, current, &target, waiter, timings);
    }

    waiter.wait(timings.ms(500));
    if (flags == NewWindow) {
        // The fill looks for the new window itself.
        target = 0;
    }
    fillTarget.window = target;
    fillTarget.tab = current;

    if (flags != SameTab) {
        WaitForPage(*current, 20000, waiter, timings);
        WaitForPage(*current, 10000, waiter, timings);
    } else {
        WaitForPage(*current, 10000, waiter, timings);
        WaitForPage(*current, 5000, waiter, timings);
    }
    waiter.wait(timings.ms(2000));

    if (fillMode >= 0) {
        host.requestFill(fillMode);
    }
    fillTarget.clear();
    return true;
}
