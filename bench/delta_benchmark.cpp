// The delta of one edit step and the lines drawn on a view, on generated models of 2,000 and
// 20,000 elements (elements nested a level or two deep, 1.5 relationships per element, a view
// per 100 elements).
//
// What it shows: that a delta stays linear in the number of records and cheap in the common
// case, where the two models share every record but the edited one (pointer comparisons and
// one hash map of ids per collection); what an insert at the front costs (the full order list);
// what the worst case costs, where every record is a fresh copy and must be compared by value;
// and what finding the lines of a view costs, for a view of 100 nodes and for a view showing
// the whole model.
//
// On a machine shared with builds, the 20,000 cases cost more than ten times the 2,000 ones:
// the records of a large model no longer fit in the caches, and every record whose id is read
// is a wait for memory (a deep model comparison in model_benchmark.cpp shows the same step).
//
// Then the back end's whole answer to one edit as the pages send it (apply_delta) on a model
// built as the pages benchmark builds its 2,000-element view: 2,000 services added in batches
// to the one view, no lines, so every element carries a finding and the reply's issues dwarf
// its delta. The step is split into its parts, each timed on its own in the same runs: the edit
// through the history, the delta against the model before, the issues of the model after it,
// and writing the reply; `whole` is their sum.
#include "bench_support.hpp"
#include "base/json/parse.hpp"
#include "core/draft/reply.hpp"
#include "core/edit/delta.hpp"
#include "core/edit/op_reader.hpp"
#include "core/model/ids.hpp"
#include "core/model/view_membership.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace model = quav::core::model;
using model::Model;
using quav::core::edit::model_delta;

namespace {

Model generate(std::size_t element_count) {
    quav::bench::Sequence steps(0xde17aULL);
    Model m = model::empty_model();
    for (std::size_t i = 0; i < element_count; ++i) {
        const auto kind = i % 5 == 0 ? model::ElementKind::table : model::ElementKind::application;
        model::Element element = model::new_element(model::new_element_id(m, kind), kind, fmt::format("element {}", i));
        element.description = "a generated element with a few words";
        element.properties = {{"source", "generator"}, {"owner", fmt::format("team-{}", i % 13)}};
        if (i > 10 && steps.below(3) != 0) element.parent = m.elements[steps.below(i)]->id;
        if (kind == model::ElementKind::table) {
            for (int c = 0; c < 6; ++c) element.columns.push_back(model::Column{.name = fmt::format("col_{}", c)});
        }
        m.elements.push_back(model::share(std::move(element)));
        if (i == 0) continue;
        for (std::size_t l = 0, lines = 1 + steps.below(2); l < lines; ++l) {
            model::Relationship line;
            line.id = model::new_id(m, "rel");
            line.source = m.elements[i]->id;
            line.target = m.elements[steps.below(i)]->id;
            m.relationships.push_back(model::share(std::move(line)));
        }
    }
    for (std::size_t v = 0; v < element_count / 100; ++v) {
        model::View view;
        view.id = model::new_id(m, "view");
        view.name = fmt::format("view {}", v);
        for (std::size_t n = 0; n < 100; ++n) {
            view.nodes.push_back(model::place_node(m.elements[v * 100 + n]->id, 10.0 * n, 7.0 * n));
        }
        m.views.push_back(model::share(std::move(view)));
    }
    return m;
}

const Model& generated(std::size_t element_count) {
    static std::map<std::size_t, std::unique_ptr<Model>> cache;
    auto& slot = cache[element_count];
    if (!slot) slot = std::make_unique<Model>(generate(element_count));
    return *slot;
}

void count_records(benchmark::State& state, const Model& m) {
    state.counters["records"] = static_cast<double>(m.elements.size() + m.relationships.size() + m.views.size());
    state.SetComplexityN(static_cast<std::int64_t>(m.elements.size()));
}

// The everyday step: one element renamed and one node moved, everything else shared.
void BM_DeltaOneEdit(benchmark::State& state) {
    const Model& before = generated(static_cast<std::size_t>(state.range(0)));
    Model after = model::clone_model(before);
    model::edit(after.elements[after.elements.size() / 2], [](model::Element& e) { e.name += " (renamed)"; });
    model::edit(after.views[1], [](model::View& v) { v.nodes[3].x += 40; }); // views[0] is the empty Overview
    for (auto _ : state) {
        auto delta = model_delta(before, after);
        benchmark::DoNotOptimize(delta);
    }
    count_records(state, before);
}

// A new element before all others: the delta carries the full element order.
void BM_DeltaInsertAtFront(benchmark::State& state) {
    const Model& before = generated(static_cast<std::size_t>(state.range(0)));
    Model after = model::clone_model(before);
    after.elements.insert(
        after.elements.begin(),
        model::share(model::new_element(model::new_id(after, "app"), model::ElementKind::application, "first")));
    for (auto _ : state) {
        auto delta = model_delta(before, after);
        benchmark::DoNotOptimize(delta);
    }
    count_records(state, before);
}

// The worst case: no record shared, all equal, so every record is compared by value.
void BM_DeltaNothingShared(benchmark::State& state) {
    const Model& before = generated(static_cast<std::size_t>(state.range(0)));
    Model after = model::clone_model(before);
    for (auto& e : after.elements) e = model::share(*e);
    for (auto& r : after.relationships) r = model::share(*r);
    for (auto& v : after.views) v = model::share(*v);
    for (auto _ : state) {
        auto delta = model_delta(before, after);
        benchmark::DoNotOptimize(delta);
    }
    count_records(state, before);
}

// Every element on one view: the lines drawn, with nesting, boundaries and hiding.
void BM_ViewRelationshipsWholeModel(benchmark::State& state) {
    const Model& m = generated(static_cast<std::size_t>(state.range(0)));
    model::View everything;
    everything.id = "all";
    for (const auto& e : m.elements) everything.nodes.push_back(model::place_node(e->id, 0, 0));
    std::size_t drawn = 0;
    for (auto _ : state) {
        auto lines = model::view_relationships(m, everything);
        drawn = lines.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["drawn"] = static_cast<double>(drawn);
    count_records(state, m);
}

// An everyday view of 100 nodes in a large model: the parent map of the whole model is the cost.
void BM_ViewRelationshipsOneView(benchmark::State& state) {
    const Model& m = generated(static_cast<std::size_t>(state.range(0)));
    const model::View& view = *m.views[m.views.size() / 2];
    for (auto _ : state) {
        auto lines = model::view_relationships(m, view);
        benchmark::DoNotOptimize(lines);
    }
    count_records(state, m);
}

quav::core::edit::Op op_from(const std::string& text) {
    auto value = quav::base::json::parse(text);
    if (!value) throw std::runtime_error("not JSON: " + text);
    auto op = quav::core::edit::deserialize_op(*value);
    if (!op) throw std::runtime_error(op.error().text());
    return std::move(*op);
}

// The pages benchmark's document: 2,000 services on the Overview, added 500 to a batch.
quav::core::draft::DocumentState& pages_document() {
    static std::unique_ptr<quav::core::draft::DocumentState> document;
    if (document) return *document;
    document = std::make_unique<quav::core::draft::DocumentState>();
    document->model = model::empty_model();
    const std::string view = document->model.views.at(0)->id;
    for (int start = 0; start < 2000; start += 500) {
        std::string ops;
        for (int i = start; i < start + 500; ++i) {
            ops += fmt::format(R"({}{{"op":"add_element","kind":"service","name":"Generated {}","view":"{}","x":{},"y":{}}})",
                               ops.empty() ? "" : ",", i, view, (i % 50) * 240, (i / 50) * 140);
        }
        auto done = quav::core::edit::apply_with_history(
            *document, op_from(fmt::format(R"({{"op":"batch","label":"Generate","ops":[{}]}})", ops)));
        if (!done) throw std::runtime_error("the generated model was refused");
    }
    return *document;
}

enum class ReplyPart : std::uint8_t { apply, delta, validate, write, whole };

// One rename as apply_delta answers it, the time of `part` reported.
void BM_EditReply(benchmark::State& state, ReplyPart part) {
    namespace draft = quav::core::draft;
    using Clock = std::chrono::steady_clock;
    draft::DocumentState& document = pages_document();
    // Google Benchmark calls this again for every run, so the names count on across runs.
    static std::size_t step = 0;
    std::size_t bytes = 0;
    std::size_t issues = 0;
    for (auto _ : state) {
        const std::string& id = document.model.elements[step % document.model.elements.size()]->id;
        auto op = op_from(fmt::format(R"({{"op":"update_element","id":"{}","patch":{{"name":"Delta {}"}}}})", id, step));
        ++step;
        const auto start = Clock::now();
        const std::uint64_t revision = document.revision;
        auto outcome = quav::core::edit::apply_with_history(document, std::move(op));
        if (!outcome) {
            state.SkipWithError("the rename was refused");
            break;
        }
        const auto applied = Clock::now();
        draft::EditResult result;
        result.delta = model_delta(*draft::newest_undo_model(document), document.model);
        const auto delta = Clock::now();
        result.issues = draft::current_issues(document);
        const auto validated = Clock::now();
        result.created = std::move(outcome->created);
        result.dirty = document.dirty;
        result.can_undo = !document.undo.empty();
        result.can_redo = !document.redo.empty();
        result.history = quav::core::edit::history_labels(document);
        quav::base::json::Writer writer(quav::base::json::Layout::compact, draft::delta_reply_room(result));
        draft::write_edit_result(writer, result, [](quav::base::json::Writer&) {});
        std::string reply = writer.take();
        const auto written = Clock::now();
        benchmark::DoNotOptimize(reply);
        if (revision == document.revision) state.SkipWithError("the rename changed nothing");
        bytes = reply.size();
        issues = result.issues.size();
        const std::array<Clock::duration, 5> parts{applied - start, delta - applied, validated - delta,
                                                   written - validated, written - start};
        state.SetIterationTime(std::chrono::duration<double>(parts[static_cast<std::size_t>(part)]).count());
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes);
    state.counters["issues"] = static_cast<double>(issues);
}

} // namespace

BENCHMARK_CAPTURE(BM_EditReply, apply, ReplyPart::apply)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EditReply, delta, ReplyPart::delta)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EditReply, validate, ReplyPart::validate)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EditReply, write, ReplyPart::write)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EditReply, whole, ReplyPart::whole)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeltaOneEdit)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK(BM_DeltaInsertAtFront)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK(BM_DeltaNothingShared)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ViewRelationshipsOneView)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ViewRelationshipsWholeModel)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
