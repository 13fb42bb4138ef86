// One edit as the pages send it, end to end in the core: update_element through the undo
// history, the delta reply decided and built (validation included) and written as the compact
// JSON the pages receive. On generated models of 2,000 and 20,000 elements with 10 saved
// versions and one open-able draft, which is what makes a real document heavy.
//
// What it shows: the median time of that round trip (the timing the pages feel on every edit
// of a large model), the bytes of its reply, and how much memory 200 such edits add to the
// process through the undo history (which keeps 25 steps once a model holds more than 2000
// elements, 200 below that).
#include "bench_support.hpp"
#include "core/model/document.hpp"
#include "core/model/ids.hpp"
#include "core/model/stress_relationship.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace model = quav::core::model;
using model::ElementKind;
using model::Model;

namespace {

constexpr std::array<ElementKind, 6> kKinds = {ElementKind::software_system, ElementKind::service,
                                               ElementKind::database,        ElementKind::table,
                                               ElementKind::queue,           ElementKind::api};
constexpr std::array<model::RelKind, 4> kRelKinds = {model::RelKind::uses, model::RelKind::calls,
                                                     model::RelKind::data_flow, model::RelKind::reads};

// Elements nested a level or two, tables with six columns, 1.5 lines per element, a view per
// 100 elements, a version saved at every tenth of the growth, and one draft of the whole model.
Model generate(std::size_t element_count) {
    quav::bench::Sequence seq(0xed17ULL);
    Model m = model::empty_model();
    m.name = fmt::format("Edit benchmark {}", element_count);
    std::int32_t lines = 0;
    const std::size_t per_version = element_count / 10;
    for (std::size_t i = 0; i < element_count; ++i) {
        const ElementKind kind = kKinds[seq.below(kKinds.size())];
        model::Element element = model::new_element(model::new_element_id(m, kind), kind, fmt::format("element {}", i));
        element.description = "generated for the edit benchmark";
        element.technology = "PostgreSQL";
        if (i > 10 && seq.below(3) != 0) element.parent = m.elements[seq.below(i)]->id;
        element.properties = {{"owner", fmt::format("team-{}", i % 17)}};
        if (kind == ElementKind::table) {
            for (std::size_t c = 0; c < 6; ++c) {
                model::Column column;
                column.name = fmt::format("col_{}", c);
                column.data_type = "varchar";
                column.nullable = c != 0;
                column.key = c == 0 ? model::ColumnKey::primary : model::ColumnKey::none;
                element.columns.push_back(std::move(column));
            }
        }
        m.elements.push_back(model::share(std::move(element)));
        if (i > 0) {
            for (std::size_t l = 0, count = 1 + seq.below(2); l < count; ++l) {
                model::add_stress_relationship(lines, m, kRelKinds[seq.below(kRelKinds.size())], m.elements[i]->id,
                                               m.elements[seq.below(i)]->id);
            }
        }
        if (per_version > 0 && (i + 1) % per_version == 0 && m.versions.size() < 10) {
            model::Version version;
            version.name = fmt::format("v{}", m.versions.size() + 1);
            version.saved_at = "2026-01-01T00:00:00Z";
            version.elements = m.elements.size();
            version.relationships = m.relationships.size();
            version.views = m.views.size();
            version.snapshot = model::model_to_json(quav::bench::without_history(m));
            m.versions.push_back(model::share(std::move(version)));
        }
    }
    for (std::size_t v = 0; v < element_count / 100; ++v) {
        model::View view;
        view.id = model::new_id(m, "view");
        view.name = fmt::format("view {}", v);
        for (std::size_t n = 0; n < 100; ++n) {
            view.nodes.push_back(model::place_node(m.elements[v * 100 + n]->id, static_cast<double>(n % 10) * 200,
                                                   static_cast<double>(n / 10) * 120));
        }
        m.views.push_back(model::share(std::move(view)));
    }
    model::Draft draft;
    draft.name = "sync";
    draft.created_at = "2026-01-01T00:00:00Z";
    draft.source = "generator";
    draft.base = model::model_to_json(quav::bench::without_history(m));
    draft.model = draft.base;
    m.drafts.push_back(model::share(std::move(draft)));
    return m;
}

const Model& generated(std::size_t element_count) {
    static std::map<std::size_t, std::unique_ptr<Model>> cache;
    auto& slot = cache[element_count];
    if (!slot) slot = std::make_unique<Model>(generate(element_count));
    return *slot;
}

// The pages' round trip of one edit, phase by phase.
void BM_UpdateElementWithDeltaReply(benchmark::State& state) {
    const auto trips = quav::bench::time_edit_round_trips(
        state, model::clone_model(generated(static_cast<std::size_t>(state.range(0)))));
    state.counters["median_ms"] = quav::bench::median(trips.total);
    state.counters["apply_ms"] = quav::bench::median(trips.apply);
    state.counters["delta_validate_ms"] = quav::bench::median(trips.reply_build);
    state.counters["write_ms"] = quav::bench::median(trips.write);
    state.counters["reply_bytes"] = static_cast<double>(trips.reply_bytes);
    state.counters["issues"] = static_cast<double>(trips.issues);
    state.counters["snapshots"] = static_cast<double>(trips.snapshots);
}

// Memory that 200 edits leave behind in the document: the history entries (each a model sharing
// all but the renamed element with its neighbours) and the changed records.
void BM_MemoryOf200Edits(benchmark::State& state) {
    const Model& base = generated(static_cast<std::size_t>(state.range(0)));
    std::size_t added = 0;
    std::size_t kept = 0;
    for (auto _ : state)
        std::tie(added, kept) = quav::bench::heap_added_by_edits(state, base, 200, quav::bench::rename_element);
    state.counters["added_MB"] = static_cast<double>(added) / 1e6;
    state.counters["undo_kept"] = static_cast<double>(kept);
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond); }

} // namespace

BENCHMARK(BM_UpdateElementWithDeltaReply)->Apply(Sizes)->Iterations(200);
BENCHMARK(BM_MemoryOf200Edits)->Apply(Sizes)->Iterations(3);
