// Lineage traces and derived views on the 10,000-table stress model (11,250 elements, 200,000
// columns), and on a copy with column lineage added: every pipeline output maps each column of
// each of its three inputs to its own column of the same name, and every references line names
// its column pair. Beside each trace, a bare breadth-first walk of the same graph (integer ids,
// adjacency built from the relationships on every call, as the trace builds its maps): the
// floor the trace's records, texts and JSON stand on.
//
// Figures: `trace` with its JSON reply from st-t0 (table and column "id") and from st-lake;
// lineage_reach 10/10 from st-t0; lineage_view 10/10 and trace_view (all hops) of st-t0 as the
// pages get them through apply_delta: applied through the undo history, the delta reply built
// (validation included) and written.
#include "bench_support.hpp"
#include "core/derived/derived_view_edits.hpp"
#include "core/draft/document_state.hpp"
#include "core/draft/reply.hpp"
#include "core/lineage/data_relationship.hpp"
#include "core/lineage/reach.hpp"
#include "core/lineage/trace.hpp"
#include "core/model/property_keys.hpp"
#include "core/sample/stress_model.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace derived = quav::core::derived;
namespace draft = quav::core::draft;
namespace edit = quav::core::edit;
namespace lineage = quav::core::lineage;
namespace model = quav::core::model;
using model::Model;

namespace {

constexpr std::uint64_t kTables = 10000;
constexpr std::uint64_t kColumns = 20;

// Built on the first call and kept until the program ends, so every benchmark that asks for it
// shares one model. The callers fetch it before their timing loop, which keeps the build out of
// the figures; whoever edits a model must work on a clone.
const Model& plain_model() {
    static const auto built = std::make_unique<Model>(quav::core::sample::stress_model(kTables, kColumns));
    return *built;
}

// Joins one "from>to" pair per column with commas: columns id and col_01 give
// "id>id,col_01>col_01". A table without columns gives an empty string.
std::string same_name_pairs(const model::Element& table) {
    std::string pairs;
    for (const auto& column : table.columns) {
        if (!pairs.empty()) pairs += ',';
        pairs += fmt::format("{}>{}", column.name, column.name);
    }
    return pairs;
}

// Works on a clone, so the base model stays as the plain case. Inputs are gathered per pipeline in
// a first pass and used in a second, because a pipeline's output line may stand before some of its
// input lines.
Model with_column_lineage(const Model& base) {
    Model copy = model::clone_model(base);
    std::unordered_map<std::string_view, std::size_t> position;
    for (std::size_t i = 0; i < copy.elements.size(); ++i) position.emplace(copy.elements[i]->id, i);
    std::unordered_map<std::string, std::vector<std::string>> inputs_of; // pipeline -> input tables
    for (const auto& line : copy.relationships) {
        if (line->kind == model::RelKind::data_flow && line->target.starts_with("st-p")) {
            inputs_of[line->target].push_back(line->source);
        }
    }
    for (const auto& line : copy.relationships) {
        if (line->kind != model::RelKind::data_flow || !line->source.starts_with("st-p")) continue;
        // The target of a line leaving a pipeline must be an element of the model, or `at` throws.
        // The slot itself is taken by reference, since model::edit works on the handle stored
        // there.
        auto& output = copy.elements[position.at(line->target)];
        model::edit(output, [&](model::Element& table) {
            for (const auto& input : inputs_of[line->source]) {
                // One property per input table, its id appended to the prefix, so three inputs
                // leave three entries and a repeated input rewrites its own. The pairs come from
                // the output's columns alone, which relies on the inputs having columns of the
                // same names.
                table.properties.insert_or_assign(fmt::format("{}{}", model::kLineageColumnsPrefix, input),
                                                  same_name_pairs(table));
            }
        });
    }
    for (auto& line : copy.relationships) {
        if (line->kind != model::RelKind::references) continue;
        model::edit(line, [](model::Relationship& changed) {
            changed.properties.insert_or_assign(std::string(model::kColumnPairs), "col_01>id");
        });
    }
    return copy;
}

const Model& column_model() {
    static const auto built = std::make_unique<Model>(with_column_lineage(plain_model()));
    return *built;
}

// The benchmark's first argument picks the model: 0 is the plain one, anything else the one with
// column lineage.
const Model& model_of(const benchmark::State& state) { return state.range(0) == 0 ? plain_model() : column_model(); }

// An element found both downstream and in the impact list counts twice here, as it does in
// bare_walks, so the two "hits" figures are counted alike.
void hits_counter(benchmark::State& state, const lineage::TraceReport& report, std::size_t bytes) {
    state.counters["hits"] =
        static_cast<double>(report.upstream.size() + report.downstream.size() + report.impact.size());
    state.counters["reply_kB"] = static_cast<double>(bytes) / 1e3;
}

// The report lives outside the loop so that the last one can be counted afterwards. Building the
// JSON text is part of the measured time.
void run_trace(benchmark::State& state, std::string_view root, lineage::TraceOptions options) {
    const Model& m = model_of(state);
    lineage::TraceReport report;
    std::size_t bytes = 0;
    for (auto _ : state) {
        report = lineage::trace_lineage(m, root, options);
        std::string text = lineage::trace_report_json(report);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    hits_counter(state, report, bytes);
}

void BM_LineageTraceTable(benchmark::State& state) { run_trace(state, "st-t0", {}); }
void BM_LineageTraceLake(benchmark::State& state) { run_trace(state, "st-lake", {}); }
void BM_LineageTraceColumn(benchmark::State& state) { run_trace(state, "st-t0", {"id", std::nullopt}); }

// The three walks of a table-level trace over integer ids: no records, texts or reply.
std::size_t bare_walks(const Model& m, std::string_view root) {
    std::unordered_map<std::string_view, std::uint32_t> index;
    index.reserve(m.elements.size());
    // Ids are numbered in element order. While element ids are unique, the number is also the
    // position in m.elements, which the search for seeds below depends on.
    for (const auto& element : m.elements) index.try_emplace(element->id, static_cast<std::uint32_t>(index.size()));
    const std::size_t n = index.size();
    std::vector<std::vector<std::uint32_t>> down(n), up(n), impact(n);
    for (const auto& line : m.relationships) {
        const auto source = index.find(line->source);
        const auto target = index.find(line->target);
        // Lines with an end that is not an element are dropped before any `index.at`, which would
        // throw on an unknown id.
        if (source == index.end() || target == index.end()) continue;
        if (const auto ends = lineage::data_ends(*line)) {
            // Looked up again instead of reusing source and target, because data_ends decides
            // which way the data runs.
            const std::uint32_t from = index.at(ends->from), to = index.at(ends->to);
            down[from].push_back(to);
            up[to].push_back(from);
            impact[from].push_back(to);
        } else if (line->kind == model::RelKind::references) {
            // Impact runs against the reference: if a child table references a parent, the edge
            // goes from parent to child, since a change to the parent touches the child. Data flow
            // edges enter impact in their own direction.
            impact[target->second].push_back(source->second);
        }
    }
    std::vector<std::uint32_t> seeds{index.at(root)};
    for (const auto& element : m.elements) {
        // The walks start from the root, its children and its grandchildren. The `contains` test
        // must come before `at`, as a parent id may be absent from the index; an element without a
        // parent never equals the root.
        if (element->parent && (*element->parent == root || (index.contains(*element->parent) &&
                                                             m.elements[index.at(*element->parent)]->parent == root))) {
            seeds.push_back(index.at(element->id));
        }
    }
    std::size_t reached = 0;
    for (const auto* edges : {&up, &down, &impact}) {
        // Fresh marks for each walk, so a node reached by two walks counts in both. Seeds are
        // marked at the start and are never counted as reached.
        std::vector<std::uint8_t> seen(n, 0);
        std::deque<std::pair<std::uint32_t, std::uint32_t>> queue;
        for (auto seed : seeds) {
            seen[seed] = 1;
            queue.emplace_back(seed, 0);
        }
        while (!queue.empty()) {
            const auto [at, depth] = queue.front();
            queue.pop_front();
            // A node at the limit has been counted but is not expanded: with a limit of 2, nodes
            // two steps away count and those three steps away do not.
            if (depth >= lineage::kTraceDepthLimit) continue;
            for (auto next : (*edges)[at]) {
                if (seen[next]) continue;
                // Marked when queued, not when taken out, so a node with several incoming edges
                // enters the queue once, at its smallest depth.
                seen[next] = 1;
                ++reached;
                queue.emplace_back(next, depth + 1);
            }
        }
    }
    return reached;
}

void run_bare(benchmark::State& state, std::string_view root) {
    const Model& m = model_of(state);
    std::size_t reached = 0;
    for (auto _ : state) benchmark::DoNotOptimize(reached = bare_walks(m, root));
    state.counters["hits"] = static_cast<double>(reached);
}

void BM_BareBfsTable(benchmark::State& state) { run_bare(state, "st-t0"); }
void BM_BareBfsLake(benchmark::State& state) { run_bare(state, "st-lake"); }

void BM_LineageReach(benchmark::State& state) {
    const Model& m = model_of(state);
    std::size_t found = 0;
    for (auto _ : state) {
        auto ids = lineage::lineage_reach(m, "st-t0", 10, 10);
        found = ids.size();
        benchmark::DoNotOptimize(ids);
    }
    state.counters["ids"] = static_cast<double>(found);
}

// Both parameters are ignored; they are there to fit the function pointer that
// time_edit_round_trips takes. Every call gives the same edit.
edit::Op lineage_view_op(const Model&, std::size_t) {
    return edit::Op{derived::LineageView{.element = "st-t0", .upstream = 10, .downstream = 10}};
}

void BM_LineageViewApplyDelta(benchmark::State& state) {
    // The round trips get a clone, because the shared model must stay unedited for the benchmarks
    // that run later.
    const auto trips = quav::bench::time_edit_round_trips(state, model::clone_model(model_of(state)), &lineage_view_op);
    state.counters["median_ms"] = quav::bench::median(trips.total);
    state.counters["reply_kB"] = static_cast<double>(trips.reply_bytes) / 1e3;
    state.counters["snapshots"] = static_cast<double>(trips.snapshots);
}

// Each iteration on a fresh document, so that every one builds and lays out the whole view.
void BM_TraceViewApplyDelta(benchmark::State& state) {
    const Model& m = model_of(state);
    // Stands in for the full model's JSON: a reply that asks for a snapshot gets null, so writing
    // the whole model never enters the time.
    const draft::SnapshotWriter no_snapshot = [](quav::base::json::Writer& writer) { writer.null(); };
    std::size_t nodes = 0;
    for (auto _ : state) {
        // Cloning the model happens with the clock stopped; only the edit, the reply and its text
        // are measured.
        state.PauseTiming();
        auto document = std::make_unique<draft::DocumentState>();
        document->model = model::clone_model(m);
        state.ResumeTiming();
        // Read before the edit is applied, since build_delta_reply needs the revision the edit
        // started from.
        const std::uint64_t revision = document->revision;
        auto outcome =
            edit::apply_with_history(*document, edit::Op{derived::TraceView{"st-t0", std::nullopt, std::nullopt}});
        // The break matters as much as the error: SkipWithError does not leave the loop body, and
        // the code below reads outcome->created.
        if (!outcome) {
            state.SkipWithError(model::fmt_core_error(outcome.error()).c_str());
            break;
        }
        // Takes the newest view to be the last in the list; the number feeds only the "nodes"
        // counter.
        nodes = document->model.views.back()->nodes.size();
        auto reply = draft::build_delta_reply(*document, revision, draft::newest_undo_model(*document),
                                              std::move(outcome->created));
        quav::base::json::Writer writer(quav::base::json::Layout::compact);
        draft::write_edit_result(writer, reply, no_snapshot);
        std::string text = writer.take();
        benchmark::DoNotOptimize(text);
        state.PauseTiming();
        // Freed by hand while the clock is stopped. Left to the end of the scope, the document
        // would be destroyed after timing resumes.
        document.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}

// Runs a benchmark once per model, with the argument values that model_of reads.
void Models(benchmark::internal::Benchmark* b) {
    b->ArgNames({"column_lineage"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_LineageTraceTable)->Apply(Models);
BENCHMARK(BM_BareBfsTable)->Apply(Models);
BENCHMARK(BM_LineageTraceLake)->Apply(Models);
BENCHMARK(BM_BareBfsLake)->Apply(Models);
// Registered for the column lineage model alone, so it sets its argument, name and unit itself
// instead of using Models.
BENCHMARK(BM_LineageTraceColumn)->Arg(1)->ArgNames({"column_lineage"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineageReach)->Apply(Models);
// A fixed count replaces the library's own search for one, which looks at measured time only and
// would repeat the costly untimed set-up many times.
BENCHMARK(BM_LineageViewApplyDelta)->Apply(Models)->Iterations(10);
BENCHMARK(BM_TraceViewApplyDelta)->Apply(Models)->Iterations(3);
