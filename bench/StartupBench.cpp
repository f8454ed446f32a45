// The desktop program's start and exit with large forms files, against the command-line tool's
// load and save of the same file (`bramblequill-forms export`). Each start runs in a process of its
// own, so that its peak memory is its own; the run at 0 forms is the program without forms (Qt's
// baseline). Runs on Qt's offscreen platform:
//   build/bench/bq_startup_bench [FORMS...]      (1000 10000 100000 unless given)
//
// "start" runs from reading the settings to a window the user can work in: shown, the navigation
// tree filled and a form's page up. "exit" is Exit: the save and everything torn down.
#include "AppStorage.h"
#include "CMainWindow.h"
#include "CWindowSavedNewItem.h"
#include "FileIo.h"
#include "FormDialogs.h"
#include "FormsCodec.h"
#include "MessageBoxes.h"
#include "Storage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kFieldsPerForm = 10;
constexpr int kRuns = 3; // medians of this many

// n forms of ten fields each, about 0.58 KB a form.
void writeForms(const QString& path, int n) {
    FormList forms;
    for (int i = 0; i < n; ++i) {
        const QByteArray number = QByteArray::number(i);
        FormRecord form{"form " + number, "Title " + number, "http://127.0.0.1/page" + number, 1, 0, {}};
        for (int f = 0; f < kFieldsPerForm; ++f)
            form.fields.append(FormField{f == 1 ? "password" : "text",
                                         "field" + QByteArray::number(f),
                                         "value " + number,
                                         {},
                                         -1,
                                         "id" + QByteArray::number(f)});
        forms.appendForm(std::move(form));
    }
    // Written as the program writes it (owner-only), as the file of a data folder always is.
    int code = 0;
    WriteFileAtomically(path, EncodePlainForms(forms), &code);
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

// The process's peak resident memory so far (VmHWM: since exec, unlike getrusage's, which keeps
// the peak of the process that forked it).
double peakMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// One start and exit of the program on the data folder; prints "START_MS EXIT_MS START_PEAK_MB
// PEAK_MB".
int child(const QString& folder, int expected) {
    QApplication::setQuitOnLastWindowClosed(false);
    QElapsedTimer clock;
    clock.start();
    auto reporter = std::make_unique<PrintingReporter>();
    auto storage = std::make_unique<Storage>(folder + QLatin1Char('/'), *reporter);
    auto files = std::make_unique<FileAppStorage>(*storage);
    NoDialogs dialogs;
    auto window = std::make_unique<CMainWindow>(storage->settings, storage->forms, *files, *reporter, dialogs);
    window->InitMainWindow();
    QApplication::processEvents();
    // The window can be used: a form's page comes up when its item is chosen.
    if (expected > 0)
        window->ShowPage(EditorPage(expected / 2));
    QApplication::processEvents();
    const qint64 started = clock.nsecsElapsed();
    if (window->forms().count() != expected || (expected > 0 && !window->editorPages().at(expected / 2))) {
        fprintf(stderr, "the forms did not load\n");
        return 1;
    }
    const double startPeak = peakMegabytes();
    clock.restart();
    window->ExitProgram();
    window.reset();
    files.reset();
    storage.reset();
    const qint64 exited = clock.nsecsElapsed();
    printf("%.1f %.1f %.1f %.1f\n", double(started) / 1e6, double(exited) / 1e6, startPeak, peakMegabytes());
    fflush(stdout);
    // The rest of the process (Qt's own teardown) is the same at every size.
    _exit(0);
}

struct Run {
    double wallMs = 0; // the whole process
    double peakMb = 0; // its peak resident memory
    QByteArray output; // what it printed
};

Run runProcess(const QStringList& arguments, bool keepOutput) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    fflush(stdout); // or the child would print what is still buffered here once more
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        if (keepOutput)
            dup2(pipeEnds[1], 1);
        else
            freopen("/dev/null", "w", stdout);
        close(pipeEnds[1]);
        QList<QByteArray> bytes;
        for (const QString& a : arguments)
            bytes.append(QFile::encodeName(a));
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    Run run;
    char buffer[256];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, got);
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wallMs = double(clock.nsecsElapsed()) / 1e6;
    run.peakMb = double(usage.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s failed\n", qPrintable(arguments.join(QLatin1Char(' '))));
        exit(1);
    }
    return run;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

struct Figures {
    double startMs, exitMs, startMb, peakMb, toolMs, toolMb;
};

Figures measure(const QString& self, int n, qint64* fileBytes) {
    QTemporaryDir data;
    const QString formsPath = data.filePath(QStringLiteral("forms.dat"));
    // Written by a process of its own: the forms made here would otherwise stay in this process's
    // memory, which the tool's figure (its peak as a child of this one) includes.
    runProcess({self, QStringLiteral("--write"), data.path(), QString::number(n)}, false);
    *fileBytes = QFileInfo(formsPath).size();
    QList<double> start, exit, startPeak, peak, tool, toolPeak;
    for (int run = 0; run < kRuns; ++run) {
        const Run program = runProcess({self, QStringLiteral("--child"), data.path(), QString::number(n)}, true);
        const QList<QByteArray> parts = program.output.trimmed().split(' ');
        start.append(parts.value(0).toDouble());
        exit.append(parts.value(1).toDouble());
        startPeak.append(parts.value(2).toDouble());
        peak.append(parts.value(3).toDouble());
        // A save over an earlier run's identical output would only compare it.
        QFile::remove(data.filePath(QStringLiteral("out.dat")));
        const Run load = runProcess({QStringLiteral(BQ_FORMS_TOOL), QStringLiteral("export"), formsPath,
                                     data.filePath(QStringLiteral("out.dat"))},
                                    false);
        tool.append(load.wallMs);
        toolPeak.append(load.peakMb);
    }
    return {median(start), median(exit), median(startPeak), median(peak), median(tool), median(toolPeak)};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && QByteArray(argv[1]) == "--write") {
        const QString folder = QString::fromLocal8Bit(argv[2]);
        writeForms(folder + QStringLiteral("/forms.dat"), atoi(argv[3]));
        // A first start without settings.dat would leave forms.dat unread.
        PrintingReporter reporter;
        Storage first(folder + QLatin1Char('/'), reporter);
        first.SaveSettings();
        return 0;
    }
    if (argc == 4 && QByteArray(argv[1]) == "--child") {
        // Qt's notes on the offscreen platform (no tray, no size hints) would drown the table.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type >= QtCriticalMsg)
                fprintf(stderr, "%s\n", qPrintable(text));
        });
        QApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    }
    QTemporaryDir home;
    // The program's own folders stay out of the user's.
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        qputenv(variable, QFile::encodeName(home.path()));
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(atoi(argv[i]));
    if (sizes.isEmpty())
        sizes = {1000, 10000, 100000};

    qint64 bytes = 0;
    const Figures none = measure(self, 0, &bytes);
    printf("Forms of %d fields; medians of %d runs, offscreen. Qt's baseline (0 forms): %.0f MB.\n", kFieldsPerForm,
           kRuns, none.startMb);
    printf("goals: start <= 0.5 s at 10,000 and 3 s at 100,000; memory above the baseline <= 3x the file;\n"
           "       exit <= 0.5 s at 100,000\n\n");
    printf("%8s %8s | %9s %8s %8s %8s %8s | %8s %8s | %9s %8s\n", "forms", "file MB", "start ms", "exit ms", "start MB",
           "mem/file", "peak MB", "tool ms", "tool MB", "time/tool", "mem/tool");
    for (int n : sizes) {
        const Figures f = measure(self, n, &bytes);
        const double fileMb = double(bytes) / (1024.0 * 1024.0);
        const double above = f.startMb - none.startMb;
        printf("%8d %8.1f | %9.0f %8.0f %8.0f %8.1f %8.0f | %8.0f %8.0f | %9.2f %8.2f\n", n, fileMb, f.startMs,
               f.exitMs, f.startMb, fileMb > 0 ? above / fileMb : 0, f.peakMb, f.toolMs, f.toolMb,
               f.toolMs > 0 ? f.startMs / f.toolMs : 0, f.toolMb > 0 ? f.peakMb / f.toolMb : 0);
        fflush(stdout);
    }
    printf("\nstart MB: the peak until the window can be used; mem/file: that above the baseline against the\n"
           "file's size; peak MB: the peak of the whole run, the save at exit included. time/tool and\n"
           "mem/tool: the program's start and whole-run peak against `bramblequill-forms export` (load and\n"
           "save) of the same file.\n");
    return 0;
}
