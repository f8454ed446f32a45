// Capture and fill of large pages on a live Firefox over WebDriver BiDi, next to the floor measured
// the same way in Firefox (the frame tree, then one script per frame in a sandbox of its own).
// Firefox allows one automation session at a time: the benchmark ends its own before each run of the
// tool and opens a new one after it.
// usage: bq_bidi_bench [--runs N]   (BQ_BENCH_ONLY=/path.html runs one page)
#include "BidiConnection.h"
#include "FillBenchBody.h"
#include "FirefoxBrowser.h"
#include "FirefoxProcess.h"
#include "FirefoxTab.h"
#include "TestHttpServer.h"
#include "WebSocketTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>

namespace {

class FirefoxBench : public FillBenchBackend {
public:
    FirefoxBench(std::shared_ptr<FirefoxBrowser> browser, quint16 port) : m_browser(std::move(browser)), m_port(port) {}
    Browser& browser() override { return *m_browser; }

    double floor(const TabPtr& tab, const QString& script, int* answered) override {
        auto firefox = std::static_pointer_cast<FirefoxTab>(tab);
        auto c = firefox->connection();
        // The answer comes back as one JSON text, as the program's own scripts send theirs; the
        // script runs as it is written (a list of statements answers its last value).
        const QString expression =
            QStringLiteral("JSON.stringify((0, eval)(%1))")
                .arg(QString::fromUtf8(
                    QJsonDocument(QJsonArray{script}).toJson(QJsonDocument::Compact).chopped(1).mid(1)));
        // A sandbox of its own each time, as the other browser's floor makes a world each time: a
        // sandbox of the same name would be the one made by the run before on the same document.
        const QString sandbox = QStringLiteral("floor%1").arg(++m_floors);
        QElapsedTimer clock;
        clock.start();
        const auto tree =
            c->call(QStringLiteral("browsingContext.getTree"), {{QStringLiteral("root"), firefox->context()}});
        QList<QJsonObject> stack;
        for (const QJsonValue& info : tree.result.value(QStringLiteral("contexts")).toArray()) {
            stack.append(info.toObject());
        }
        // Every frame's script goes at once: none waits for the answer of the one before it.
        QList<int> scripts;
        while (!stack.isEmpty()) {
            const QJsonObject node = stack.takeLast();
            scripts.append(
                c->post(QStringLiteral("script.evaluate"),
                        {{QStringLiteral("expression"), expression},
                         {QStringLiteral("target"),
                          QJsonObject{{QStringLiteral("context"), node.value(QStringLiteral("context")).toString()},
                                      {QStringLiteral("sandbox"), sandbox}}},
                         {QStringLiteral("awaitPromise"), false},
                         {QStringLiteral("resultOwnership"), QStringLiteral("none")}}));
            for (const QJsonValue& child : node.value(QStringLiteral("children")).toArray()) {
                stack.append(child.toObject());
            }
        }
        int sum = 0;
        for (int id : std::as_const(scripts)) {
            sum += c->wait(id)
                       .result.value(QStringLiteral("result"))
                       .toObject()
                       .value(QStringLiteral("value"))
                       .toString()
                       .toInt();
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        if (answered) {
            *answered = sum;
        }
        return ms;
    }

    void closeTab(const TabPtr& tab) override {
        auto firefox = std::static_pointer_cast<FirefoxTab>(tab);
        firefox->connection()->call(QStringLiteral("browsingContext.close"),
                                    {{QStringLiteral("context"), firefox->context()}});
    }

    QStringList toolEndpoint(QString* why) override {
        (void)why;
        return {QStringLiteral("--bidi"), QStringLiteral("127.0.0.1:%1").arg(m_port)};
    }

    bool yieldToTool(TabPtr& tab) override {
        m_url = tab->url();
        tab.reset();
        m_browser->close(); // a browser the benchmark attached to: only its session ends
        m_browser.reset();
        return true;
    }

    void resumeAfterTool(TabPtr& tab) override {
        QString error;
        m_browser = attach(m_port, &error);
        if (!m_browser) {
            fprintf(stderr, "the benchmark's session could not be opened again: %s\n", qPrintable(error));
            exit(1);
        }
        for (const TabPtr& candidate : m_browser->tabs()) {
            // A new session names the browser's tabs anew: the benchmark's is the one with its page.
            if (candidate->url() == m_url) {
                tab = candidate;
            }
        }
        if (!tab) {
            fprintf(stderr, "the benchmark's tab is gone after the tool\n");
            exit(1);
        }
    }

    // A session of the benchmark's own on the browser at port, which the benchmark started.
    static std::shared_ptr<FirefoxBrowser> attach(quint16 port, QString* error) {
        auto transport = std::make_unique<WebSocketTransport>();
        if (!transport->open(BidiSessionUrl(QStringLiteral("127.0.0.1"), port), 10000, error)) {
            return nullptr;
        }
        return FirefoxBrowser::create(std::make_shared<BidiConnection>(std::move(transport)), nullptr, error);
    }

    // Through the session the benchmark holds last.
    void closeBrowser() { m_browser->connection()->call(QStringLiteral("browser.close"), {}, 3000); }

private:
    std::shared_ptr<FirefoxBrowser> m_browser;
    quint16 m_port;
    QByteArray m_url;
    int m_floors = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs =
        args.contains(QStringLiteral("--runs")) ? args.value(args.indexOf(QStringLiteral("--runs")) + 1).toInt() : 5;

    TestHttpServer server;
    const QByteArray origin = "http://127.0.0.1:" + QByteArray::number(server.port());
    serveFillBenchPages(server, origin);

    QTemporaryDir data;
    QString error;
    FirefoxLaunchOptions options;
    options.dataFolder = data.path();
    options.headless = true;
    // The benchmark keeps the process, so that its sessions can come and go around the tool's.
    auto process = FirefoxProcess::start(options, &error);
    auto browser = process ? FirefoxBrowser::create(process->connection(), nullptr, &error) : nullptr;
    if (!browser) {
        fprintf(stderr, "no browser: %s\n", qPrintable(error));
        return 1;
    }
    const QString name = QStringLiteral("Firefox %1 over WebDriver BiDi").arg(browser->version());
    {
        FirefoxBench bench(std::move(browser), process->port());
        runFillBench(bench, origin, name, runs, true);
        bench.closeBrowser();
    }
    process->close();
    return 0;
}
