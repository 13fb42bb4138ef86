// The reference-architecture preview on generated lakehouse models, beside the automatic layout
// of the same view: the preview runs under the document lock on every scope click in the
// planner dialog, so it has to stay well below a layout. Goal: under 100 ms on 10,000 tables
// of 20 columns.
#include "base/json/record.hpp"
#include "core/layout/layout.hpp"
#include "core/planner/reference_plan.hpp"
#include "core/sample/stress_model.hpp"

#include <benchmark/benchmark.h>

namespace layout = quav::core::layout;
namespace model = quav::core::model;
namespace planner = quav::core::planner;
namespace json = quav::base::json;

namespace {

std::uint64_t columns_for(std::int64_t tables) { return tables >= 10000 ? 20 : 8; }

void BM_ReferencePreview(benchmark::State& state) {
    const auto tables = static_cast<std::uint64_t>(state.range(0));
    const model::Model model = quav::core::sample::stress_model(tables, columns_for(state.range(0)));
    planner::PlanOptions options;
    options.from_view = model.views.front()->id;
    for (auto _ : state) {
        auto plan = planner::plan_reference_architecture(model, options);
        std::string reply = json::to_text(planner::preview_of(*plan), json::Layout::compact);
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_ReferencePreview)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AutoLayoutOfTheSameView(benchmark::State& state) {
    const auto tables = static_cast<std::uint64_t>(state.range(0));
    const model::Model model = quav::core::sample::stress_model(tables, columns_for(state.range(0)));
    for (auto _ : state) {
        auto placed = layout::auto_layout_view(model, model.views.front()->id);
        benchmark::DoNotOptimize(placed);
    }
}
BENCHMARK(BM_AutoLayoutOfTheSameView)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
