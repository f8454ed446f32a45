#include "FillBenchBody.h"

#include "BrowserFillBenchTool.h"
#include "CaptureDocument.h"
#include "EventLoopWaiter.h"
#include "FillDocument.h"
#include "Reporter.h"
#include "TestHttpServer.h"

#include <QElapsedTimer>
#include <QFile>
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

// How many fields of the frame hold what formFor() gives them.
const QString kFilledCount = QStringLiteral(
    "Array.from(document.querySelectorAll('input, select, textarea')).filter((e) => e.type === 'checkbox' ? "
    "e.checked : e.tagName === 'SELECT' ? e.selectedIndex === 1 : e.value === 'filled ' + e.id).length");

QByteArray machineLoad() {
    QFile file(QStringLiteral("/proc/loadavg"));
    // The three averages, over 1, 5 and 15 minutes.
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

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

// The capture's floor: every field read as capture needs it.
const QString kFloorRead = QStringLiteral("Array.from(document.querySelectorAll('input, select, textarea'), (e) => "
                                          "[e.id, e.name, e.type, e.value, e.checked, "
                                          "e.selectedIndex, e.options ? Array.from(e.options, (o) => o.text) : []])");
// Every field written with its events, by a script that knows the answers without looking: the value
// it writes comes from the field's own id. No fill of a saved form can go this way, since it has to
// find out which field is which; the column is there to show what the writes alone cost.
const QString kBlindWrite = QStringLiteral(
    "for (const e of document.querySelectorAll('input, select, textarea')) {"
    "  if (e.type === 'checkbox') e.checked = true; else if (e.tagName === 'SELECT') e.selectedIndex = 1;"
    "  else e.value = 'filled ' + e.id;"
    "  e.dispatchEvent(new Event('input', {bubbles: true})); e.dispatchEvent(new Event('change', {bubbles: true})); }"
    "true");

// What the default fill matches by, read first (each field's id, name and type, each list's option
// texts): whether a fill reads every field before it writes or each as it comes to it, it reads them all.
const QString kMatchRead =
    QStringLiteral("const seen = Array.from(document.querySelectorAll('input, select, textarea'), (e) => "
                   "e.options ? [e.id, e.name, Array.from(e.options, (o) => o.text)] : [e.id, e.name, e.type]);");

// The fill's floor: the least one script could take to fill the page as the program's default fill
// does. It reads what matching needs, then makes the same writes and events and the default fill's
// clicks (each box twice, each list once). A list's click has its default prevented as the helper
// does, and the fields go in the fill's order, the inputs first, then the lists (in document order,
// with each list's change between the boxes' clicks, Chromium took a quarter longer over the same
// script). It is the cheapest script known that has the same effect.
const QString kFillFloor =
    kMatchRead +
    QStringLiteral(
        "const quiet = (ev) => ev.preventDefault();"
        "for (const tag of ['input', 'select', 'textarea']) for (const e of document.querySelectorAll(tag)) {"
        "  if (e.type === 'checkbox') e.checked = true; else if (e.tagName === 'SELECT') e.selectedIndex = 1;"
        "  else e.value = 'filled ' + e.id;"
        "  e.dispatchEvent(new Event('input', {bubbles: true})); e.dispatchEvent(new Event('change', {bubbles: true}));"
        "  if (e.type === 'checkbox') { e.click(); e.click(); }"
        "  else if (e.tagName === 'SELECT') {"
        "    addEventListener('click', quiet); e.click(); removeEventListener('click', quiet); } }"
        "true");
// The same for a fill with the click method off: the read, then the writes and their events.
const QString kFillFloorNoClick = kMatchRead + kBlindWrite;

// The goals, as ratios against the floor of the same work measured in the same run.
constexpr double kCaptureGoal = 1.5;
constexpr double kFillGoal = 2;
constexpr double kToolGoal = 3;
constexpr double kPeerGoal = 300;

} // namespace

void serveFillBenchPages(TestHttpServer& server, const QByteArray& origin) {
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

void runFillBench(FillBenchBackend& backend, const QByteArray& origin, const QString& browserName, int runs,
                  bool withTool) {
    QString notReached;
    const QStringList endpoint = withTool ? backend.toolEndpoint(&notReached) : QStringList();
    ToolBench tool(QStringLiteral(BQ_TOOL_PATH), endpoint);
    if (withTool && !tool.usable()) {
        fprintf(stderr, "the tool is not measured: %s\n",
                qPrintable(notReached.isEmpty() ? QStringLiteral("no folder of its own") : notReached));
    }
    printf("%s, median of %d runs, milliseconds; load average at the start %s\n", qPrintable(browserName), runs,
           machineLoad().constData());
    printf("%-22s %7s %7s %5s %7s %5s | %7s %7s %5s %7s %5s | %7s %7s %5s | %7s %5s | %8s %6s | %s\n", "page",
           "capture", "floor", "ratio", "tool", "ratio", "fill", "floor", "ratio", "tool", "ratio", "fill-nc", "floor",
           "ratio", "write", "flr/w", "pw", "pw/us", "goals");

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
    bool allMet = true;
    for (const QByteArray& path : std::as_const(paths)) {
        if (!only.isEmpty() && path != only) {
            continue;
        }
        const QByteArray url = origin + path;
        TabPtr tab = backend.browser().openTab("about:blank", false);
        if (!tab) {
            fprintf(stderr, "%s: no tab\n", path.constData());
            continue;
        }
        tab->navigate(url);
        waitLoaded(*tab);

        QList<double> ours, floor, toolCaptures, fills, fillsNoClick, fillFloors, fillFloorsNoClick, blindWrites,
            toolFills;
        FieldList captured;
        for (int r = 0; r < runs; ++r) {
            // Each read as a hot key comes: not straight after another one, while the browser still
            // clears up after it.
            EventLoopWaiter::WaitWithEvents(kSettleMs);
            QElapsedTimer clock;
            clock.start();
            FieldList buffer;
            DocumentPtr document = tab->document();
            CaptureDocument(*document, AppSettings(), buffer);
            ours.append(clock.nsecsElapsed() / 1e6);
            captured = buffer;
            EventLoopWaiter::WaitWithEvents(kSettleMs);
            floor.append(backend.floor(tab, kFloorRead));
        }
        // The tool's captures come after the program's: where the tool takes the browser's one
        // session, the benchmark's own comes back to a document its session did not prepare.
        for (int r = 0; r < runs && tool.usable(); ++r) {
            backend.yieldToTool(tab);
            EventLoopWaiter::WaitWithEvents(kSettleMs);
            toolCaptures.append(tool.capture(url));
            backend.resumeAfterTool(tab);
        }
        const FormRecord form = formFor(captured);
        const bool toolFilling = tool.usable() && tool.setForm(form);
        // Every run fills a page just loaded, in turns: the program's fill with and without clicks,
        // the floors of both, the blind write and the tool.
        enum Variant { Fill, FillNoClick, FillFloor, FillFloorNoClick, BlindWrite, ToolFill, Variants };
        for (int r = 0; r < runs; ++r) {
            for (int variant = 0; variant < Variants; ++variant) {
                if (variant == ToolFill && !toolFilling) {
                    continue;
                }
                tab->navigate(url);
                waitLoaded(*tab);
                if (variant == FillFloor || variant == FillFloorNoClick || variant == BlindWrite) {
                    const QString& script = variant == FillFloor          ? kFillFloor
                                            : variant == FillFloorNoClick ? kFillFloorNoClick
                                                                          : kBlindWrite;
                    QList<double>& times = variant == FillFloor          ? fillFloors
                                           : variant == FillFloorNoClick ? fillFloorsNoClick
                                                                         : blindWrites;
                    times.append(backend.floor(tab, script));
                    continue;
                }
                if (variant == ToolFill) {
                    if (backend.yieldToTool(tab)) {
                        EventLoopWaiter::WaitWithEvents(kSettleMs);
                    }
                    toolFills.append(tool.fill(url));
                    backend.resumeAfterTool(tab);
                } else {
                    AppSettings settings;
                    settings.useOnClickMethod = variant == Fill; // the default: each box and list is clicked too
                    QElapsedTimer clock;
                    clock.start();
                    DocumentPtr document = tab->document();
                    const FillResult result =
                        FillDocument(*document, form, FillModeFill, FillContext{settings, reporter, waiter});
                    document->flush();
                    (variant == Fill ? fills : fillsNoClick).append(clock.nsecsElapsed() / 1e6);
                    if (!result.failure.isEmpty()) {
                        fprintf(stderr, "%s: the fill failed: %s\n", path.constData(), qPrintable(result.failure));
                    }
                }
                // A time says something only of a fill that did the whole work: what it left is checked.
                int filled = 0;
                backend.floor(tab, kFilledCount, &filled);
                if (filled != form.fields.size()) {
                    fprintf(stderr, "%s: %d of %d fields filled\n", path.constData(), filled, int(form.fields.size()));
                }
            }
        }
        const double capture = median(ours);
        const double floorRead = median(floor);
        const double fill = median(fills);
        const double fillFloor = median(fillFloors);
        const double fillNoClick = median(fillsNoClick);
        const double fillFloorNoClick = median(fillFloorsNoClick);
        const double blindWrite = median(blindWrites);
        const double toolCapture = toolCaptures.contains(-1) ? 0 : median(toolCaptures);
        const double toolFill = toolFills.contains(-1) ? 0 : median(toolFills);
        // The peer's time is its round trips per field, whatever the page listens with: the quiet
        // pages stand for all (a 1,000-field fill takes it a minute or more).
        const double peer = path.endsWith("-quiet.html") ? backend.peerFill(url) : 0;
        // What this page misses of the goals; a column not measured (0) misses nothing.
        QStringList missed;
        const auto goal = [&missed](const char* name, double ours, double floor, double most) {
            if (ours > 0 && floor > 0 && ours / floor > most) {
                missed.append(QString::fromLatin1(name));
            }
        };
        goal("capture", capture, floorRead, kCaptureGoal);
        goal("tool-capture", toolCapture, floorRead, kToolGoal);
        goal("fill", fill, fillFloor, kFillGoal);
        goal("fill-nc", fillNoClick, fillFloorNoClick, kFillGoal);
        goal("tool-fill", toolFill, fillFloor, kToolGoal);
        if (peer > 0 && peer / fill < kPeerGoal) {
            missed.append(QStringLiteral("pw"));
        }
        allMet = allMet && missed.isEmpty();
        printf("%-22s %7.1f %7.1f %5.2f %7.1f %5.2f | %7.1f %7.1f %5.2f %7.1f %5.2f | %7.1f %7.1f %5.2f | %7.1f %5.2f "
               "| %8.0f %6.0f | %s\n",
               path.constData(), capture, floorRead, capture / floorRead, toolCapture, toolCapture / floorRead, fill,
               fillFloor, fill / fillFloor, toolFill, toolFill / fillFloor, fillNoClick, fillFloorNoClick,
               fillNoClick / fillFloorNoClick, blindWrite, fillFloor / blindWrite, peer, peer / fill,
               missed.isEmpty() ? "met" : qPrintable(QStringLiteral("missed: ") + missed.join(QLatin1Char(' '))));
        fflush(stdout);
        backend.closeTab(tab);
    }
    printf("load average at the end %s\n", machineLoad().constData());
    printf("%s\n", allMet ? "every goal met on every page measured" : "some goals missed (see the last column)");
    printf("all times include finding the frames and making a world per frame (the tab is attached beforehand);\n"
           "each run starts %d ms after the page has loaded or the run before it ended\n",
           kSettleMs);
    printf("capture: the program's capture against its floor, one script reading every field as capture needs it\n"
           "(goal %.1fx); tool: bramblequill-forms capture / fill as whole processes, start to exit, on the same\n"
           "tab, against the floor of the same work (goal %.0fx); 0 when not measured\n",
           kCaptureGoal, kToolGoal);
    printf("fill: the program's defaults (check boxes and lists clicked after writing) against its floor, the\n"
           "least one script could take to fill the page the same way: it reads what the default fill matches\n"
           "fields by (each field's id, name and type, each list's option texts), then makes the same writes,\n"
           "events and clicks (goal %.0fx); fill-nc: the click method off, against the same floor without the\n"
           "clicks (goal %.0fx)\n",
           kFillGoal, kFillGoal);
    printf("write: one script writing every field with its events, without reading a thing or clicking (no fill\n"
           "of a saved form can go that way: it has to find out which field is which); flr/w: the fill's floor\n"
           "against it\n");
    printf("pw: Playwright filling the same fields one by one (its launch and page load not counted), on the quiet\n"
           "pages; pw/us: how many times our fill (defaults) that is (goal %.0fx); 0 when not measured\n",
           kPeerGoal);
    printf("quiet: no script of the page's own; root: click, input and change listeners on the body; onsubmit: an\n"
           "inline submit handler; per-element: a change handler on every field; all of them change no field, so\n"
           "every fill goes in one script per frame whatever listens (the page checks the prediction as it goes)\n");
}
