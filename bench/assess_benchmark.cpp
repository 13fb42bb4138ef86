// The data assessment on large models, through the edit engine as the pages apply it:
//   - run_assessment over the whole of stress:10000:20 at lineage depth, one undoable step;
//   - 50 element edits after that run: their median round trip and the memory they add, which
//     shows whether the undo history copies the run's snapshot of 200,000 columns per step;
//   - detect_star_schema alone on a generated star of 5,000 tables of 20 columns whose keys
//     all match by name, where a walk of every column against every table would be 10^8 pairs.
#include "bench_support.hpp"
#include "core/assess/assessment_edits.hpp"
#include "core/assess/evidence.hpp"
#include "core/assess/naming.hpp"
#include "core/sample/stress_model.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

namespace model = quav::core::model;
namespace assess = quav::core::assess;
namespace draft = quav::core::draft;
namespace edit = quav::core::edit;

namespace {

edit::Op lineage_run() {
    assess::RunOptions options;
    options.depth = assess::Depth::lineage;
    options.by = "bench";
    options.at = "2026-01-01T00:00:00Z";
    return edit::Op{assess::RunAssessment{std::move(options)}};
}

const model::Model& stress() {
    static const model::Model m = quav::core::sample::stress_model(10'000, 20);
    return m;
}

const model::Model& assessed_stress() {
    static const model::Model m = [] {
        draft::DocumentState document;
        document.model = model::clone_model(stress());
        (void)edit::apply_with_history(document, lineage_run());
        return document.model;
    }();
    return m;
}

void BM_AssessRunStress(benchmark::State& state) {
    std::size_t suggestions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        draft::DocumentState document;
        document.model = model::clone_model(stress());
        state.ResumeTiming();
        auto outcome = edit::apply_with_history(document, lineage_run());
        if (!outcome) {
            state.SkipWithError(quav::core::model::fmt_core_error(outcome.error()).c_str());
            break;
        }
        state.PauseTiming();
        suggestions = document.model.assessments.runs.back()->suggestions.size();
        state.ResumeTiming();
    }
    state.counters["suggestions"] = static_cast<double>(suggestions);
}

void BM_AssessEditsAfterRun(benchmark::State& state) {
    const auto trips = quav::bench::time_edit_round_trips(state, model::clone_model(assessed_stress()));
    state.counters["median_ms"] = quav::bench::median(trips.total);
}

void BM_AssessMemoryOf50Edits(benchmark::State& state) {
    std::size_t added = 0;
    std::size_t kept = 0;
    for (auto _ : state) {
        std::tie(added, kept) =
            quav::bench::heap_added_by_edits(state, assessed_stress(), 50, quav::bench::rename_element);
    }
    state.counters["added_MB"] = static_cast<double>(added) / 1e6;
    state.counters["undo_kept"] = static_cast<double>(kept);
}

// Letters only: the name rules split words at digits.
std::string word(std::size_t n) {
    std::string out;
    do {
        out += static_cast<char>('a' + n % 26);
        n /= 26;
    } while (n > 0);
    return out;
}

// 4,750 dimensions dim_{entity}(entity_key, 19 attributes) and 250 facts whose 19 key columns
// each name one dimension's key, plus an amount.
model::Model star_model() {
    constexpr std::size_t kTables = 5'000;
    constexpr std::size_t kFacts = 250;
    constexpr std::size_t kColumns = 20;
    constexpr std::size_t kDimensions = kTables - kFacts;
    model::Model m;
    auto add_column = [](model::Element& table, std::string name, std::string type) {
        model::Column column;
        column.name = std::move(name);
        column.data_type = std::move(type);
        table.columns.push_back(std::move(column));
    };
    for (std::size_t d = 0; d < kDimensions; ++d) {
        const std::string entity = "ent" + word(d);
        auto table = model::new_element(fmt::format("dim-{}", d), model::ElementKind::table, "dim_" + entity);
        add_column(table, entity + "_key", "bigint");
        for (std::size_t c = 1; c < kColumns; ++c) add_column(table, "attr_" + word(c), "varchar(100)");
        m.elements.push_back(model::share(std::move(table)));
    }
    for (std::size_t f = 0; f < kFacts; ++f) {
        auto table = model::new_element(fmt::format("fct-{}", f), model::ElementKind::table, "fct_" + word(f));
        for (std::size_t c = 0; c + 1 < kColumns; ++c) {
            add_column(table, "ent" + word((f * (kColumns - 1) + c) % kDimensions) + "_key", "bigint");
        }
        add_column(table, "amount", "decimal(18,2)");
        m.elements.push_back(model::share(std::move(table)));
    }
    return m;
}

void BM_AssessStarSchema(benchmark::State& state) {
    const model::Model m = star_model();
    std::vector<std::string> ids;
    for (const auto& element : m.elements) ids.push_back(element->id);
    const assess::Rules rules = assess::builtin_rules();
    std::size_t found = 0;
    for (auto _ : state) {
        auto suggestions = assess::detect_star_schema(m, rules, ids, false);
        found = suggestions.size();
        benchmark::DoNotOptimize(suggestions);
    }
    state.counters["suggestions"] = static_cast<double>(found);
}

} // namespace

BENCHMARK(BM_AssessRunStress)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AssessEditsAfterRun)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_AssessMemoryOf50Edits)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AssessStarSchema)->Unit(benchmark::kMillisecond)->Iterations(3);
