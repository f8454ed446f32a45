#pragma once

#include "Browser.h"

class DesktopWindows;
class Reporter;
class Waiter;

// A fill that Go or the batch submit asks for acts on this browser window (and, where known, this
// very tab) instead of the window in front. Not set: window 0 and no tab.
struct FillTarget {
    quint32 window = 0;
    TabPtr tab;
    bool isSet() const { return window != 0 || tab != nullptr; }
    void clear() { *this = FillTarget(); }
};

// What Go needs from the program around the browser steps.
class GoHost {
public:
    virtual ~GoHost() = default;
    virtual void minimizeMainWindow() = 0;
    // The fill request: fills the page with the form Go was pressed on, and returns afterwards.
    virtual void requestFill(int mode) = 0;
};

// Go's pauses and time limits; scale shortens all of them alike (tests).
struct GoTimings {
    double scale = 1.0;
    int ms(int milliseconds) const { return int(milliseconds * scale); }
};

// The fill Go asks for after loading: -1 none ("No action"), 0 fill, 1 fill and submit.
int GoFillMode(qint32 fillAction);

// The browser steps of Go: opens url in the same tab, a new tab or a new window (afterGoAction
// 0, 1, 2) of the browser nearest the top of the desktop, or in a browser it starts when none can be
// reached; waits for the window and the page within their limits; then asks for the fill with
// fillTarget set, and clears it afterwards. False when no browser could be had (reported).
bool OpenFormPageInBrowser(const QByteArray& url, qint32 afterGoAction, bool minimizeAfterGo, int fillMode,
                           BrowserSet& browsers, DesktopWindows* windows, FillTarget& fillTarget, GoHost& host,
                           Waiter& waiter, Reporter& reporter, const GoTimings& timings = GoTimings());

// The same-window pairing used by Go and the batch: the desktop window that shows tab, or 0.
quint32 WindowOfTab(Tab& tab, const QList<TabPtr>& allTabs, DesktopWindows* windows);

// Waits until the tab has loaded (or limitMs has passed) and shows a real page, as Go does.
void WaitForPage(Tab& tab, int limitMs, Waiter& waiter, const GoTimings& timings = GoTimings());
