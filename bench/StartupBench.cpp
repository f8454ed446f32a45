// The desktop program's start with large forms files: from reading forms.dat to a window the user
// can work in, and the memory that costs. Editor pages are made when first shown, so the start
// grows with the file, not with the widgets of every form; the second benchmark makes every page at
// start, for comparison. Runs on Qt's offscreen platform:
//   build/bench/bq_startup_bench [--benchmark_filter=...]
#include "AppStorage.h"
#include "CMainWindow.h"
#include "CWindowSavedNewItem.h"
#include "FormDialogs.h"
#include "FormsCodec.h"
#include "MessageBoxes.h"
#include "Storage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

// n forms of eight fields each, about 0.5 KB a form.
void writeForms(const QString& path, int n) {
    FormList forms;
    for (int i = 0; i < n; ++i) {
        const QByteArray number = QByteArray::number(i);
        FormRecord form{"form " + number, "Title " + number, "http://127.0.0.1/page" + number, 1, 0, {}};
        for (int f = 0; f < 8; ++f)
            form.fields.append(FormField{f == 1 ? "password" : "text",
                                         "field" + QByteArray::number(f),
                                         "value " + number,
                                         {},
                                         -1,
                                         "id" + QByteArray::number(f)});
        forms.appendForm(std::move(form));
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(EncodePlainForms(forms));
}

double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Prints what the program would show, so that a failing start explains itself.
class PrintingReporter : public Reporter {
public:
    void message(const QString& caption, const QString&, const QString& text, ReportIcon) override {
        fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    }
    bool question(const QString&, const QString&, const QString&, ReportIcon) override { return false; }
};

class NoDialogs : public FormDialogs {
public:
    bool ask(QWidget*, const FormList&, const CWindowSavedNew::Setup&, Answer*) override { return false; }
};

void start(benchmark::State& state, bool makeEveryPage) {
    const int n = int(state.range(0));
    QTemporaryDir data;
    writeForms(data.filePath(QStringLiteral("forms.dat")), n);
    {
        // A first start without settings.dat would leave forms.dat unread.
        PrintingReporter reporter;
        Storage first(data.path() + QLatin1Char('/'), reporter);
        first.SaveSettings();
    }
    double memory = 0;
    for (auto _ : state) {
        PrintingReporter reporter;
        Storage storage(data.path() + QLatin1Char('/'), reporter);
        FileAppStorage files(storage);
        NoDialogs dialogs;
        CMainWindow window(storage.settings, storage.forms, files, reporter, dialogs);
        window.InitMainWindow();
        if (makeEveryPage)
            for (int i = 0; i < n; ++i)
                window.page(EditorPage(i));
        QApplication::processEvents();
        // The window can be used: a form's page comes up when its item is chosen.
        if (n > 0)
            window.ShowPage(EditorPage(n / 2));
        QApplication::processEvents();
        state.PauseTiming();
        if (window.forms().count() != n || (n > 0 && !window.editorPages().at(n / 2))) {
            state.SkipWithError("the forms did not load");
            break;
        }
        memory += residentMegabytes();
        window.ExitProgram();
        state.ResumeTiming();
    }
    state.counters["forms"] = n;
    // The whole process once the window can be used; rss_MB at 0 forms is the program without forms.
    state.counters["rss_MB"] = benchmark::Counter(memory, benchmark::Counter::kAvgIterations);
}

void StartWithPagesMadeWhenShown(benchmark::State& state) {
    start(state, false);
}

void StartWithEveryEditorPageMade(benchmark::State& state) {
    start(state, true);
}

} // namespace

BENCHMARK(StartWithPagesMadeWhenShown)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// Making every page at start costs about 3 ms and 0.2 MB a form (measured here); 10,000 forms would
// take half a minute, which is why the pages wait until they are shown.
BENCHMARK(StartWithEveryEditorPageMade)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // The program's own folders stay out of the user's.
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        qputenv(variable, QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
