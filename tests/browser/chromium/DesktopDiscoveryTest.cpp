// Which browser window and tab the user is looking at, on a real desktop (Xvfb and openbox) with
// a real, headful browser of each backend.
#include "ChromiumBrowserSet.h"
#include "ChromiumTab.h"
#include "DesktopSession.h"
#include "DevToolsConnection.h"
#include "EventLoopWaiter.h"
#include "FindTargetBrowser.h"
#include "FirefoxBrowserSet.h"
#include "FirefoxTab.h"
#include "OpenFormPage.h"
#include "ScriptedReporter.h"
#include "TestHttpServer.h"
#include "X11DesktopWindows.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Null while the tests are only being listed. main points it at a session on its own stack just
// before the tests run and clears it before that session is destroyed, so a test checks it for
// null before asking ok().
DesktopSession* g_desktop = nullptr;

// The condition is checked before the first wait and once more after the last, so a condition that
// already holds costs nothing. Only the 50 ms steps count towards the timeout, not the time the
// condition itself takes: 10000 allows 200 waits and 201 checks.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
    for (int waited = 0; !condition(); waited += 50) {
        if (waited >= timeoutMs) {
            return false;
        }
        EventLoopWaiter::WaitWithEvents(50);
    }
    return true;
}

QByteArray dataUrl(const char* title) {
    return QByteArray("data:text/html,<title>") + title + "</title><input name=q>";
}

struct Program {
    const char* name;
    const char* titleEnd; // what the browser's window titles end with
};

// GoogleTest finds this through the namespace of Program and prints the name in failure messages
// instead of the bytes of the struct.
void PrintTo(const Program& program, std::ostream* out) {
    *out << program.name;
}

const Program kChromium{"chromium", " - Chromium"};
// Titles are compared whole, so the em dash matters: a hyphen here would match no window.
const Program kFirefox{"firefox", " \u2014 Mozilla Firefox"};

class DesktopDiscovery : public testing::TestWithParam<Program> {
protected:
    void SetUp() override {
        // A failed ASSERT here skips the test body, but TearDown still runs.
        ASSERT_TRUE(g_desktop && g_desktop->ok()) << (g_desktop ? g_desktop->error().toStdString() : "");
        // The pages are in place before the browser starts, because Alpha is the page it opens
        // with.
        for (const char* title : {"Alpha", "Beta", "Two", "Three"}) {
            server.setPage(QByteArray("/") + title + ".html", QByteArray("<title>") + title + "</title><input name=q>");
        }
        if (firefox()) {
            set = std::make_unique<FirefoxBrowserSet>(QStringList(), data.path());
        } else {
            set = std::make_unique<ChromiumBrowserSet>(BrowserConfig{QStringLiteral("chromium"), {}}, data.path());
        }
        set->setEndpointsEnabled(false);
        QString error;
        browser = set->startBrowser(page("Alpha"), &error);
        ASSERT_TRUE(browser) << error.toStdString()
                             << " (the browser tests need the Debian packages chromium and firefox-esr)";
        // A browser's first start in a new profile is slow on a loaded machine.
        ASSERT_TRUE(waitUntil([&] { return windowTitled("Alpha") != 0; }, 60000))
            << "the browser window shows the page";
    }
    // The set may be null, when SetUp stopped before making it.
    void TearDown() override {
        if (set)
            set->closeStarted();
    }

    // Compares the text, since equal literals need not share an address.
    bool firefox() const { return QByteArray(GetParam().name) == kFirefox.name; }
    QByteArray page(const char* title) {
        return "http://127.0.0.1:" + QByteArray::number(server.port()) + "/" + title + ".html";
    }

    // Reads the window table afresh on each call and answers the topmost visible window whose
    // whole title fits, for example "Alpha - Chromium" for Alpha; 0 means there is none. A window
    // carries the title of its active tab, so a background tab is not found this way.
    quint32 windowTitled(const QByteArray& pageTitle) {
        const QByteArray title = pageTitle + GetParam().titleEnd;
        for (const DesktopWindow& w : windows.windowsTopFirst()) {
            if (w.visible && w.title == title) {
                return w.handle;
            }
        }
        return 0;
    }

    // The target is reset so that nothing from an earlier search can satisfy a check. The reporter
    // is not cleared, so its texts add up over the whole test.
    bool find(BrowserPurpose purpose) {
        target = BrowserTarget();
        return FindTargetBrowser(purpose, *set, &windows, FillTarget(), reporter, &target);
    }

    // Makes the tab the one its window shows, as a click on it would.
    void select(const TabPtr& tab) {
        if (auto* ff = dynamic_cast<FirefoxTab*>(tab.get())) {
            ff->connection()->call(QStringLiteral("browsingContext.activate"),
                                   {{QStringLiteral("context"), ff->context()}});
        } else {
            // Whatever is not a Firefox tab is taken for a Chromium one without a check; another
            // backend would need its own branch before this.
            auto* chromium = static_cast<ChromiumTab*>(tab.get());
            chromium->connection()->call(QStringLiteral("Target.activateTarget"),
                                         {{QStringLiteral("targetId"), chromium->targetId()}});
        }
    }

    // Members are destroyed from the bottom up: the browser and its set go before the profile
    // folder and the server they use.
    TestHttpServer server;
    QTemporaryDir data;
    std::unique_ptr<BrowserSet> set;
    BrowserPtr browser;
    X11DesktopWindows windows;
    ScriptedReporter reporter;
    BrowserTarget target;
};

} // namespace

TEST_P(DesktopDiscovery, TheWindowInFrontIsTakenAndTheWindowTableWhenAnotherProgramIsInFront) {
    // With true the page gets a window of its own, so Alpha and Beta are both on view; with false,
    // as in the next test, the tabs share one window.
    TabPtr beta = browser->openTab(page("Beta"), true);
    ASSERT_TRUE(beta);
    ASSERT_TRUE(waitUntil([&] { return windowTitled("Beta") != 0; }, 30000));
    const quint32 alphaWindow = windowTitled("Alpha");
    const quint32 betaWindow = windowTitled("Beta");
    windows.activate(betaWindow);
    // The window manager raises the window in its own time; a search made before that could still
    // see the old one in front.
    ASSERT_TRUE(waitUntil([&] { return windows.foregroundWindow() == betaWindow; }));

    ASSERT_TRUE(find(BrowserPurpose::Save)) << reporter.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(target.window, betaWindow);
    EXPECT_EQ(target.tab->title(), "Beta");

    // The same search the other way round, so that a fixed preference for the newest or the first
    // window would fail.
    windows.activate(alphaWindow);
    ASSERT_TRUE(waitUntil([&] { return windows.foregroundWindow() == alphaWindow; }));
    ASSERT_TRUE(find(BrowserPurpose::Fill));
    EXPECT_EQ(target.window, alphaWindow);
    EXPECT_EQ(target.tab->title(), "Alpha");

    // Another program's window in front: the topmost browser window is searched for (Alpha, just
    // raised), and its tab found by the window's title, since no tab has the focus now.
    const quint32 plain = g_desktop->openPlainWindow("Notes");
    ASSERT_TRUE(waitUntil([&] { return windows.foregroundWindow() == plain; }));
    ASSERT_TRUE(find(BrowserPurpose::Save)) << reporter.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(target.window, alphaWindow);
    EXPECT_EQ(target.tab->title(), "Alpha");
    // Covers all three searches above, as the reporter has collected since the start of the test.
    EXPECT_TRUE(reporter.texts().isEmpty()) << reporter.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(waitUntil([&] { return windows.foregroundWindow() == alphaWindow; }))
        << "the window comes to the front";
}

TEST_P(DesktopDiscovery, TheActiveTabAmongThree) {
    TabPtr two = browser->openTab(page("Two"), false);
    TabPtr three = browser->openTab(page("Three"), false);
    ASSERT_TRUE(two && three);
    // Three has finished loading before Two is selected, so the selection is the last thing to
    // happen to the window.
    ASSERT_TRUE(waitUntil([&] { return !three->isBusy(); }, 30000));
    select(two);
    ASSERT_TRUE(waitUntil([&] { return windowTitled("Two") != 0; }, 30000));
    windows.activate(windowTitled("Two"));
    ASSERT_TRUE(waitUntil([&] { return windows.foregroundWindow() == windowTitled("Two"); }));
    ASSERT_TRUE(find(BrowserPurpose::Fill));
    // Compares the pointers: the search has to answer the very tab object that openTab gave.
    EXPECT_EQ(target.tab, two);
    EXPECT_EQ(target.window, windowTitled("Two"));
    // Three is in the background and its title is on no window, so its window has to be worked out
    // from the other tabs.
    EXPECT_EQ(WindowOfTab(*three, set->tabs(), &windows), target.window) << "the tabs share the window";
}

// With the empty prefix the tests are named like DesktopDiscovery.TheActiveTabAmongThree/chromium.
// The names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, DesktopDiscovery, testing::Values(kChromium, kFirefox),
                         [](const testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

// A Wayland session whose compositor runs this X server as its XWayland: a browser left to itself
// would go for the Wayland display (and fail to start, there being none); the program's own runs
// on X11. The window table then lists only the XWayland windows, so the focus decides.
TEST(DesktopDiscoveryUnderWayland, TheOwnBrowserRunsOnXWaylandAndTheTabWithTheFocusOrHadItLastIsFound) {
    ASSERT_TRUE(g_desktop && g_desktop->ok()) << (g_desktop ? g_desktop->error().toStdString() : "");
    // The destructor puts back what DesktopSession had set, even when an ASSERT leaves the test
    // early. Being declared first, it is destroyed after the browser set.
    struct WaylandSession {
        WaylandSession() {
            qputenv("XDG_SESSION_TYPE", "wayland");
            qputenv("WAYLAND_DISPLAY", "bramblequill-test-no-such-display");
        }
        ~WaylandSession() {
            qputenv("XDG_SESSION_TYPE", "x11");
            qunsetenv("WAYLAND_DISPLAY");
        }
    } wayland;
    QTemporaryDir data;
    ChromiumBrowserSet set(BrowserConfig{QStringLiteral("chromium"), {}}, data.path());
    set.setEndpointsEnabled(false);
    QString error;
    BrowserPtr browser = set.startBrowser(dataUrl("Alpha"), &error);
    ASSERT_TRUE(browser) << error.toStdString();
    X11DesktopWindows windows;
    EXPECT_FALSE(windows.showsEveryWindow());
    // Unlike the fixture's function of this name, this one takes the full window title, ending
    // included.
    const auto windowTitled = [&](const QByteArray& title) {
        for (const DesktopWindow& w : windows.windowsTopFirst()) {
            if (w.visible && w.title == title) {
                return w.handle;
            }
        }
        // The cast gives both returns the same type, which the lambda's deduced return type
        // requires.
        return quint32(0);
    };
    ASSERT_TRUE(waitUntil([&] { return windowTitled("Alpha - Chromium") != 0; })) << "an XWayland window";
    ASSERT_TRUE(browser->openTab(dataUrl("Beta"), true));
    ASSERT_TRUE(waitUntil([&] { return windowTitled("Beta - Chromium") != 0; }));
    const quint32 betaWindow = windowTitled("Beta - Chromium");
    ASSERT_TRUE(waitUntil([&] { return windows.foregroundWindow() == betaWindow; }));

    ScriptedReporter reporter;
    // A search that finds nothing may be tried again, but a target with a window fails the test on
    // any try, and so does any text a try reports, through the check at the end.
    const auto found = [&] {
        BrowserTarget target;
        if (!FindTargetBrowser(BrowserPurpose::Save, set, &windows, FillTarget(), reporter, &target)) {
            return QByteArray("(none)");
        }
        EXPECT_EQ(target.window, 0u) << "no window is chosen by the table";
        return target.tab->title();
    };
    // Polled because the page may learn of its focus later than the window table shows the window
    // in front.
    EXPECT_TRUE(waitUntil([&] { return found() == "Beta"; })) << found().toStdString();

    // Another program in front: no tab has the focus, and Beta had it last.
    const quint32 plain = g_desktop->openPlainWindow("Notes");
    ASSERT_TRUE(waitUntil([&] { return windows.foregroundWindow() == plain; }));
    // The foreground window and the focus the pages report change separately. Without this wait
    // Beta could be found by a focus it still has, and the search by last focus would go untested.
    ASSERT_TRUE(waitUntil([&] {
        for (const TabPtr& tab : set.tabs()) {
            if (tab->hasFocus()) {
                return false;
            }
        }
        return true;
    }));
    EXPECT_EQ(found(), "Beta");
    EXPECT_TRUE(reporter.texts().isEmpty()) << reporter.texts().join(QLatin1Char('\n')).toStdString();
    set.closeStarted();
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Must come before the flag is read, since this call parses the command line.
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest does so before every run) needs no desktop.
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    DesktopSession desktop;
    g_desktop = &desktop;
    const int result = RUN_ALL_TESTS();
    g_desktop = nullptr;
    return result;
}
