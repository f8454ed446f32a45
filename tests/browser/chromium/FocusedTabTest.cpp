// The tab in front where the desktop's windows cannot tell it (a Wayland session): the tab of any
// reached browser that has the focus, else the one that had it last, over a real headless browser.
#include "FindTargetBrowser.h"
#include "LiveBrowser.h"
#include "ScriptedReporter.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The one shared browser as the set the search goes through.
struct OneBrowser : BrowserSet {
    BrowserPtr browser;
    bool reach(QString*) override { return true; }
    QList<BrowserPtr> browsers() override { return {browser}; }
    BrowserPtr startBrowser(const QByteArray&, QString*) override { return nullptr; }
};

class FocusedTab : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_BROWSER();
        set.browser = live().browser();
    }
    static LiveBrowser& live() { return LiveBrowser::instance(); }
    DevToolsConnection& devTools() { return *live().browser()->connection(); }

    // The tab becomes the active one of its window, which gets the focus (the browser's own idea of
    // it: a headless browser has no desktop to ask).
    void activate(const QString& targetId) {
        devTools().call(QStringLiteral("Target.activateTarget"), {{QStringLiteral("targetId"), targetId}});
        setWindowState(targetId, QStringLiteral("normal"));
        devTools().call(QStringLiteral("Target.activateTarget"), {{QStringLiteral("targetId"), targetId}});
    }
    // Minimising the window takes the focus from every page: as when the user goes to another program.
    void leaveBrowser(const QString& targetId) { setWindowState(targetId, QStringLiteral("minimized")); }
    void setWindowState(const QString& targetId, const QString& state) {
        const auto window =
            devTools().call(QStringLiteral("Browser.getWindowForTarget"), {{QStringLiteral("targetId"), targetId}});
        devTools().call(QStringLiteral("Browser.setWindowBounds"),
                        {{QStringLiteral("windowId"), window.result.value(QStringLiteral("windowId"))},
                         {QStringLiteral("bounds"), QJsonObject{{QStringLiteral("windowState"), state}}}});
    }
    bool noTabHasFocus() {
        for (const TabPtr& tab : set.tabs()) {
            if (tab->hasFocus()) {
                return false;
            }
        }
        return true;
    }
    // The title of the tab the search takes, with no desktop windows to go by.
    QByteArray found() {
        BrowserTarget target;
        if (!FindTargetBrowser(BrowserPurpose::Fill, set, nullptr, FillTarget(), reporter, &target) || !target.tab) {
            return "(none)";
        }
        EXPECT_EQ(target.window, 0u);
        return target.tab->title();
    }
    // Waits until the tab titled title is the one found, so that the browser has passed the focus on.
    bool foundBecomes(const QByteArray& title) {
        return LiveBrowser::waitUntil([&] { return found() == title; }, 10000);
    }

    OneBrowser set;
    ScriptedReporter reporter;
};

} // namespace

TEST_F(FocusedTab, TheTabInFrontElseTheOneThatHadTheFocusLast) {
    auto alpha = live().open(live().page("/alpha.html", "<title>Alpha</title><input>"));
    ASSERT_TRUE(alpha);
    // A page the program has never worked on: no tab object of the program ever attached to it.
    const auto created = devTools().call(
        QStringLiteral("Target.createTarget"),
        {{QStringLiteral("url"), QString::fromLatin1(live().page("/beta.html", "<title>Beta</title><input>"))}});
    const QString beta = created.result.value(QStringLiteral("targetId")).toString();
    ASSERT_FALSE(beta.isEmpty());

    // The tab with the focus now.
    activate(alpha->targetId());
    EXPECT_TRUE(foundBecomes("Alpha"));
    activate(beta);
    EXPECT_TRUE(foundBecomes("Beta"));

    // No tab has the focus: the one that had it last, whichever the browser lists first.
    leaveBrowser(beta);
    ASSERT_TRUE(LiveBrowser::waitUntil([&] { return noTabHasFocus(); }, 10000));
    EXPECT_EQ(found(), "Beta");
    activate(alpha->targetId());
    ASSERT_TRUE(foundBecomes("Alpha"));
    leaveBrowser(alpha->targetId());
    ASSERT_TRUE(LiveBrowser::waitUntil([&] { return noTabHasFocus(); }, 10000));
    EXPECT_EQ(found(), "Alpha");

    // The recorder goes with every new document: Beta loads another page while it has the focus,
    // and the program looks only once the user has left.
    activate(beta);
    ASSERT_TRUE(foundBecomes("Beta"));
    const auto attached = devTools().call(QStringLiteral("Target.attachToTarget"),
                                          {{QStringLiteral("targetId"), beta}, {QStringLiteral("flatten"), true}});
    const QString session = attached.result.value(QStringLiteral("sessionId")).toString();
    const auto mainWorld = [&](const QString& expression) {
        return devTools()
            .call(QStringLiteral("Runtime.evaluate"),
                  {{QStringLiteral("expression"), expression}, {QStringLiteral("returnByValue"), true}}, session)
            .result.value(QStringLiteral("result"))
            .toObject()
            .value(QStringLiteral("value"));
    };
    devTools().call(
        QStringLiteral("Page.navigate"),
        {{QStringLiteral("url"), QString::fromLatin1(live().page("/gamma.html", "<title>Gamma</title><input>"))}},
        session);
    ASSERT_TRUE(LiveBrowser::waitUntil(
        [&] { return mainWorld(QStringLiteral("document.title + document.readyState")).toString() == "Gammacomplete"; },
        10000));
    leaveBrowser(beta);
    ASSERT_TRUE(LiveBrowser::waitUntil([&] { return noTabHasFocus(); }, 10000));
    EXPECT_EQ(found(), "Gamma");

    // The page's own scripts never see the recorder.
    EXPECT_EQ(
        mainWorld(QStringLiteral("Object.keys(globalThis).filter(k => k.includes('bramblequill')).length")).toInt(-1),
        0);
    EXPECT_TRUE(reporter.texts().isEmpty()) << reporter.texts().join('\n').toStdString();

    devTools().call(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), beta}});
    LiveBrowser::close(alpha);
}
