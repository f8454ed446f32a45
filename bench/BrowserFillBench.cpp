// Capture and fill of large pages on a live browser, next to the floor (one script per frame that
// reads or writes every field at once), next to the tool doing the same as a whole process, and next
// to Playwright filling the same fields one by one.
// usage: bq_browser_bench [--runs N] [--no-playwright] [--no-tool]   (BQ_BENCH_ONLY=/path.html runs one page)
// The peer needs `npm install` once in bench/playwright (playwright-core, driving the chromium on PATH).
#include "BrowserFillBenchTool.h"
#include "BrowserProcess.h"
#include "CaptureDocument.h"
#include "ChromiumBrowser.h"
#include "ChromiumTab.h"
#include "DevToolsConnection.h"
#include "EventLoopWaiter.h"
#include "FillDocument.h"
#include "Reporter.h"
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
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kSettleMs = 250;

// A form as pages lay them out: one labelled field per row.
QByteArray fieldsHtml(int count, const QByteArray& prefix) {
    QByteArray html;
    for (int i = 0; i < count; ++i) {
        const QByteArray id = prefix + QByteArray::number(i);
        html += "<div><label for=\"" + id + "\">Field " + id + "</label> ";
        switch (i % 3) {
        case 0:
            html += "<input type=\"text\" id=\"" + id + "\" name=\"n" + id + "\">";
            break;
        case 1:
            html += "<input type=\"checkbox\" id=\"" + id + "\" name=\"n" + id + "\">";
            break;
        default:
            html += "<select id=\"" + id + "\" name=\"n" + id +
                    "\"><option>a</option><option>b</option><option>c</option></select>";
        }
        html += "</div>";
    }
    return html;
}

// What real pages listen with, none of which changes a field.
struct Listeners {
    const char* name;
    QByteArray form;   // attributes of the form element
    QByteArray script; // run after the fields
};

const Listeners kListeners[] = {
    {"quiet", "", ""},
    // A framework's listeners on its root, for everything the user does.
    {"root", "",
     "<script>const root = document.body; let seen = 0;"
     "for (const t of ['click', 'input', 'change']) root.addEventListener(t, (e) => { seen += e.target ? 1 : 0; });"
     "</script>"},
    {"onsubmit", " onsubmit=\"return true\"", ""},
    // A change handler on every field that does nothing.
    {"per-element", "",
     "<script>for (const e of document.querySelectorAll('input, select')) e.addEventListener('change', () => {});"
     "</script>"},
};

QByteArray pagePath(const char* layout, const Listeners& l) {
    return QByteArray("/") + layout + "-" + l.name + ".html";
}

void servePages(TestHttpServer& server, const QByteArray& origin) {
    for (const Listeners& l : kListeners) {
        server.setPage(pagePath("big", l), "<html><head><title>Big</title></head><body><form" + l.form + ">" +
                                               fieldsHtml(1000, "f") + "</form>" + l.script + "</body></html>");
        QByteArray frames = "<html><head><title>Frames</title></head><body>";
        for (int f = 0; f < 10; ++f) {
            const QByteArray prefix = "g" + QByteArray::number(f) + "x";
            const QByteArray frame = QByteArray("/frame-") + l.name + QByteArray::number(f) + ".html";
            server.setPage(frame, "<html><body><form" + l.form + ">" + fieldsHtml(100, prefix) + "</form>" + l.script +
                                      "</body></html>");
            frames += "<iframe src=\"" + origin + frame + "\"></iframe>";
        }
        server.setPage(pagePath("frames", l), frames + "</body></html>");
    }
    server.setPage("/big5000-change.html",
                   "<html><head><title>Big</title></head><body><form>" + fieldsHtml(5000, "f") +
                       "</form><script>document.addEventListener('change', () => {});</script></body></html>");
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// Loaded, and then idle: the browser lays out and paints a large page for a while after it says it
// has loaded, and whichever command comes first would wait for that. A user's hot key comes later.
void waitLoaded(Tab& tab) {
    for (int i = 0; i < 500 && tab.isBusy(); ++i) {
        EventLoopWaiter::WaitWithEvents(10);
    }
    EventLoopWaiter::WaitWithEvents(kSettleMs);
}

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
            const auto reply = m_c->call(QStringLiteral("Runtime.evaluate"),
                                         {{QStringLiteral("expression"), script},
                                          {QStringLiteral("contextId"), context},
                                          {QStringLiteral("returnByValue"), true}},
                                         m_session);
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

const QString kFloorRead = QStringLiteral("Array.from(document.querySelectorAll('input, select, textarea'), (e) => "
                                          "[e.id, e.name, e.type, e.value, e.checked, "
                                          "e.selectedIndex, e.options ? Array.from(e.options, (o) => o.text) : []])");
const QString kFloorWrite = QStringLiteral(
    "for (const e of document.querySelectorAll('input, select, textarea')) {"
    "  if (e.type === 'checkbox') e.checked = true; else if (e.tagName === 'SELECT') e.selectedIndex = 1;"
    "  else e.value = 'filled ' + e.id;"
    "  e.dispatchEvent(new Event('input', {bubbles: true})); e.dispatchEvent(new Event('change', {bubbles: true})); }"
    "true");

// How many fields of the frame hold what formFor() gives them.
const QString kFilledCount = QStringLiteral(
    "Array.from(document.querySelectorAll('input, select, textarea')).filter((e) => e.type === 'checkbox' ? "
    "e.checked : e.tagName === 'SELECT' ? e.selectedIndex === 1 : e.value === 'filled ' + e.id).length");

// The form a user would have saved from the page: every field given a new value.
FormRecord formFor(const FieldList& captured) {
    FormRecord form;
    form.fields = captured;
    for (FormField& field : form.fields) {
        if (field.type == "checkbox") {
            field.value = "checked";
        } else if (field.type == "select") {
            field.value = "b";
            field.valueNumber = 1;
        } else {
            field.value = "filled " + field.id;
        }
    }
    return form;
}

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

QByteArray machineLoad() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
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
    servePages(server, origin);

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
    ToolBench tool(QStringLiteral(BQ_TOOL_PATH), devToolsPort(profile));
    if (withTool && !tool.usable()) {
        fprintf(stderr, "the browser opened no DevTools port: the tool is not measured\n");
    }
    // The tool works on the tab a user would be looking at: only the benchmark's own is open.
    for (const TabPtr& blank : browser->tabs()) {
        const auto chromiumTab = std::static_pointer_cast<ChromiumTab>(blank);
        connection->call(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), chromiumTab->targetId()}});
    }
    printf("%s, median of %d runs, milliseconds; load average at the start %s\n", qPrintable(browser->version()), runs,
           machineLoad().constData());
    printf("%-22s %7s %7s %5s %7s %5s | %7s %7s %7s %5s %5s %7s %5s | %8s %6s\n", "page", "capture", "floor", "ratio",
           "tool", "ratio", "fill", "fill-nc", "floor", "ratio", "nc", "tool", "ratio", "pw", "pw/us");

    SilentReporter reporter;
    EventLoopWaiter waiter;
    QList<QByteArray> paths;
    for (const char* layout : {"big", "frames"}) {
        for (const Listeners& l : kListeners) {
            paths.append(pagePath(layout, l));
        }
    }
    paths.append("/big5000-change.html");
    const QByteArray only = qgetenv("BQ_BENCH_ONLY");
    for (const QByteArray& path : std::as_const(paths)) {
        if (!only.isEmpty() && path != only) {
            continue;
        }
        const QByteArray url = origin + path;
        auto tab = std::static_pointer_cast<ChromiumTab>(browser->openTab("about:blank", false));
        tab->navigate(url);
        waitLoaded(*tab);

        QList<double> ours, floor, toolCaptures, fills, fillsNoClick, floorFills, toolFills;
        FieldList captured;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer clock;
            clock.start();
            FieldList buffer;
            DocumentPtr document = tab->document();
            CaptureDocument(*document, AppSettings(), buffer);
            ours.append(clock.nsecsElapsed() / 1e6);
            captured = buffer;
            Floor f(tab);
            floor.append(f.run(kFloorRead));
            if (withTool && tool.usable()) {
                toolCaptures.append(tool.capture(url));
            }
        }
        const FormRecord form = formFor(captured);
        const bool toolFilling = withTool && tool.usable() && tool.setForm(form);
        for (int r = 0; r < runs; ++r) {
            for (int variant = 0; variant < 4; ++variant) {
                if (variant == 3 && !toolFilling) {
                    continue;
                }
                tab->navigate(url);
                waitLoaded(*tab);
                if (variant == 2) {
                    Floor f(tab);
                    floorFills.append(f.run(kFloorWrite));
                    continue;
                }
                if (variant == 3) {
                    toolFills.append(tool.fill(url));
                } else {
                    AppSettings settings;
                    settings.useOnClickMethod = variant == 0; // the default: each box and list is clicked too
                    QElapsedTimer clock;
                    clock.start();
                    DocumentPtr document = tab->document();
                    const FillResult result =
                        FillDocument(*document, form, FillModeFill, FillContext{settings, reporter, waiter});
                    document->flush();
                    (variant == 0 ? fills : fillsNoClick).append(clock.nsecsElapsed() / 1e6);
                    if (!result.failure.isEmpty()) {
                        fprintf(stderr, "%s: the fill failed: %s\n", path.constData(), qPrintable(result.failure));
                    }
                }
                // A time says something only of a fill that did the whole work: what it left is checked.
                Floor check(tab);
                check.run(kFilledCount);
                if (check.sum() != form.fields.size()) {
                    fprintf(stderr, "%s: %d of %d fields filled\n", path.constData(), check.sum(),
                            int(form.fields.size()));
                }
            }
        }
        const double floorRead = median(floor);
        const double floorFill = median(floorFills);
        const double toolCapture = toolCaptures.contains(-1) ? 0 : median(toolCaptures);
        const double toolFill = toolFills.contains(-1) ? 0 : median(toolFills);
        // Playwright's time is its round trips per field, whatever the page listens with: the quiet
        // pages stand for all (a 1,000-field fill takes it a minute or more).
        const double peer = withPlaywright && path.endsWith("-quiet.html") ? playwrightFill(url) : 0;
        printf("%-22s %7.1f %7.1f %5.2f %7.1f %5.2f | %7.1f %7.1f %7.1f %5.2f %5.2f %7.1f %5.2f | %8.0f %6.0f\n",
               path.constData(), median(ours), floorRead, median(ours) / floorRead, toolCapture,
               toolCapture / floorRead, median(fills), median(fillsNoClick), floorFill, median(fills) / floorFill,
               median(fillsNoClick) / floorFill, toolFill, toolFill / floorFill, peer, peer / median(fills));
        fflush(stdout);
        tab->connection()->call(QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), tab->targetId()}});
    }
    printf("load average at the end %s\n", machineLoad().constData());
    printf("all times include finding the frames and making a world per frame (the tab is attached beforehand);\n"
           "each run starts %d ms after the page has loaded\n",
           kSettleMs);
    printf("fill: the program's defaults (check boxes and lists clicked after writing); fill-nc: without the clicks\n");
    printf("tool: bramblequill-forms capture / fill --devtools as whole processes, start to exit, on the same tab\n"
           "(ratios against the floor of the same page)\n");
    printf("pw: Playwright filling the same fields one by one (its launch and page load not counted), on the quiet\n"
           "pages; pw/us: how many times our fill (defaults) that is; 0 when not measured\n");
    printf("quiet: no script of the page's own; root: click, input and change listeners on the body; onsubmit: an\n"
           "inline submit handler; per-element: a change handler on every field; all of them change no field, so\n"
           "every fill goes in one script per frame whatever listens (the page checks the prediction as it goes)\n");
    browser->close();
    return 0;
}
