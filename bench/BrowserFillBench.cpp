// Capture and fill of large pages on a live Chromium, next to the floor (one script per frame that
// reads or writes every field at once), next to the tool doing the same as a whole process, and next
// to Playwright filling the same fields one by one.
// usage: bq_browser_bench [--runs N] [--no-playwright] [--no-tool]   (BQ_BENCH_ONLY=/path.html runs one page)
// The peer needs `npm install` once in bench/playwright (playwright-core, driving the chromium on PATH).
#include "BrowserProcess.h"
#include "ChromiumBrowser.h"
#include "ChromiumTab.h"
#include "DevToolsConnection.h"
#include "EventLoopWaiter.h"
#include "FillBenchBody.h"
#include "TestHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// The floor: a session of its own, then per run the frame tree, a world per frame and one script
// per frame (each asked for all at once). Finding the frames and making the worlds is timed, as it is in
// our capture and fill: a hot key on a freshly loaded page pays for both.
class Floor {
public:
    Floor(const std::shared_ptr<ChromiumTab>& tab) : m_c(tab->connection()) {
        m_session = m_c->call(QStringLiteral("Target.attachToTarget"),
                              {{QStringLiteral("targetId"), tab->targetId()}, {QStringLiteral("flatten"), true}})
                        .result.value(QStringLiteral("sessionId"))
                        .toString();
    }
    ~Floor() { m_c->call(QStringLiteral("Target.detachFromTarget"), {{QStringLiteral("sessionId"), m_session}}); }
    // Milliseconds for the set-up and one script per frame.
    double run(const QString& script) {
        QElapsedTimer clock;
        clock.start();
        const auto tree = m_c->call(QStringLiteral("Page.getFrameTree"), {}, m_session).result;
        QList<QJsonObject> stack{tree.value(QStringLiteral("frameTree")).toObject()};
        QList<int> worlds;
        while (!stack.isEmpty()) {
            const QJsonObject node = stack.takeLast();
            const QString frameId =
                node.value(QStringLiteral("frame")).toObject().value(QStringLiteral("id")).toString();
            worlds.append(m_c->post(
                QStringLiteral("Page.createIsolatedWorld"),
                {{QStringLiteral("frameId"), frameId}, {QStringLiteral("worldName"), QStringLiteral("floor")}},
                m_session));
            for (const QJsonValue& child : node.value(QStringLiteral("childFrames")).toArray()) {
                stack.append(child.toObject());
            }
        }
        // Every frame's script goes at once: none waits for the answer of the one before it.
        QList<int> scripts;
        for (int world : std::as_const(worlds)) {
            const int context = m_c->wait(world).result.value(QStringLiteral("executionContextId")).toInt();
            scripts.append(m_c->post(QStringLiteral("Runtime.evaluate"),
                                     {{QStringLiteral("expression"), script},
                                      {QStringLiteral("contextId"), context},
                                      {QStringLiteral("returnByValue"), true}},
                                     m_session));
        }
        for (int id : std::as_const(scripts)) {
            const auto reply = m_c->wait(id);
            m_sum += reply.result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")).toInt();
        }
        return clock.nsecsElapsed() / 1e6;
    }
    // The numbers the scripts of every run answered, added up.
    int sum() const { return m_sum; }

private:
    std::shared_ptr<DevToolsConnection> m_c;
    QString m_session;
    int m_sum = 0;
};

// The port the browser chose for its DevTools endpoint (it writes it into its profile); 0 when none.
quint16 devToolsPort(const QString& profileFolder) {
    QFile file(profileFolder + QStringLiteral("/DevToolsActivePort"));
    for (int i = 0; i < 500 && !file.exists(); ++i) {
        EventLoopWaiter::WaitWithEvents(10);
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return quint16(file.readLine().trimmed().toUInt());
}

double playwrightFill(const QByteArray& url) {
    const QString script = QStringLiteral(BQ_BENCH_DIR "/playwright/fill.mjs");
    QProcess node;
    QEventLoop loop;
    QObject::connect(&node, &QProcess::finished, &loop, &QEventLoop::quit);
    node.start(QStringLiteral("node"),
               {script, QString::fromUtf8(url), QStandardPaths::findExecutable(QStringLiteral("chromium"))});
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    loop.exec(); // the page server keeps answering meanwhile
    const QJsonObject result = QJsonDocument::fromJson(node.readAllStandardOutput().trimmed()).object();
    if (!result.contains(QStringLiteral("ms"))) {
        fprintf(stderr, "playwright: %s\n(npm install in bench/playwright first)\n",
                node.readAllStandardError().constData());
        return 0;
    }
    return result.value(QStringLiteral("ms")).toDouble();
}

class ChromiumBench : public FillBenchBackend {
public:
    ChromiumBench(std::shared_ptr<ChromiumBrowser> browser, quint16 devToolsPort, bool withPlaywright)
        : m_browser(std::move(browser)), m_devToolsPort(devToolsPort), m_withPlaywright(withPlaywright) {}
    Browser& browser() override { return *m_browser; }
    double floor(const TabPtr& tab, const QString& script, int* answered) override {
        Floor f(std::static_pointer_cast<ChromiumTab>(tab));
        const double ms = f.run(script);
        if (answered) {
            *answered = f.sum();
        }
        return ms;
    }
    void closeTab(const TabPtr& tab) override {
        auto chromium = std::static_pointer_cast<ChromiumTab>(tab);
        chromium->connection()->call(QStringLiteral("Target.closeTarget"),
                                     {{QStringLiteral("targetId"), chromium->targetId()}});
    }
    QStringList toolEndpoint(QString* why) override {
        if (m_devToolsPort == 0) {
            *why = QStringLiteral("the browser opened no DevTools port");
            return {};
        }
        return {QStringLiteral("--devtools"), QStringLiteral("127.0.0.1:%1").arg(m_devToolsPort)};
    }
    double peerFill(const QByteArray& url) override { return m_withPlaywright ? playwrightFill(url) : 0; }

private:
    std::shared_ptr<ChromiumBrowser> m_browser;
    quint16 m_devToolsPort;
    bool m_withPlaywright;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs =
        args.contains(QStringLiteral("--runs")) ? args.value(args.indexOf(QStringLiteral("--runs")) + 1).toInt() : 5;
    const bool withPlaywright = !args.contains(QStringLiteral("--no-playwright"));
    const bool withTool = !args.contains(QStringLiteral("--no-tool"));

    TestHttpServer server;
    const QByteArray origin = "http://127.0.0.1:" + QByteArray::number(server.port());
    serveFillBenchPages(server, origin);

    QTemporaryDir data;
    QString error;
    BrowserLaunchOptions options;
    options.dataFolder = data.path();
    options.headless = true;
    // The tool reaches the same browser at an endpoint, as it reaches one a user started.
    options.extraArguments << QStringLiteral("--remote-debugging-port=0");
    auto process = BrowserProcess::start(options, &error);
    const QString profile = process ? process->profileFolder() : QString();
    auto connection = process ? process->connection() : nullptr;
    auto browser = process ? ChromiumBrowser::create(connection, std::move(process), &error) : nullptr;
    if (!browser) {
        fprintf(stderr, "no browser: %s\n", qPrintable(error));
        return 1;
    }
    // The tool works on the tab a user would be looking at: only the benchmark's own is open.
    for (const TabPtr& blank : browser->tabs()) {
        const auto chromiumTab = std::static_pointer_cast<ChromiumTab>(blank);
        connection->call(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), chromiumTab->targetId()}});
    }
    ChromiumBench bench(browser, withTool ? devToolsPort(profile) : 0, withPlaywright);
    runFillBench(bench, origin, browser->version(), runs, withTool);
    browser->close();
    return 0;
}
