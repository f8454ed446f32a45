// Go on a form's editor page, on a real browser: the program's own Chromium or Firefox
// (headless), as bramblequill.ini chooses it, pages served on 127.0.0.1 by the test.
#include "BrowserCommands.h"
#include "EventLoopWaiter.h"
#include "LiveBrowsers.h"
#include "ShellFixture.h"
#include "TempFolder.h"
#include "TestHttpServer.h"

#include <QApplication>
#include <QPushButton>
#include <QSet>

namespace {

// The fill types into the inputs and fires their events; the page reports every change to the server.
const QByteArray kLoginPage = R"(<html><head><title>Shop - Sign in</title></head><body>
<form action="/submitted" method="get">
  <input name="user"><input type="password" name="pw"><input type="submit" value="Sign in">
</form>
<script>
  for (const input of document.querySelectorAll('input:not([type=submit])'))
    input.addEventListener('change', e => fetch('/typed?' + e.target.name + '=' + e.target.value));
</script></body></html>)";

FormField textField(const QByteArray& type, const QByteArray& name, const QByteArray& value) {
    FormField f;
    f.type = type;
    f.name = name;
    f.value = value;
    return f;
}

// Keeps the event loop running until the condition holds or the time is up.
template <typename F> bool waitUntil(F condition, int timeoutMs = 5000) {
    EventLoopWaiter waiter;
    for (int waited = 0; !condition(); waited += 20) {
        if (waited >= timeoutMs)
            return false;
        waiter.wait(20);
    }
    return true;
}

struct GoShell {
    TempFolder data;
    TestHttpServer server;
    QByteArray url;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<LiveBrowsers> browsers;
    EventLoopWaiter waiter;
    std::unique_ptr<BrowserCommands> commands;

    explicit GoShell(const QByteArray& program) {
        qunsetenv("DISPLAY"); // no desktop: the browser's own tabs decide
        server.setPage("/login.html", kLoginPage);
        url = "http://127.0.0.1:" + QByteArray::number(server.port()) + "/login.html";
        data.write("bramblequill.ini", "[browser]\nprogram=" + program + "\n");
        browsers = std::make_unique<LiveBrowsers>(data.path() + "/");
        browsers->browserSet().setHeadless(true);
        browsers->browserSet().setEndpointsEnabled(false);
        GoTimings timings;
        timings.scale = 0.02;
        browsers->setGoTimings(timings);
    }
    ~GoShell() { browsers->browserSet().closeStarted(); }

    // Two forms of the same page: Go fills with the form it was pressed on.
    CMainWindow& start(qint32 fillAction) {
        shell = std::make_unique<Shell>();
        FormList& stored = shell->storage.storedForms;
        stored.AddForm("Other", "Shop - Sign in", url, 1, 0);
        stored.fields(0) = {textField("text", "user", "mallory")};
        stored.AddForm("Shop", "Shop - Sign in", url, fillAction, 0);
        stored.fields(1) = {textField("text", "user", "alice"), textField("password", "pw", "s3cret")};
        shell->storage.storedSettings.fillSubmitDelayMs = 10;
        shell->storage.storedSettings.minimizeAfterGo = false;
        CMainWindow& w = shell->start();
        commands = std::make_unique<BrowserCommands>(w, *browsers, waiter);
        w.setWebFormCommands(commands.get());
        return w;
    }
    void go(qint32 afterGoAction) {
        shell->settings.afterGoAction = afterGoAction;
        shell->click(EditorPage(1));
        ASSERT_EQ(shell->window->currentPage(), EditorPage(1));
        shell->window->editorPages().at(1)->goButton()->click();
    }
    int requestsFor(const QByteArray& path) const {
        int n = 0;
        for (const TestHttpServer::Request& r : server.requests())
            n += r.path == path;
        return n;
    }
};

// Each test runs with each browser the program can start.
class GoFromEditor : public testing::TestWithParam<const char*> {};

// A browser's first start in a new profile is slow on a loaded machine.
constexpr int kStartMs = 60000;

} // namespace

TEST_P(GoFromEditor, OpensThePageInTheSameTabANewTabAndANewWindowAndFillsIt) {
    GoShell s(GetParam());
    s.start(FillActionFill);
    // No browser yet: Go starts the program's own and opens the page in its tab.
    s.go(0);
    ASSERT_TRUE(s.server.waitForRequest("/typed?pw=s3cret", kStartMs))
        << s.shell->reporter.lines().join('\n').toStdString();
    EXPECT_EQ(s.requestsFor("/typed?user=alice"), 1);
    EXPECT_EQ(s.requestsFor("/typed?user=mallory"), 0) << "the form Go was pressed on";
    ASSERT_EQ(s.browsers->browserSet().browsers().size(), 1);
    EXPECT_EQ(s.browsers->browserSet().tabs().size(), 1);
    EXPECT_FALSE(s.browsers->fillTarget().isSet()) << "cleared after the fill";

    s.go(1);
    EXPECT_TRUE(waitUntil([&] { return s.requestsFor("/typed?user=alice") == 2; }, 30000));
    QList<TabPtr> tabs = s.browsers->browserSet().tabs();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_EQ(tabs[0]->windowKey(), tabs[1]->windowKey());

    s.go(2);
    EXPECT_TRUE(waitUntil([&] { return s.requestsFor("/typed?user=alice") == 3; }, 30000));
    tabs = s.browsers->browserSet().tabs();
    ASSERT_EQ(tabs.size(), 3);
    QSet<QString> windows;
    for (const TabPtr& tab : tabs)
        windows.insert(tab->windowKey());
    EXPECT_EQ(windows.size(), 2);
    EXPECT_EQ(s.browsers->browserSet().browsers().size(), 1) << "Go reuses the running browser";
    EXPECT_EQ(s.requestsFor("/submitted?user=alice&pw=s3cret"), 0) << "Fill form does not submit";
    EXPECT_TRUE(s.shell->reporter.lines().isEmpty()) << s.shell->reporter.lines().join('\n').toStdString();
}

TEST_P(GoFromEditor, AFillAndSubmitFormIsFilledAndSubmittedAfterLoading) {
    GoShell s(GetParam());
    s.start(FillActionFillSubmit);
    s.go(0);
    ASSERT_TRUE(s.server.waitForRequest("/submitted", kStartMs)) << s.shell->reporter.lines().join('\n').toStdString();
    EXPECT_EQ(s.requestsFor("/submitted?user=alice&pw=s3cret"), 1);
    EXPECT_TRUE(s.shell->reporter.lines().isEmpty()) << s.shell->reporter.lines().join('\n').toStdString();
}

TEST_P(GoFromEditor, NoActionOpensThePageAndFillsNothing) {
    GoShell s(GetParam());
    CMainWindow& w = s.start(FillActionNone);
    s.shell->settings.minimizeAfterGo = true;
    s.go(0);
    EXPECT_TRUE(w.isMinimized());
    ASSERT_TRUE(s.server.waitForRequest("/login.html", kStartMs));
    ASSERT_EQ(s.browsers->browserSet().tabs().size(), 1);
    EXPECT_EQ(s.browsers->browserSet().tabs()[0]->url(), s.url);
    EventLoopWaiter().wait(300);
    EXPECT_EQ(s.requestsFor("/typed?user=alice"), 0);
}

INSTANTIATE_TEST_SUITE_P(, GoFromEditor, testing::Values("chromium", "firefox"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
