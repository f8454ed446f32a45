// Capture and fill of large pages on a live Chromium, next to the floor (one script per frame that
// reads or writes every field at once) and next to Playwright filling the same fields one by one.
// usage: bq_browser_bench [--runs N] [--no-playwright]   (BQ_BENCH_ONLY=/path.html runs one page)
// The peer needs `npm install` once in bench/playwright (playwright-core, driving the chromium on PATH).
#include "BrowserProcess.h"
#include "ChromiumBrowser.h"
#include "ChromiumTab.h"
#include "DevToolsConnection.h"
#include "FillBenchBody.h"
#include "TestHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// The floor: a session of its own, then per run the frame tree, a world per frame (asked for all
// at once) and one script per frame. Finding the frames and making the worlds is timed, as it is in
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
        for (int world : std::as_const(worlds)) {
            const int context = m_c->wait(world).result.value(QStringLiteral("executionContextId")).toInt();
            m_c->call(QStringLiteral("Runtime.evaluate"),
                      {{QStringLiteral("expression"), script},
                       {QStringLiteral("contextId"), context},
                       {QStringLiteral("returnByValue"), true}},
                      m_session);
        }
        return clock.nsecsElapsed() / 1e6;
    }

private:
    std::shared_ptr<DevToolsConnection> m_c;
    QString m_session;
};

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
    ChromiumBench(std::shared_ptr<ChromiumBrowser> browser, bool withPlaywright)
        : m_browser(std::move(browser)), m_withPlaywright(withPlaywright) {}
    Browser& browser() override { return *m_browser; }
    double floor(const TabPtr& tab, const QString& script) override {
        Floor f(std::static_pointer_cast<ChromiumTab>(tab));
        return f.run(script);
    }
    void closeTab(const TabPtr& tab) override {
        auto chromium = std::static_pointer_cast<ChromiumTab>(tab);
        chromium->connection()->call(QStringLiteral("Target.closeTarget"),
                                     {{QStringLiteral("targetId"), chromium->targetId()}});
    }
    void afterQuietRow(const QByteArray& path, const QByteArray& url, double fill, double fillNoClick) override {
        if (!m_withPlaywright) {
            return;
        }
        const double peer = playwrightFill(url);
        if (peer > 0) {
            printf("%-22s playwright page.fill %.0f ms: %.0fx our fill, %.0fx without clicks\n", path.constData(), peer,
                   peer / fill, peer / fillNoClick);
        }
    }

private:
    std::shared_ptr<ChromiumBrowser> m_browser;
    bool m_withPlaywright;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs =
        args.contains(QStringLiteral("--runs")) ? args.value(args.indexOf(QStringLiteral("--runs")) + 1).toInt() : 5;
    const bool withPlaywright = !args.contains(QStringLiteral("--no-playwright"));

    TestHttpServer server;
    const QByteArray origin = "http://127.0.0.1:" + QByteArray::number(server.port());
    serveFillBenchPages(server, origin);

    QTemporaryDir data;
    QString error;
    BrowserLaunchOptions options;
    options.dataFolder = data.path();
    options.headless = true;
    auto process = BrowserProcess::start(options, &error);
    auto connection = process ? process->connection() : nullptr;
    auto browser = process ? ChromiumBrowser::create(connection, std::move(process), &error) : nullptr;
    if (!browser) {
        fprintf(stderr, "no browser: %s\n", qPrintable(error));
        return 1;
    }
    printf("%s, median of %d runs, milliseconds\n", qPrintable(browser->version()), runs);
    ChromiumBench bench(browser, withPlaywright);
    runFillBench(bench, origin, runs);
    browser->close();
    return 0;
}
