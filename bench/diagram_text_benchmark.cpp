// Structurizr DSL and C4-PlantUML at the stress size: every view of stress:10000:20 (11,250
// elements) written as one DSL workspace and that text imported back; the largest view written
// as C4-PlantUML and that text imported. The PlantUML text is also written to a file, where
// bench/run diagram-text times the PlantUML jar's -syntax check on it, side by side.
#include "core/interchange/plantuml_export.hpp"
#include "core/interchange/plantuml_import.hpp"
#include "core/interchange/structurizr_export.hpp"
#include "core/interchange/structurizr_import.hpp"
#include "core/sample/stress_model.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace interchange = quav::core::interchange;
namespace model = quav::core::model;

namespace {

// Builds one large stress model and times writing it out and reading it back as diagram text. The
// model, the DSL text and the PlantUML text are function-local statics, built on first call and
// then shared, so the benchmarks can run alone or in any order. The readers parse what the
// exporters produced, while the last benchmark makes its own input and needs no model.
const model::Model& stress() {
    static const model::Model model = quav::core::sample::stress_model(10000, 20);
    return model;
}

// The raw pointers stay valid for the whole run because the static model owns the views and is
// never changed.
std::vector<const model::View*> every_view() {
    std::vector<const model::View*> views;
    for (const auto& view : stress().views) views.push_back(view.get());
    return views;
}

// Needs at least one view, since the search starts from the front. The comparison is strict, so
// the first of equals wins: node counts 5, 9, 9 give the second view.
const model::View* largest_view() {
    const model::View* largest = stress().views.front().get();
    for (const auto& view : stress().views)
        if (view->nodes.size() > largest->nodes.size()) largest = view.get();
    return largest;
}

const std::string& dsl_text() {
    static const std::string text = interchange::export_structurizr_dsl(stress(), every_view());
    return text;
}

const std::string& plantuml_text() {
    static const std::string text = [] {
        const model::View* views[] = {largest_view()};
        std::string written = interchange::export_plantuml_c4(stress(), views);
        const char* path = std::getenv("QUAV_PLANTUML_BENCH_FILE");
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the text is returned. Binary mode keeps its bytes equal to the string
        // that is imported.
        std::ofstream(path ? path : "/tmp/ruvek-stress.puml", std::ios::binary) << written;
        return written;
    }();
    return text;
}

void BM_DslWrite(benchmark::State& state) {
    // Collected before the loop, which also builds the model outside the timed part.
    auto views = every_view();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = interchange::export_structurizr_dsl(stress(), views);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["elements"] = static_cast<double>(stress().elements.size());
    state.counters["doc_MB"] = static_cast<double>(bytes) / 1e6;
    // The size of the last text stands for every iteration, as the same model and views are
    // written each time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_DslWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DslRead(benchmark::State& state) {
    // Fetched before the loop so that a first-time export is not counted as reading.
    const std::string& text = dsl_text();
    std::size_t elements = 0;
    for (auto _ : state) {
        auto imported = interchange::import_structurizr("stress", text);
        if (!imported) state.SkipWithError("the DSL did not read back");
        // Only the first diagram is counted; with none, the counter stays at 0.
        if (imported && !imported->diagrams.empty()) elements = imported->diagrams.front().elements.size();
        benchmark::DoNotOptimize(imported);
    }
    state.counters["elements"] = static_cast<double>(elements);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DslRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlantUmlWrite(benchmark::State& state) {
    const model::View* views[] = {largest_view()};
    for (auto _ : state) benchmark::DoNotOptimize(interchange::export_plantuml_c4(stress(), views));
    // Taken after the loop, so a first call's extra export and file write stay out of the timing.
    state.counters["doc_MB"] = static_cast<double>(plantuml_text().size()) / 1e6;
}
BENCHMARK(BM_PlantUmlWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlantUmlImport(benchmark::State& state) {
    const std::string& text = plantuml_text();
    std::size_t elements = 0;
    for (auto _ : state) {
        auto imported = interchange::import_plantuml("stress", text);
        if (!imported) state.SkipWithError("the PlantUML text did not read back");
        if (imported) elements = imported->diagrams.front().elements.size();
        benchmark::DoNotOptimize(imported);
    }
    state.counters["elements"] = static_cast<double>(elements);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlantUmlImport)->Unit(benchmark::kMillisecond)->UseRealTime();

// Single statements of a megabyte: a word, an arrow of dashes, and a hundred thousand links on
// one line. Each must take time in proportion to its length.
void BM_PlantUmlLongStatement(benchmark::State& state) {
    std::string line;
    if (state.range(0) == 0) line = std::string(1 << 20, 'a');
    if (state.range(0) == 1) line = "a " + std::string(1 << 20, '-') + " b";
    // Five characters repeated 100,000 times give 500,000 bytes, ending in an arrow with nothing
    // after it.
    if (state.range(0) == 2)
        for (int i = 0; i < 100000; ++i) line += "a -- ";
    // The result is not checked, so a refused statement is timed just like an accepted one.
    for (auto _ : state) benchmark::DoNotOptimize(interchange::import_plantuml("x", line));
    // Bytes per second makes the three inputs comparable despite their different lengths.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
// Both ends of the range are included, giving cases 0, 1 and 2.
BENCHMARK(BM_PlantUmlLongStatement)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
