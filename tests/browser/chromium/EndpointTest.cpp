// Browsers started elsewhere, reached at their DevTools endpoint; and a browser that goes away.
#include "CaptureDocument.h"
#include "ChromiumBrowserSet.h"
#include "ChromiumTab.h"
#include "DevToolsConnection.h"
#include "DevToolsEndpoint.h"
#include "FindTargetBrowser.h"
#include "LiveBrowser.h"
#include "ScriptedReporter.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

TEST(DevToolsEndpoint, OnlyLoopbackEndpointsAreAccepted) {
    struct Case {
        const char* text;
        bool accepted;
        const char* host;
    };
    const Case cases[] = {
        {"127.0.0.1:9222", true, "127.0.0.1"}, {"localhost:9333", true, "127.0.0.1"},
        {"[::1]:9222", true, "::1"},           {"127.5.6.7:80", true, "127.5.6.7"},
        {"10.0.0.2:9222", false, ""},          {"example.com:9222", false, ""},
        {"0.0.0.0:9222", false, ""},           {"127.0.0.1", false, ""},
        {"127.0.0.1:70000", false, ""},        {":9222", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DevToolsEndpoint endpoint;
        QString error;
        EXPECT_EQ(DevToolsEndpoint::parse(QString::fromLatin1(c.text), &endpoint, &error), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(endpoint.host, QString::fromLatin1(c.host));
        } else {
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.text))) << error.toStdString();
        }
    }
}

TEST(DevToolsEndpoint, APeerThatIsNoDevToolsEndpointIsRefusedWithAReason) {
    // What answers on the port may be anything; an answer of the wrong shape is refused, never with
    // an empty reason.
    const QByteArray answers[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
        "HTTP/1.1 200 OK\r\n\r\n",
        "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\n{}",
        "HTTP/1.1 200 OK\r\nContent-Length: 13\r\n\r\n{\"Browser\":1}",
        "not http at all",
    };
    for (const QByteArray& answer : answers) {
        SCOPED_TRACE(answer.toStdString());
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, [&server, &answer] {
            QTcpSocket* peer = server.nextPendingConnection();
            peer->write(answer);
            peer->disconnectFromHost();
        });
        DevToolsEndpoint endpoint;
        endpoint.host = QStringLiteral("127.0.0.1");
        endpoint.port = server.serverPort();
        QString error;
        EXPECT_EQ(endpoint.connect(5000, &error), nullptr);
        EXPECT_EQ(error.toStdString(),
                  (endpoint.toString() + QStringLiteral(" is not a DevTools endpoint")).toStdString());
    }
}

TEST(DevToolsEndpoint, TheSettingsFileNamesTheBrowserAndTheEndpoints) {
    QTemporaryDir folder;
    EXPECT_EQ(BrowserConfig::load(folder.path()).endpoints, QStringList{QStringLiteral("127.0.0.1:9222")});
    {
        QSettings ini(folder.filePath(QStringLiteral("bramblequill.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("browser/executable"), QStringLiteral("/opt/google/chrome/chrome"));
        ini.setValue(QStringLiteral("browser/endpoints"), QStringLiteral("127.0.0.1:9222, localhost:9333"));
    }
    const BrowserConfig config = BrowserConfig::load(folder.path());
    EXPECT_EQ(config.executable, QStringLiteral("/opt/google/chrome/chrome"));
    EXPECT_EQ(config.endpoints, (QStringList{QStringLiteral("127.0.0.1:9222"), QStringLiteral("localhost:9333")}));
}

namespace {

// Starts a headless Chromium as a user starts one, with a remote debugging port, on a profile of its
// own, showing url; answers the port it took, empty when it named none.
QString startChromiumElsewhere(QProcess& process, const QTemporaryDir& profile, const QByteArray& url) {
    QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--remote-debugging-port=0"),
                          QStringLiteral("--user-data-dir=") + profile.path(), QStringLiteral("--no-first-run"),
                          QString::fromUtf8(url)};
    if (geteuid() == 0) {
        arguments << QStringLiteral("--no-sandbox");
    }
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("chromium"), arguments);
    if (!process.waitForStarted()) {
        return {};
    }
    // The browser names the port it took in its profile.
    const QString portFile = profile.filePath(QStringLiteral("DevToolsActivePort"));
    if (!LiveBrowser::waitUntil([&] { return QFile(portFile).size() > 0; }, 15000)) {
        return {};
    }
    QFile file(portFile);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readLine().trimmed()) : QString();
}

} // namespace

TEST(DevToolsEndpoint, ABrowserStartedWithARemoteDebuggingPortIsReachedOverItsWebSocket) {
    REQUIRE_BROWSER();
    QTemporaryDir profile;
    QProcess other;
    const QString port = startChromiumElsewhere(
        other, profile,
        LiveBrowser::instance().page("/elsewhere.html", "<html><head><title>Elsewhere</title></head><body>"
                                                        "<input name=\"far\" value=\"away\"></body></html>"));
    ASSERT_FALSE(port.isEmpty());

    QTemporaryDir data;
    ChromiumBrowserSet set(
        BrowserConfig{QString(), {QStringLiteral("10.9.9.9:1"), QStringLiteral("127.0.0.1:") + port}}, data.path());
    QString error;
    ASSERT_TRUE(set.reach(&error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    QList<TabPtr> tabs;
    ASSERT_TRUE(LiveBrowser::waitUntil(
        [&] {
            tabs = set.tabs();
            return tabs.size() == 1 && tabs[0]->title() == "Elsewhere" && !tabs[0]->isBusy();
        },
        10000));
    FieldList fields;
    CaptureDocument(*tabs[0]->document(), AppSettings(), fields);
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0].value, "away");
#ifdef BQ_TOOL_PATH
    // Programs one after the other on the same page (the tool twice): each is told the whole page,
    // whatever the page kept of the ones before.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        QTemporaryDir home;
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(BQ_TOOL_PATH),
                   {QStringLiteral("capture"), QStringLiteral("--devtools"), QStringLiteral("127.0.0.1:") + port});
        ASSERT_TRUE(LiveBrowser::waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        const QByteArray out = tool.readAllStandardOutput();
        EXPECT_TRUE(out.contains(R"("name": "far")") && out.contains(R"("value": "away")")) << out.toStdString();
    }
#endif

    set.closeStarted();
    EXPECT_EQ(other.state(), QProcess::Running) << "a browser started elsewhere is left running";
    other.kill();
    other.waitForFinished();
}

// A page that showed a dialog before the program came: the browser tells the program's sessions of
// no dialog, and the page answers nothing. The search for the tab in front says so after a few
// seconds instead of reporting no page, and finds the page once the dialog is answered.
TEST(DevToolsEndpoint, APageHeldByADialogFromBeforeIsSaidNotToAnswer) {
    REQUIRE_BROWSER();
    QTemporaryDir profile;
    QProcess other;
    const QString port = startChromiumElsewhere(
        other, profile, LiveBrowser::instance().page("/held-start.html", "<html><body>Start</body></html>"));
    ASSERT_FALSE(port.isEmpty());
    const BrowserConfig config{QString(), {QStringLiteral("127.0.0.1:") + port}};
    // A first program, there before the dialog, sees it open and can answer it.
    QTemporaryDir firstData;
    ChromiumBrowserSet first(config, firstData.path());
    QString error;
    ASSERT_TRUE(first.reach(&error)) << error.toStdString();
    auto shower = std::dynamic_pointer_cast<ChromiumTab>(first.tabs().value(0));
    ASSERT_TRUE(shower);
    ASSERT_TRUE(LiveBrowser::waitUntil([&] { return !shower->isBusy(); }, 10000));
    shower->setPageDialogs(Tab::PageDialogs::Fail);
    ASSERT_TRUE(shower->navigate(LiveBrowser::instance().page(
        "/held.html", "<html><head><title>Held</title></head><body><input name=\"far\" value=\"away\">"
                      "<script>alert('Before you go on')</script></body></html>")));
    ASSERT_TRUE(
        LiveBrowser::waitUntil([&] { return shower->failure() == QLatin1String("the page shows a dialog"); }, 10000));

    QTemporaryDir laterData;
    ChromiumBrowserSet later(config, laterData.path());
    ASSERT_TRUE(later.reach(&error)) << error.toStdString();
    const QList<TabPtr> kept = later.tabs(); // the same tab objects for every search below
    ASSERT_EQ(kept.size(), 1);
    ScriptedReporter reporter;
    BrowserTarget target;
    EXPECT_FALSE(FindTargetBrowser(BrowserPurpose::Fill, later, nullptr, FillTarget(), reporter, &target));
    EXPECT_EQ(reporter.lines(), QStringList{QStringLiteral("Error: The page does not answer. It may be showing a "
                                                           "dialog: answer it, then try again.")});

    ASSERT_TRUE(shower->connection()
                    ->call(QStringLiteral("Page.handleJavaScriptDialog"), {{QStringLiteral("accept"), true}},
                           shower->sessionId(), 2000)
                    .ok);
    reporter.clear();
    ASSERT_TRUE(LiveBrowser::waitUntil(
        [&] { return FindTargetBrowser(BrowserPurpose::Fill, later, nullptr, FillTarget(), reporter, &target); },
        10000))
        << reporter.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(target.tab, kept[0]);
    FieldList fields;
    CaptureDocument(*target.tab->document(), AppSettings(), fields);
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0].value, "away");
    other.kill();
    other.waitForFinished();
}

TEST(DevToolsEndpoint, ABrowserThatDiesEndsEveryWaitAtOnce) {
    REQUIRE_BROWSER();
    QTemporaryDir data;
    ChromiumBrowserSet set(BrowserConfig{QStringLiteral("chromium"), {}}, data.path());
    set.setHeadless(true);
    set.setEndpointsEnabled(false);
    QString error;
    BrowserPtr browser = set.startBrowser("about:blank", &error);
    ASSERT_TRUE(browser) << error.toStdString();
    TabPtr tab = browser->tabs().value(0);
    ASSERT_TRUE(tab);
    ::kill(pid_t(browser->pid()), SIGKILL);
    // Before the program notices: a command written into the dead browser's pipe fails, it does
    // not end the program.
    ::usleep(300 * 1000);
    EXPECT_TRUE(browser->tabs().isEmpty());
    ASSERT_TRUE(LiveBrowser::waitUntil([&] { return !browser->isConnected(); }, 5000));
    bool ok = true;
    tab->isBusy(&ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(tab->document(), nullptr);
    EXPECT_FALSE(set.reach(&error));
}
