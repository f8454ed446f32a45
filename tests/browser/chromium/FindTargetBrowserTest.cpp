// Which window and tab a save or fill acts on, over a plain desktop and plain tabs.
#include "FindTargetBrowser.h"

#include "DesktopWindows.h"
#include "ScriptedReporter.h"

#include <gtest/gtest.h>

namespace {

// Checks how FindTargetBrowser picks a window and a tab, with hand-set fakes in place of the
// desktop and the browsers. A test fills the fake desktop's window stack and front handle and adds
// tabs to the one fake browser; the fixture's find() then runs the search and leaves the result in
// target, while messages collect in the scripted reporter. A window and its tabs belong together
// by process id, so both must be given the same pid to match. Tabs, activated handles and messages
// outlive a search, so a test that runs several clears what the next must not see.
struct PlainTab : Tab {
    PlainTab(QByteArray t, qint64 p, bool f, bool v) : titleText(std::move(t)), pid(p), focus(f), visible(v) {}
    QByteArray titleText;
    qint64 pid;
    bool focus;
    bool visible;
    // Zero stands for a page that does not know when it had the focus. With focus false as well,
    // the search without windows has nothing to choose the tab by.
    double focusedAt = 0;
    bool unanswered = false; // holds its answers back, as behind a dialog the program was not told of
    QByteArray title() override { return titleText; }
    QByteArray url() override { return "http://example.test/" + titleText; }
    bool hasFocus() override { return focus; }
    double lastFocusedAt() override { return focusedAt; }
    bool isVisible() override { return visible; }
    bool isBusy(bool* ok) override {
        if (ok) {
            *ok = true;
        }
        return false;
    }
    bool leftUnanswered() override { return unanswered; }
    DocumentPtr document() override { return nullptr; }
    bool navigate(const QByteArray&) override { return true; }
    qint64 browserPid() override { return pid; }
    // Tabs with the same pid share a key and so count as one window; different pids give different
    // windows.
    QString windowKey() override { return QString::number(pid); }
};

// One fake browser holds the tabs of several processes, so its own pid() is just 0 and each tab's
// browserPid() tells whose it is.
struct PlainBrowser : Browser {
    QList<TabPtr> all;
    QList<TabPtr> tabs() override { return all; }
    TabPtr openTab(const QByteArray&, bool) override { return nullptr; }
    qint64 pid() override { return 0; }
    QString version() override { return {}; }
    bool isConnected() override { return true; }
};

struct PlainBrowsers : BrowserSet {
    std::shared_ptr<PlainBrowser> browser = std::make_shared<PlainBrowser>();
    bool reachable = true;
    // The error string stays untouched on failure, so the message a test expects for an
    // unreachable browser cannot come from here.
    bool reach(QString*) override { return reachable; }
    QList<BrowserPtr> browsers() override { return {browser}; }
    BrowserPtr startBrowser(const QByteArray&, QString*) override { return nullptr; }
};

struct PlainDesktop : DesktopWindows {
    bool ewmh = true;
    bool everyWindow = true; // false: a Wayland session, where only XWayland windows are listed
    // Handle 0 means that no window is in front.
    quint32 front = 0;
    QList<DesktopWindow> stack; // top first
    // Handles in the order they were activated. Nothing but a test empties the list, so comparing
    // it with one handle also proves that there was a single activation.
    QList<quint32> activated;
    bool available() override { return ewmh; }
    bool showsEveryWindow() override { return everyWindow; }
    quint32 foregroundWindow() override { return front; }
    // Leaves *window untouched when the handle is not in the stack; the return value tells the two
    // apart.
    bool describe(quint32 handle, DesktopWindow* window) override {
        for (const DesktopWindow& w : std::as_const(stack)) {
            if (w.handle == handle) {
                *window = w;
                return true;
            }
        }
        return false;
    }
    QList<DesktopWindow> windowsTopFirst() override { return stack; }
    void activate(quint32 handle) override { activated.append(handle); }
};

// Leaves the instance and class names empty, so a window made here can be known as a browser only
// by its executable or its title.
DesktopWindow window(quint32 handle, const char* title, const char* exe, qint64 pid, bool desktop = false) {
    DesktopWindow w;
    w.handle = handle;
    w.title = title;
    w.executable = QString::fromLatin1(exe);
    w.pid = pid;
    w.visible = true;
    w.desktop = desktop;
    return w;
}

// A Firefox window as Firefox ESR names it: its class, and an em dash before its name.
DesktopWindow firefoxWindow(quint32 handle, const char* exe, qint64 pid) {
    DesktopWindow w = window(handle, "Page \u2014 Mozilla Firefox", exe, pid);
    // Both names are set whatever exe is, so that a window with an empty or a wrapper executable
    // can still be told by its class.
    w.instanceName = QStringLiteral("Navigator");
    w.className = QStringLiteral("firefox-esr");
    return w;
}

const char* const kChromium = "/usr/lib/chromium/chromium";
const char* const kFirefox = "/usr/lib/firefox-esr/firefox-esr";
const char* const kChrome = "/opt/google/chrome/chrome";
const char* const kTerminal = "/usr/bin/xterm";

class FindTargetBrowserTest : public testing::Test {
protected:
    // The returned pointer shares the tab with the browser's list, so a test may change the tab
    // afterwards and the next search sees it. The order of the calls is the order in which tabs()
    // lists them, which decides a tie.
    TabPtr addTab(const char* title, qint64 pid, bool focus, bool visible) {
        auto tab = std::make_shared<PlainTab>(title, pid, focus, visible);
        browsers.browser->all.append(tab);
        return tab;
    }
    bool find(BrowserPurpose purpose, const FillTarget& fillTarget = FillTarget()) {
        // Starting from an empty target keeps a failed search from showing the tab or window of
        // the one before.
        target = BrowserTarget();
        return FindTargetBrowser(purpose, browsers, &desktop, fillTarget, reporter, &target);
    }

    PlainBrowsers browsers;
    PlainDesktop desktop;
    ScriptedReporter reporter;
    BrowserTarget target;
};

} // namespace

TEST_F(FindTargetBrowserTest, TheForegroundBrowserWindowAndItsFocusedTabAmongThree) {
    // Window and tabs all have pid 100, so the process alone cannot settle it: the focus has to
    // pick Two out of the three.
    desktop.stack = {window(1, "Two - Chromium", kChromium, 100), window(2, "Shell", kTerminal, 50)};
    desktop.front = 1;
    addTab("One", 100, false, false);
    TabPtr two = addTab("Two", 100, true, true);
    addTab("Three", 100, false, false);
    ASSERT_TRUE(find(BrowserPurpose::Save));
    EXPECT_EQ(target.tab, two);
    EXPECT_EQ(target.window, 1u);
    EXPECT_EQ(desktop.activated, QList<quint32>{1});

    // The address bar has the focus: the visible tab whose title the window's title contains.
    static_cast<PlainTab*>(two.get())->focus = false;
    ASSERT_TRUE(find(BrowserPurpose::Fill));
    EXPECT_EQ(target.tab, two);
    EXPECT_TRUE(reporter.texts().isEmpty());
}

// A browser window in front wins outright, even one known only by its title in other letter case
// (handle 5 over Chromium's 1). Otherwise the kind of browser decides and the stacking does not:
// with a terminal in front and Chrome (3) above Chromium (1), the answer is 1.
TEST_F(FindTargetBrowserTest, TheWindowTableIsSearchedChromiumFirstThenEdgeThenChromeThenFirefox) {
    struct Case {
        const char* what;
        QList<DesktopWindow> stack;
        quint32 front;
        quint32 expected;
    };
    const QList<Case> cases = {
        {"desktop in front, Chromium behind a terminal",
         {window(9, "Desktop", "/usr/bin/pcmanfm", 90, true), window(2, "Shell", kTerminal, 50),
          window(1, "Page - Chromium", kChromium, 100)},
         9,
         1},
        {"no window in front", {window(2, "Shell", kTerminal, 50), window(1, "Page - Chromium", kChromium, 100)}, 0, 1},
        {"Chrome above Chromium, neither in front",
         {window(2, "Shell", kTerminal, 50), window(3, "Page - Google Chrome", kChrome, 300),
          window(1, "Page - Chromium", kChromium, 100)},
         2,
         1},
        {"Edge before Chrome",
         {window(3, "Page - Google Chrome", kChrome, 300),
          window(4, "Page - Microsoft Edge", "/opt/microsoft/msedge/msedge", 400)},
         0,
         4},
        {"an unknown program whose title ends like a browser's",
         {window(5, "Page - GOOGLE CHROME", "/usr/bin/python3", 500), window(1, "Page - Chromium", kChromium, 100)},
         5,
         5},
        {"Firefox in front", {firefoxWindow(6, kFirefox, 600), window(1, "Page - Chromium", kChromium, 100)}, 6, 6},
        {"Chrome before Firefox, neither in front",
         {firefoxWindow(6, kFirefox, 600), window(3, "Page - Google Chrome", kChrome, 300)},
         0,
         3},
        {"Firefox behind a terminal", {window(2, "Shell", kTerminal, 50), firefoxWindow(6, kFirefox, 600)}, 2, 6},
        {"Firefox in front whose process cannot be looked at", {firefoxWindow(7, "", 700)}, 7, 7},
        {"a window of Firefox's class, started through a wrapper",
         {window(2, "Shell", kTerminal, 50), firefoxWindow(8, "/opt/wrapper/run-browser", 800)},
         2,
         8},
    };
    // Every browser process in the cases gets one tab titled Page, without the focus. The tab is
    // then found through its pid, title and visibility whichever window is chosen, so only the
    // choice of window can make a case fail.
    addTab("Page", 100, false, true);
    addTab("Page", 300, false, true);
    addTab("Page", 400, false, true);
    addTab("Page", 500, false, true);
    for (qint64 firefox : {600, 700, 800}) {
        addTab("Page", firefox, false, true);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.stack = c.stack;
        desktop.front = c.front;
        // A failed ASSERT ends the whole test, not just this case; the trace above says which case
        // it was.
        ASSERT_TRUE(find(BrowserPurpose::Save));
        EXPECT_EQ(target.window, c.expected);
    }
}

TEST_F(FindTargetBrowserTest, MessagesWhenNothingIsFound) {
    // A browser window whose title another window had first is not in the table.
    desktop.stack = {window(2, "Docs", kTerminal, 50), window(1, "Docs", kChromium, 100)};
    // This tab fits the Chromium window by pid and title, so the searches fail because of the
    // window table and not for want of a tab.
    addTab("Docs", 100, false, true);
    EXPECT_FALSE(find(BrowserPurpose::Save));
    EXPECT_FALSE(find(BrowserPurpose::Fill));
    EXPECT_EQ(
        reporter.lines(),
        (QStringList{
            QStringLiteral("Bramble Quill: To save web form, you should open necessary page in your "
                           "browser.\nBramble Quill supports Chromium, Google Chrome, Microsoft Edge and Firefox"),
            QStringLiteral("Bramble Quill: To fill web form, you should open necessary page in your "
                           "browser.\nBramble Quill supports Chromium, Google Chrome, Microsoft Edge and Firefox")}));

    reporter.clear();
    desktop.stack = {window(1, "Docs - Chromium", kChromium, 100)};
    // The window and the tab of pid 100 would match now, which leaves the unreachable browser as
    // the only cause of the failure.
    browsers.reachable = false;
    EXPECT_FALSE(find(BrowserPurpose::Save));
    EXPECT_EQ(reporter.lines(), QStringList{QStringLiteral("Error: No browser can be reached. Open one from the tray "
                                                           "menu, or start it with remote debugging.")});

    // A browser window whose tabs the program cannot see: nothing, silently, even when another
    // browser has a tab of the same title.
    reporter.clear();
    browsers.reachable = true;
    // Drops the tab of pid 100, so that the only one left has the right title but belongs to
    // process 200.
    browsers.browser->all.clear();
    addTab("Docs", 200, false, true);
    EXPECT_FALSE(find(BrowserPurpose::Save));
    EXPECT_TRUE(reporter.texts().isEmpty());
}

// A page that holds its answers back (a dialog it showed before the program came, which the browser
// tells the program nothing of) is named as the likely cause rather than left for "no page".
TEST_F(FindTargetBrowserTest, APageThatDoesNotAnswerIsSaidSo) {
    const QString said = QStringLiteral("Error: The page does not answer. It may be showing a dialog: answer it, then "
                                        "try again.");
    desktop.stack = {window(1, "Held - Chromium", kChromium, 100)};
    desktop.front = 1;
    // Neither focused nor visible, since a page that gives no answers cannot report either. The
    // cast gives access to the fake's own fields.
    auto held = std::static_pointer_cast<PlainTab>(addTab("Held", 100, false, false));
    held->unanswered = true;
    // Covers both ways to a tab: first through the window in front, then by the tabs alone.
    for (const bool windows : {true, false}) {
        SCOPED_TRACE(windows ? "the window in front" : "no windows");
        desktop.ewmh = windows;
        reporter.clear();
        EXPECT_FALSE(find(BrowserPurpose::Fill));
        EXPECT_EQ(reporter.lines(), QStringList{said});
    }
    // Another browser's page that does not answer is not the window's concern.
    desktop.ewmh = true;
    // The title still fits the window, but the window's process is 100, so the search ends without
    // a message.
    held->pid = 200;
    reporter.clear();
    EXPECT_FALSE(find(BrowserPurpose::Save));
    EXPECT_TRUE(reporter.texts().isEmpty());
}

TEST_F(FindTargetBrowserTest, AFillTargetReplacesTheForegroundWindow) {
    desktop.stack = {window(1, "Front - Chromium", kChromium, 100), window(2, "Back - Chromium", kChromium, 200)};
    desktop.front = 1;
    // This tab has the focus and its window is in front, so it would win if the fill target were
    // ignored.
    addTab("Front", 100, true, true);
    TabPtr back = addTab("Back", 200, false, true);
    FillTarget fillTarget;
    fillTarget.window = 2;
    ASSERT_TRUE(find(BrowserPurpose::Fill, fillTarget));
    EXPECT_EQ(target.tab, back);
    EXPECT_EQ(target.window, 2u);
    // A save never looks at it.
    ASSERT_TRUE(find(BrowserPurpose::Save, fillTarget));
    EXPECT_EQ(target.window, 1u);
    // Go knows the very tab.
    fillTarget.window = 0;
    fillTarget.tab = back;
    ASSERT_TRUE(find(BrowserPurpose::Fill, fillTarget));
    EXPECT_EQ(target.tab, back);
}

TEST_F(FindTargetBrowserTest, WithoutWindowsTheFocusedTabDecides) {
    desktop.ewmh = false;
    // Visible and listed first, yet not taken: without windows, being visible does not count, only
    // the focus.
    addTab("One", 100, false, true);
    TabPtr two = addTab("Two", 100, true, true);
    ASSERT_TRUE(find(BrowserPurpose::Fill));
    EXPECT_EQ(target.tab, two);
    EXPECT_EQ(target.window, 0u);
    static_cast<PlainTab*>(two.get())->focus = false;
    EXPECT_FALSE(find(BrowserPurpose::Save));
    // The earlier fill succeeded and reported nothing, so the single message belongs to the save.
    EXPECT_EQ(reporter.count(), 1) << "no tab found means no page is open";
}

TEST_F(FindTargetBrowserTest, AFirefoxWindowTakesItsOwnFocusedTabNotAnotherBrowsersOne) {
    // Both browsers say a tab has the focus (a browser behind may still think so); the window in
    // front decides through its process.
    desktop.stack = {firefoxWindow(6, kFirefox, 600), window(1, "Page - Chromium", kChromium, 100)};
    desktop.front = 6;
    // Same title, focus and visibility as the Firefox tab, and listed before it, so only the pid
    // can tell the two apart.
    addTab("Page", 100, true, true);
    TabPtr firefox = addTab("Page", 600, true, true);
    ASSERT_TRUE(find(BrowserPurpose::Fill));
    EXPECT_EQ(target.tab, firefox);
    EXPECT_EQ(target.window, 6u);
}

// Where the windows cannot tell which one is in front: without EWMH, and under Wayland even with
// an XWayland browser window listed as in front (a browser on Wayland itself is missing from the
// table, and the focus may be there).
TEST_F(FindTargetBrowserTest, WithoutTheWindowInFrontTheTabThatHasOrHadTheFocusLast) {
    struct Case {
        const char* what;
        QList<std::tuple<const char*, bool, double>> tabs; // title, focus now, last focus time
        const char* expected;                              // nullptr: none found
    };
    // The focus comes first and the time only breaks a tie: B with the focus at 100 beats A
    // without it at 900, while of two focused tabs 800 beats 200. If the times are equal too, the
    // first listed wins.
    const QList<Case> cases = {
        {"the tab with the focus, whenever the others had it", {{"A", false, 900}, {"B", true, 100}}, "B"},
        {"none has it: the one that had it last", {{"A", false, 300}, {"B", false, 700}, {"C", false, 500}}, "B"},
        {"two believe they have it: the one that got it last", {{"A", true, 800}, {"B", true, 200}}, "A"},
        {"two have it and neither knows when", {{"A", true, 0}, {"B", true, 0}}, "A"},
        {"no page knows", {{"A", false, 0}, {"B", false, 0}}, nullptr},
    };
    for (const bool wayland : {false, true}) {
        // The first pass has no EWMH at all; the second has it but lists only some of the windows.
        // Either one must be enough to set the window in front aside.
        desktop.ewmh = wayland;
        desktop.everyWindow = !wayland;
        // This window would lead to tab A, which gets pid 100 below, so the cases that expect B
        // show that it is not used.
        desktop.stack = {window(1, "A - Chromium", kChromium, 100)};
        desktop.front = 1;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(wayland ? "Wayland: " : "no EWMH: ") + c.what);
            browsers.browser->all.clear();
            reporter.clear();
            desktop.activated.clear();
            qint64 pid = 100;
            for (const auto& [title, focus, at] : c.tabs) {
                auto tab = std::static_pointer_cast<PlainTab>(addTab(title, pid++, focus, true));
                tab->focusedAt = at;
            }
            EXPECT_EQ(find(BrowserPurpose::Save), c.expected != nullptr);
            EXPECT_EQ(target.tab ? target.tab->title() : QByteArray(), QByteArray(c.expected));
            EXPECT_EQ(target.window, 0u);
            EXPECT_TRUE(desktop.activated.isEmpty());
            EXPECT_EQ(reporter.count(), c.expected ? 0 : 1) << "no tab found means no page is open";
        }
    }

    // Go's fill still goes to the window it opened, which runs on XWayland.
    browsers.browser->all.clear();
    // The Wayland settings and window 1 remain from the last pass. The tab has no focus and no
    // focus time, so only the fill target's window can lead to it.
    addTab("A", 100, false, true);
    FillTarget fillTarget;
    fillTarget.window = 1;
    ASSERT_TRUE(find(BrowserPurpose::Fill, fillTarget));
    EXPECT_EQ(target.window, 1u);
    EXPECT_EQ(desktop.activated, QList<quint32>{1});
}
