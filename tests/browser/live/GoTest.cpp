// Go's browser steps on a real browser: the three ways to open a page, starting a browser, waits.
#include "ChromiumBrowserSet.h"
#include "EventLoopWaiter.h"
#include "FirefoxBrowserSet.h"
#include "LiveBackend.h"
#include "OpenFormPage.h"
#include "ScriptedReporter.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Stands in for the program's window and records what Go asks of it. The tab's address and busy
// state are copied at the moment of the fill request, since the target is expected to be cleared
// by the time Go returns and could not be asked afterwards.
struct RecordingHost : GoHost {
    FillTarget* target = nullptr;
    QList<int> fills;
    QByteArray urlAtFill;
    bool busyAtFill = false;
    int minimized = 0;

    void minimizeMainWindow() override { ++minimized; }
    void requestFill(int mode) override {
        fills.append(mode);
        // Without a target or a tab, the mode is still recorded and the two snapshots keep their
        // earlier values.
        if (target && target->tab) {
            urlAtFill = target->tab->url();
            busyAtFill = target->tab->isBusy();
        }
    }
};

// Go on a browser set of one backend, whose browsers the test starts.
class GoTest : public LiveTest {
protected:
    // Runs before each test, so every test gets a set with no browser in it and a data folder of
    // its own.
    void SetUp() override {
        if (GetParam() == Backend::Firefox) {
            auto firefoxes =
                std::make_unique<FirefoxBrowserSet>(QStringList(), data.path(), QStringLiteral("firefox-esr"));
            firefoxes->setHeadless(true);
            firefoxes->setEndpointsEnabled(false);
            // Bound while the concrete type is still known, as the member below holds only a
            // BrowserSet. The raw pointer stays good after the move, which hands over ownership
            // without moving the object.
            closeStarted = [s = firefoxes.get()] { s->closeStarted(); };
            set = std::move(firefoxes);
        } else {
            auto chromiums =
                std::make_unique<ChromiumBrowserSet>(BrowserConfig{QStringLiteral("chromium"), {}}, data.path());
            chromiums->setHeadless(true);
            chromiums->setEndpointsEnabled(false);
            closeStarted = [s = chromiums.get()] { s->closeStarted(); };
            set = std::move(chromiums);
        }
        // Go and the host share this one target: Go sets it, and the host reads it when the fill
        // is asked for.
        host.target = &fillTarget;
        // Shrinks the waits to a fiftieth: a wait of 10000 ms ends after 200 ms.
        timings.scale = 0.02;
    }
    // Closes the browser while the data folder still exists, because members are destroyed only
    // after this has run.
    void TearDown() override { closeStarted(); }

    // The action chooses where the page opens: 0 the same tab, 1 a new tab, 2 a new window. The
    // fill mode is what the host is expected to receive.
    bool go(const QByteArray& url, qint32 afterGoAction, int fillMode = 0) {
        return OpenFormPageInBrowser(url, afterGoAction, true, fillMode, *set, nullptr, fillTarget, host, waiter,
                                     reporter, timings);
    }

    // Declared before the set, so it is destroyed after it and the folder outlives the browsers
    // that use it.
    QTemporaryDir data;
    std::unique_ptr<BrowserSet> set;
    std::function<void()> closeStarted;
    FillTarget fillTarget;
    RecordingHost host;
    EventLoopWaiter waiter;
    ScriptedReporter reporter;
    GoTimings timings;
};

QByteArray formPage() {
    return LiveBackend::page("/go.html",
                             "<html><head><title>Go page</title></head><body><input name=\"q\"></body></html>");
}

} // namespace

INSTANTIATE_LIVE_TESTS(GoTest);

TEST_P(GoTest, SameTabNewTabAndNewWindow) {
    const QByteArray url = formPage();
    QString error;
    // With a browser already running, the first Go has a tab to reuse instead of starting a
    // browser itself.
    ASSERT_TRUE(set->startBrowser("about:blank", &error)) << error.toStdString();

    ASSERT_TRUE(go(url, 0));
    EXPECT_EQ(host.fills, QList<int>{0});
    EXPECT_EQ(host.urlAtFill, url);
    EXPECT_EQ(host.minimized, 1);
    EXPECT_FALSE(fillTarget.isSet()) << "cleared after the fill";
    QList<TabPtr> tabs = set->tabs();
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_EQ(tabs[0]->url(), url);

    // A new tab of the same window.
    ASSERT_TRUE(go(url + "?tab", 1, 1));
    // The host is never reset between the calls, so the list grows: 0 from the first Go, then 1
    // from this one.
    EXPECT_EQ(host.fills, (QList<int>{0, 1}));
    EXPECT_EQ(host.urlAtFill, url + "?tab");
    tabs = set->tabs();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_EQ(tabs[0]->windowKey(), tabs[1]->windowKey());

    // A new window.
    ASSERT_TRUE(go(url + "?window", 2));
    EXPECT_EQ(host.urlAtFill, url + "?window");
    tabs = set->tabs();
    ASSERT_EQ(tabs.size(), 3);
    QSet<QString> windows;
    for (const TabPtr& tab : tabs) {
        windows.insert(tab->windowKey());
    }
    // Three tabs but two keys: the first two share a window and the third has its own.
    EXPECT_EQ(windows.size(), 2);
    EXPECT_EQ(set->browsers().size(), 1) << "Go reuses the running browser";
    EXPECT_TRUE(reporter.texts().isEmpty());
}

// No browser is started beforehand, so Go has to start one. The action asks for a new tab, yet one
// tab is expected, not a blank one beside it.
TEST_P(GoTest, StartsABrowserWhenNoneRunsAndAsksForNoFillWithoutAnAction) {
    const QByteArray url = formPage();
    // A plain 0 would be a fill request with mode 0, as the test above shows; the value from
    // GoFillMode(0) is the one that asks for none.
    ASSERT_TRUE(go(url, 1, GoFillMode(0)));
    EXPECT_TRUE(host.fills.isEmpty());
    ASSERT_EQ(set->browsers().size(), 1);
    const QList<TabPtr> tabs = set->tabs();
    ASSERT_EQ(tabs.size(), 1) << "a started browser opens the page in its own tab";
    EXPECT_EQ(tabs[0]->url(), url);
}

TEST_P(GoTest, APageThatNeverFinishesLoadingEndsTheWaitsAtTheirLimits) {
    QString error;
    ASSERT_TRUE(set->startBrowser("about:blank", &error)) << error.toStdString();
    QElapsedTimer clock;
    // Started after the browser is up, so its launch time cannot help to reach the lower bound
    // below.
    clock.start();
    ASSERT_TRUE(go(LiveBackend::originA() + "/never", 0));
    ASSERT_EQ(host.fills, QList<int>{0});
    EXPECT_TRUE(host.busyAtFill) << "the fill is asked for although the page still loads";
    // Both page waits ran to their limits (10 s and 5 s, scaled), then the pauses.
    EXPECT_GE(clock.elapsed(), timings.ms(500 + 10000 + 5000 + 2000));
}

// Builds its own objects instead of using the fixture, because the set needs an executable name
// that does not exist.
TEST(GoWithoutBrowser, AMissingBrowserIsReportedNamingTheSetting) {
    QTemporaryDir data;
    FillTarget fillTarget;
    RecordingHost host;
    host.target = &fillTarget;
    EventLoopWaiter waiter;
    ScriptedReporter reporter;
    GoTimings timings;
    timings.scale = 0.02;
    ChromiumBrowserSet set(BrowserConfig{QStringLiteral("no-such-browser-bq"), {}}, data.path());
    set.setEndpointsEnabled(false);
    // The address needs no server behind it: the call is expected to fail at starting the browser.
    EXPECT_FALSE(OpenFormPageInBrowser("http://127.0.0.1:1/", 0, true, 0, set, nullptr, fillTarget, host, waiter,
                                       reporter, timings));
    ASSERT_EQ(reporter.count(), 1);
    EXPECT_EQ(reporter.reports()[0].caption, QStringLiteral("Error!"));
    EXPECT_TRUE(reporter.texts()[0].startsWith(QStringLiteral("Couldn't open the browser.\n")));
    EXPECT_TRUE(reporter.texts()[0].contains(QStringLiteral("browser/executable")))
        << reporter.texts()[0].toStdString();
    EXPECT_TRUE(host.fills.isEmpty());
}
