// Importing a CSV file takes time linear in its size, and memory of one record plus the forms made:
// the reader keeps one block of the file and the record in hand, never the whole file.
//
//   build/bench/bq_csv_import_bench --benchmark_counters_tabular=true
//
// BM_ImportCsv reports the time per record (its complexity fit should read O(N)) and the heap the
// forms take per record; BM_ReadCsvRecords reads the same files without keeping anything and reports
// the largest heap growth seen while reading, which stays the same whatever the file size.

#include "CsvImport.h"
#include "CsvReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <map>
#include <memory>

namespace {

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// A typed file of `records` logins, one in eight with a quoted note over two lines.
QString csvFile(qint64 records) {
    static std::map<qint64, QString> made;
    auto it = made.find(records);
    if (it != made.end())
        return it->second;
    const QString path = folder().filePath(QStringLiteral("logins-%1.csv").arg(records));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write("Login,Password==password,E-mail,Remember==checkbox,Plan==select,Note==textarea\r\n");
    QByteArray line;
    for (qint64 i = 1; i <= records; ++i) {
        line = "user" + QByteArray::number(i) + ",pw-" + QByteArray::number(i * 7919 % 100000) + ",user" +
               QByteArray::number(i) + "@example.test," + (i % 3 ? "1" : "0") + "," + QByteArray::number(i % 4 + 1) +
               (i % 8 ? ",plain note\r\n" : ",\"a \"\"quoted\"\", note\r\nover two lines\"\r\n");
        file.write(line);
    }
    return made.emplace(records, path).first->second;
}

qint64 heapInUse() {
    return qint64(mallinfo2().uordblks);
}

class AcceptAll : public CsvImportChoice {
public:
    bool chooseImport(QList<CsvColumn>& columns, CsvImportSettings& settings) override {
        settings.title = "Sign in";
        settings.url = "https://example.test/login";
        return AcceptImportSettings(settings, columns, reporter);
    }
    SilentReporter reporter;
};

void BM_ImportCsv(benchmark::State& state) {
    const qint64 records = state.range(0);
    const QString path = csvFile(records);
    AcceptAll choice;
    qint64 heapPerRecord = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        auto forms = std::make_unique<FormList>();
        const CsvImportResult result = ImportCsvWithTypes(path, *forms, choice, 1, choice.reporter);
        benchmark::DoNotOptimize(forms.get());
        // Freeing the forms is the caller's business, not the import's.
        state.PauseTiming();
        if (!result.ok() || result.formsAdded != records)
            state.SkipWithError("import failed");
        heapPerRecord = (heapInUse() - before) / records;
        forms.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(records);
    state.SetItemsProcessed(state.iterations() * records);
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
    state.counters["heap_per_form_B"] = double(heapPerRecord);
}
BENCHMARK(BM_ImportCsv)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_ReadCsvRecords(benchmark::State& state) {
    const qint64 records = state.range(0);
    const QString path = csvFile(records);
    // One pass outside the timing, watching the heap every thousand records.
    qint64 peakGrowth = 0;
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const qint64 before = heapInUse();
        CsvReader reader(file);
        QList<QByteArray> cells;
        reader.readHeader(cells, CsvHeaderFormat::Typed);
        for (qint64 n = 0; reader.ReadCsvRecord(cells); ++n) {
            if (n % 1000 == 0)
                peakGrowth = std::max(peakGrowth, heapInUse() - before);
        }
    }
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        CsvReader reader(file);
        QList<QByteArray> cells;
        reader.readHeader(cells, CsvHeaderFormat::Typed);
        qint64 n = 0;
        while (reader.ReadCsvRecord(cells))
            ++n;
        if (n != records)
            state.SkipWithError("wrong record count");
    }
    state.SetComplexityN(records);
    state.SetItemsProcessed(state.iterations() * records);
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
    state.counters["peak_heap_growth_KB"] = double(peakGrowth) / 1024.0;
}
BENCHMARK(BM_ReadCsvRecords)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
