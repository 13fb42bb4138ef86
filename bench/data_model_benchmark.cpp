// Data modelling on the generated stress model stress:10000:20 (10,000 tables of 20 columns,
// key references inside each schema, one grid view of every table): the logical model of every
// table and the physical model back from those entities, each as the pages apply it (through
// the undo history), the PostgreSQL DDL of the whole model, and the pages' round trip of one
// edit with the snake naming preset switched on, against the same edit without naming rules.
//
// Goals: each derivation under 1.5 s, the DDL under 1 s, and the edit's median within the
// 20 ms of the plain edit's. bench/run ddl also runs the DDL in a throwaway PostgreSQL and
// prints its time beside ours.
#include "bench_support.hpp"
#include "core/datamodel/data_model_edits.hpp"
#include "core/datamodel/ddl.hpp"
#include "core/draft/document_state.hpp"
#include "core/edit/op.hpp"
#include "core/sample/stress_model.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace model = quav::core::model;
namespace draft = quav::core::draft;
namespace edit = quav::core::edit;
namespace dm = quav::core::datamodel;

const model::Model& stress() {
    static const model::Model built = quav::core::sample::stress_model(10000, 20);
    return built;
}

std::vector<std::string> ids_of(const model::Model& m, model::ElementKind kind) {
    std::vector<std::string> ids;
    for (const auto& e : m.elements) {
        if (e->kind == kind) ids.push_back(e->id);
    }
    return ids;
}

std::string grid_view(const model::Model& m) {
    std::string best;
    std::size_t most = 0;
    for (const auto& v : m.views) {
        if (v->nodes.size() > most) most = v->nodes.size(), best = v->id;
    }
    return best;
}

edit::Op derive_logical_op(const model::Model& m) {
    edit::Op op;
    op.variant = dm::DeriveLogical{.tables = ids_of(m, model::ElementKind::table), .view = grid_view(m)};
    return op;
}

void BM_DeriveLogicalStress(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        draft::DocumentState document;
        document.model = model::clone_model(stress());
        auto op = derive_logical_op(document.model);
        state.ResumeTiming();
        auto done = edit::apply_with_history(document, std::move(op));
        if (!done) state.SkipWithError("derive_logical failed");
        state.counters["entities"] = static_cast<double>(ids_of(document.model, model::ElementKind::entity).size());
    }
}

void BM_DerivePhysicalBackStress(benchmark::State& state) {
    draft::DocumentState logical;
    logical.model = model::clone_model(stress());
    auto view = edit::apply_with_history(logical, derive_logical_op(logical.model));
    const std::string logical_view = view && view->created ? *view->created : std::string();
    for (auto _ : state) {
        state.PauseTiming();
        draft::DocumentState document;
        document.model = model::clone_model(logical.model);
        edit::Op op;
        op.variant = dm::DerivePhysical{.entities = ids_of(document.model, model::ElementKind::entity),
                                               .dialect = "postgres",
                                               .view = logical_view};
        state.ResumeTiming();
        auto done = edit::apply_with_history(document, std::move(op));
        if (!done) state.SkipWithError("derive_physical failed");
    }
}

void BM_ExportDdlPostgresStress(benchmark::State& state) {
    std::string script;
    for (auto _ : state) {
        auto made = dm::generate_ddl(stress(), {}, dm::SqlDialect::postgres);
        if (!made) state.SkipWithError("generate_ddl failed");
        else script = std::move(*made);
    }
    state.counters["script_MB"] = static_cast<double>(script.size()) / 1e6;
    // bench/run ddl hands the script to PostgreSQL.
    if (const char* path = std::getenv("QUAV_DDL_SCRIPT")) std::ofstream(path, std::ios::binary) << script;
}

void edit_round_trips(benchmark::State& state, bool snake) {
    model::Model m = model::clone_model(stress());
    if (snake) {
        for (const auto& [key, value] : {std::pair{"naming.tables", "snake"}, {"naming.columns", "snake"},
                                         {"naming.entities", "title"}, {"naming.pk", "id"},
                                         {"naming.fk_suffix", "_id"}, {"naming.max_length", "63"},
                                         {"naming.reserved", "1"}})
            m.properties.emplace(key, value);
    }
    const auto trips = quav::bench::time_edit_round_trips(state, std::move(m));
    state.counters["median_ms"] = quav::bench::median(trips.total);
    state.counters["delta_validate_ms"] = quav::bench::median(trips.reply_build);
    state.counters["issues"] = static_cast<double>(trips.issues);
}

void BM_EditRoundTripStressPlain(benchmark::State& state) { edit_round_trips(state, false); }
void BM_EditRoundTripStressSnake(benchmark::State& state) { edit_round_trips(state, true); }

} // namespace

BENCHMARK(BM_DeriveLogicalStress)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DerivePhysicalBackStress)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportDdlPostgresStress)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditRoundTripStressPlain)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditRoundTripStressSnake)->Iterations(50)->Unit(benchmark::kMillisecond);
