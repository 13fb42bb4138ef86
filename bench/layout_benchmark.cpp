// Automatic layout of one view, as the auto_layout edit runs it: warehouse views of about 500,
// 2,500 and 11,000 tables of 8 columns in schemas of 50 (the schemas are drawn around their
// tables, so the tables are the boxes), and a 2,000-box view holding one box 2,000 wide and high,
// the shape that made overlap removal quadratic.
//
// Goals: a 2,000-box view under 200 ms, the 10,999-box view under 1 s, and at least ten times
// faster than the general-purpose layered layouts elkjs and dagre on the same graphs. For those,
// run with QUAV_LAYOUT_GRAPHS=<folder>: the same graphs are written there as plain graph JSON
// ({"nodes":[{"id","width","height"}],"edges":[{"source","target"}]}) for
// bench/layout_baselines.mjs.
#include "base/json/value.hpp"
#include "core/layout/layout.hpp"
#include "core/layout/layout_fixture_models.hpp"
#include "core/layout/overlap_removal.hpp"
#include "core/layout/view_layout.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <fstream>

namespace layout = quav::core::layout;
namespace model = quav::core::model;
namespace fixture = quav::core::layout::fixture;
namespace json = quav::base::json;

namespace {

constexpr std::size_t kColumns = 8;

void write_graph(const model::Model& model, const std::string& path) {
    const model::View& view = *model.views.front();
    auto prepared = layout::prepare_layout(layout::scene_of(model, view));
    json::Value nodes = json::Value::array();
    for (std::size_t i = 0; i < prepared.ids.size(); ++i) {
        nodes.push_back({{"id", prepared.ids[i]},
                         {"width", prepared.graph.sizes[i].width},
                         {"height", prepared.graph.sizes[i].height}});
    }
    json::Value edges = json::Value::array();
    for (const auto& [from, to] : prepared.graph.edges) {
        edges.push_back({{"source", prepared.ids[from]}, {"target", prepared.ids[to]}});
    }
    std::ofstream(path) << json::Value{{"nodes", nodes}, {"edges", edges}}.dump();
}

// Writes the benchmark graphs once, before the benchmarks run, when asked to.
const bool kGraphsWritten = [] {
    const char* folder = std::getenv("QUAV_LAYOUT_GRAPHS");
    if (!folder) return false;
    for (std::size_t tables : {500, 2500, 10999}) {
        write_graph(fixture::warehouse_model(tables, kColumns), fmt::format("{}/warehouse-{}.json", folder, tables));
    }
    write_graph(fixture::big_box_model(2000, 2000), fmt::format("{}/big-box-2000.json", folder));
    return true;
}();

void BM_LayoutWarehouseView(benchmark::State& state) {
    const model::Model model = fixture::warehouse_model(static_cast<std::size_t>(state.range(0)), kColumns);
    for (auto _ : state) {
        auto placed = layout::layout_view(model, "view-1");
        benchmark::DoNotOptimize(placed);
    }
    state.counters["boxes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LayoutWarehouseView)->Arg(500)->Arg(2000)->Arg(2500)->Arg(10999)->Unit(benchmark::kMillisecond);

void BM_LayoutViewWithOneHugeBox(benchmark::State& state) {
    const model::Model model = fixture::big_box_model(static_cast<std::size_t>(state.range(0)), 2000);
    for (auto _ : state) {
        auto placed = layout::layout_view(model, "view-1");
        benchmark::DoNotOptimize(placed);
    }
}
BENCHMARK(BM_LayoutViewWithOneHugeBox)->Arg(2000)->Unit(benchmark::kMillisecond);

// One overlap pass over the laid-out huge-box view: buckets sized by a typical box, against
// every pair, which is what a grid sized by the largest box degenerates to when one box is
// 2,000 wide (its cells are wider than most of the drawing).
void BM_OverlapPassAroundHugeBox(benchmark::State& state) {
    const model::Model model = fixture::big_box_model(2000, 2000);
    auto prepared = layout::prepare_layout(layout::scene_of(model, *model.views.front()));
    auto placed = *layout::layout_view(model, "view-1");
    std::vector<layout::Point> start;
    for (const auto& node : placed) start.push_back({node.x, node.y});
    const auto search = state.range(0) == 0 ? layout::PairSearch::by_size : layout::PairSearch::every_pair;
    for (auto _ : state) {
        auto positions = start;
        layout::remove_overlaps(positions, prepared.graph.sizes, prepared.graph.groups, 50, search);
        benchmark::DoNotOptimize(positions);
    }
    state.SetLabel(state.range(0) == 0 ? "buckets" : "every pair");
}
BENCHMARK(BM_OverlapPassAroundHugeBox)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole edit body: layout, clean-up and writing the positions into a copy of the model.
void BM_LayOutViewInPlace(benchmark::State& state) {
    const model::Model model = fixture::warehouse_model(static_cast<std::size_t>(state.range(0)), kColumns);
    for (auto _ : state) {
        model::Model working = model::clone_model(model);
        auto done = layout::lay_out_view(working, "view-1");
        benchmark::DoNotOptimize(done);
    }
}
BENCHMARK(BM_LayOutViewInPlace)->Arg(2500)->Unit(benchmark::kMillisecond);

} // namespace
