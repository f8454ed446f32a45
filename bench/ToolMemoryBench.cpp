// The command-line tool's time and peak memory against the size of what it reads, in one run:
//
//   build/bench/bq_tool_memory_bench [LARGEST_FORMS]
//
// Forms files of 1,000, 10,000 and 100,000 forms (LARGEST_FORMS caps them) of ten fields each go
// through `show`, `export` and `show --encrypted`, and a CSV file of a million one-field records
// (ten times LARGEST_FORMS) through `import-csv`, with and without `--into`. Each run is
// timed and its peak resident memory taken from the kernel; "extra" is that peak less the tool's
// own with an empty forms file. "forms" is the heap the forms themselves take once read (measured
// here, by reading the same file with the same code), and the ratio is what is left of the extra
// beyond them over the input's size: the goal is a ratio of at most 3.

#include "CsvImport.h"
#include "FileIo.h"
#include "FormList.h"
#include "FormsCodec.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray kPassword = "bench password";

struct Run {
    double seconds = 0;
    double peakMegabytes = 0;
    bool ok = false;
};

// Runs the tool with the arguments, standard output to /dev/null and `input` on standard input.
Run runTool(const std::vector<QByteArray>& args, const QByteArray& input = QByteArray()) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        std::abort();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[0], 0);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(BQ_FORMS_TOOL));
        for (const QByteArray& a : args)
            argv.push_back(const_cast<char*>(a.constData()));
        argv.push_back(nullptr);
        ::execv(BQ_FORMS_TOOL, argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[0]);
    if (!input.isEmpty() && ::write(pipeFds[1], input.constData(), size_t(input.size())) != input.size())
        std::abort();
    ::close(pipeFds[1]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMegabytes = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// n forms of ten fields, about 550 bytes each in the file.
FormList makeForms(int n) {
    FormList forms;
    for (int i = 0; i < n; ++i) {
        FormRecord form{"form " + QByteArray::number(i),
                        "Sign in " + QByteArray::number(i),
                        "https://example.test/login/" + QByteArray::number(i),
                        1,
                        0,
                        {}};
        for (int f = 0; f < 10; ++f)
            form.fields.append(FormField{"text",
                                         "field" + QByteArray::number(f),
                                         "value " + QByteArray::number(i),
                                         {},
                                         -1,
                                         "id" + QByteArray::number(f)});
        forms.appendForm(std::move(form));
    }
    return forms;
}

void writeFile(const QString& path, const QByteArray& data) {
    int code = 0;
    if (!WriteFileAtomically(path, data, &code)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

qint64 heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// The heap that the forms of a plain forms file take in memory once read.
qint64 formsHeap(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray data = file.readAll();
    const qint64 before = heapInUse();
    FormList forms;
    bool header = false;
    DecodePlainForms(data, FormList(), &forms, &header);
    return heapInUse() - before;
}

// The heap that the forms an import of the CSV file makes take, imported here the way the tool does.
qint64 importedFormsHeap(const QString& path, const QByteArray& title, const QByteArray& url) {
    class Accept : public CsvImportChoice {
    public:
        Accept(const QByteArray& title, const QByteArray& url) : m_title(title), m_url(url) {}
        bool chooseImport(QList<CsvColumn>& columns, CsvImportSettings& settings) override {
            settings.title = m_title;
            settings.url = m_url;
            return AcceptImportSettings(settings, columns, reporter);
        }
        SilentReporter reporter;

    private:
        QByteArray m_title, m_url;
    } choice(title, url);
    const qint64 before = heapInUse();
    FormList forms;
    ImportCsv(path, forms, choice, 1, choice.reporter);
    return heapInUse() - before;
}

double megabytes(qint64 bytes) {
    return double(bytes) / (1024.0 * 1024.0);
}

void report(const char* what, qint64 forms, qint64 inputBytes, qint64 formsBytes, const Run& run, double baseline) {
    const double extra = run.peakMegabytes - baseline;
    std::printf("%-18s %9lld %9.1f MB %7.2f s %7.0f MB %7.0f MB %7.0f MB %6.2f%s\n", what,
                static_cast<long long>(forms), megabytes(inputBytes), run.seconds, run.peakMegabytes, extra,
                megabytes(formsBytes), (extra - megabytes(formsBytes)) / megabytes(inputBytes),
                run.ok ? "" : "  (FAILED)");
}

} // namespace

int main(int argc, char** argv) {
    const int largest = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const auto file = [&](const QString& name) { return dir.filePath(name).toUtf8(); };

    writeFile(QString::fromUtf8(file("empty.dat")), EncodePlainForms(FormList()));
    const double baseline = runTool({"show", file("empty.dat")}).peakMegabytes;
    std::printf("the tool with an empty forms file: %.0f MB\n\n", baseline);
    std::printf("%-18s %9s %12s %9s %10s %10s %10s %6s\n", "command", "forms", "input", "time", "peak", "extra",
                "forms", "ratio");

    for (int n = 1000; n <= largest; n *= 10) {
        const QByteArray plain = file(QStringLiteral("forms-%1.dat").arg(n));
        const QByteArray enciphered = file(QStringLiteral("forms-%1.enc").arg(n));
        const QByteArray settings = file(QStringLiteral("settings-%1.dat").arg(n));
        writeFile(QString::fromUtf8(plain), EncodePlainForms(makeForms(n)));
        if (!runTool({"encrypt", plain, enciphered, "--settings", settings}, kPassword + '\n').ok) {
            std::fprintf(stderr, "encrypt failed\n");
            return 1;
        }
        const qint64 plainBytes = QFileInfo(QString::fromUtf8(plain)).size();
        const qint64 encipheredBytes = QFileInfo(QString::fromUtf8(enciphered)).size();
        const qint64 formsBytes = formsHeap(QString::fromUtf8(plain));
        const Run show = runTool({"show", plain});
        report("show", n, plainBytes, formsBytes, show, baseline);
        report("export", n, plainBytes, formsBytes,
               runTool({"export", plain, file(QStringLiteral("out-%1.dat").arg(n))}), baseline);
        const Run encrypted = runTool({"show", enciphered, "--encrypted", "--settings", settings}, kPassword + '\n');
        report("show --encrypted", n, encipheredBytes, formsBytes, encrypted, baseline);
        std::printf("%-18s %9s show --encrypted takes %.2f times as long as show\n", "", "",
                    encrypted.seconds / show.seconds);
    }

    const qint64 records = qint64(largest) * 10;
    const QString csv = QString::fromUtf8(file(QStringLiteral("records.csv")));
    {
        QFile out(csv);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        out.write("Login\r\n");
        for (qint64 i = 0; i < records; ++i)
            out.write("user" + QByteArray::number(i) + "\r\n");
    }
    const QByteArray into = file(QStringLiteral("imported.dat"));
    const QByteArray title = "Sign in", url = "https://example.test/";
    const Run import = runTool({"import-csv", csv.toUtf8(), "--title", title, "--url", url});
    const Run importInto = runTool({"import-csv", csv.toUtf8(), "--title", title, "--url", url, "--into", into});
    const qint64 csvBytes = QFileInfo(csv).size();
    const qint64 made = QFileInfo(QString::fromUtf8(into)).size();
    const qint64 formsBytes = importedFormsHeap(csv, title, url);
    std::printf("\nimport-csv of %lld one-field records; with --into the forms file made (%.1f MB) is held\n"
                "whole before it is written, and counts with the forms\n",
                static_cast<long long>(records), megabytes(made));
    report("import-csv", records, csvBytes, formsBytes, import, baseline);
    report("import-csv --into", records, csvBytes, formsBytes + made, importInto, baseline);
    return 0;
}
