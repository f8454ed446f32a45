// Capture and fill of large pages on a live Firefox over WebDriver BiDi, next to the floor measured
// the same way in Firefox (the frame tree, then one script per frame in a sandbox of its own).
// The tool is not measured here: Firefox allows one automation session at a time, and the
// benchmark's own holds it.
// usage: bq_bidi_bench [--runs N]   (BQ_BENCH_ONLY=/path.html runs one page)
#include "BidiConnection.h"
#include "FillBenchBody.h"
#include "FirefoxBrowser.h"
#include "FirefoxProcess.h"
#include "FirefoxTab.h"
#include "TestHttpServer.h"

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
    explicit FirefoxBench(std::shared_ptr<FirefoxBrowser> browser) : m_browser(std::move(browser)) {}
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
                                      {QStringLiteral("sandbox"), QStringLiteral("floor")}}},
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
        *why = QStringLiteral("Firefox allows one automation session at a time, and the benchmark holds it");
        return {};
    }

private:
    std::shared_ptr<FirefoxBrowser> m_browser;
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
    auto process = FirefoxProcess::start(options, &error);
    auto connection = process ? process->connection() : nullptr;
    auto browser = process ? FirefoxBrowser::create(connection, std::move(process), &error) : nullptr;
    if (!browser) {
        fprintf(stderr, "no browser: %s\n", qPrintable(error));
        return 1;
    }
    FirefoxBench bench(browser);
    runFillBench(bench, origin, QStringLiteral("Firefox %1 over WebDriver BiDi").arg(browser->version()), runs, true);
    browser->close();
    return 0;
}
