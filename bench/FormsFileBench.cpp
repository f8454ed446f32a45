// Loading and importing large forms files: the time must grow linearly with the number of forms,
// including the "_*" rule, which looks every name up among the forms already present.

#include "FormRecords.h"
#include "FormsCodec.h"
#include "OlderFormsFiles.h"

#include <benchmark/benchmark.h>

namespace {

// n forms of five fields; every tenth name repeats an earlier one in another letter case, so the
// naming rule has work to do.
FormList makeForms(int n) {
    FormList forms;
    for (int i = 0; i < n; ++i) {
        const QByteArray name = (i % 10 == 9) ? "FORM " + QByteArray::number(i - 1) : "form " + QByteArray::number(i);
        FormRecord form{name, "Title " + QByteArray::number(i), "http://127.0.0.1/" + QByteArray::number(i), 1, 0, {}};
        for (int f = 0; f < 5; ++f)
            form.fields.append(FormField{"text", "field" + QByteArray::number(f), "value", {}, -1, "id"});
        forms.appendForm(std::move(form));
    }
    return forms;
}

QByteArray olderFile(const FormList& forms) {
    ByteWriter w;
    WriteFormAndFieldTables(w, forms);
    return w.data();
}

void LoadPlainForms(benchmark::State& state) {
    const QByteArray data = EncodePlainForms(makeForms(int(state.range(0))));
    const FormList existing = makeForms(100); // the import runs against forms already in the list
    for (auto _ : state) {
        FormList out;
        bool header = false;
        benchmark::DoNotOptimize(DecodePlainForms(data, existing, &out, &header));
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(qint64(state.iterations()) * data.size());
}

void ImportOlderForms(benchmark::State& state) {
    const QByteArray data = olderFile(makeForms(int(state.range(0))));
    for (auto _ : state) {
        FormList out;
        benchmark::DoNotOptimize(DecodeOlderForms(data, OlderLayout::V16To18, FormList(), &out));
    }
    state.SetComplexityN(state.range(0));
}

// A hostile file: n forms, every one with an empty name. The k-th form is named k markers "_*",
// so the names alone are n * n bytes; the time must follow that, not the n * n * n of trying every
// shorter suffix again for each form.
void LoadEmptyNames(benchmark::State& state) {
    FormList forms;
    for (int i = 0; i < state.range(0); ++i)
        forms.AddForm("", "", "", 1, 0);
    const QByteArray data = EncodePlainForms(forms);
    for (auto _ : state) {
        FormList out;
        bool header = false;
        benchmark::DoNotOptimize(DecodePlainForms(data, FormList(), &out, &header));
    }
    state.SetComplexityN(state.range(0));
}

void LoadEncryptedFormsText(benchmark::State& state) {
    const QByteArray text = EncodeFormsText(makeForms(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeFormsText(text));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(LoadPlainForms)
    ->RangeMultiplier(2)
    ->Range(12500, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(ImportOlderForms)
    ->RangeMultiplier(2)
    ->Range(12500, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(LoadEmptyNames)
    ->RangeMultiplier(2)
    ->Range(1000, 8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNSquared);
BENCHMARK(LoadEncryptedFormsText)
    ->RangeMultiplier(2)
    ->Range(12500, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
