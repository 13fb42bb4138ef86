// The ML mapping of 200 registered models with 4 versions each (every version trained on three
// tables with two feature lookups, ten input columns, five metrics and five parameters, the
// latest of each model from its own notebook), 50 endpoints serving two versions each. The
// target is under 50 ms. Beside it, its floor: a copy of the same read, which touches every text
// once and builds nothing.
#include "core/databricks/ml_mapping.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace databricks = quav::core::databricks;

namespace {

constexpr int kModels = 200;
constexpr int kVersions = 4;
constexpr int kEndpoints = 50;

const databricks::MlAssets& assets() {
    static const databricks::MlAssets made = [] {
        databricks::MlAssets assets;
        for (int m = 0; m < kModels; ++m) {
            databricks::MlModel model;
            model.full_name = fmt::format("Main.Ml_{}.Model_{}", m % 20, m);
            model.aliases[kVersions - 1] = {"champion"};
            for (int v = kVersions; v >= 1; --v) {
                databricks::MlVersion version;
                version.version = v;
                version.flavor = "sklearn";
                version.estimator_class = "sklearn.ensemble.RandomForestClassifier";
                version.source = fmt::format("/Workspace/Users/team_{}/train_{}", m % 10, m);
                for (int t = 0; t < 3; ++t) version.training_tables.push_back(fmt::format("main.sales_{}.t_{}", m % 30, t));
                for (int f = 0; f < 2; ++f) version.feature_tables.push_back(fmt::format("main.features.f_{}_{}", m, f));
                for (int c = 0; c < 10; ++c) version.inputs.push_back({fmt::format("column_{}", c), "double"});
                version.outputs = {{"score", "double"}};
                for (int k = 0; k < 5; ++k) {
                    version.metrics[fmt::format("metric_{}", k)] = "0.5";
                    version.params[fmt::format("param_{}", k)] = "10";
                }
                model.versions.push_back(std::move(version));
            }
            assets.models.push_back(std::move(model));
        }
        for (int e = 0; e < kEndpoints; ++e) {
            const std::string served = fmt::format("main.ml_{}.model_{}", e % 20, e);
            assets.endpoints.push_back({.name = fmt::format("endpoint-{}", e),
                                        .served = {{served, kVersions, 80}, {served, 1, 20}},
                                        .ready = true});
        }
        return assets;
    }();
    return made;
}

void BM_MlMapping200Models(benchmark::State& state) {
    // Made before the timing: the first run alone would otherwise include building the input.
    (void)assets();
    for (auto _ : state) {
        auto result = databricks::map_ml_assets(assets(), std::nullopt);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_MlMapping200Models)->Unit(benchmark::kMillisecond);

void BM_MlMapping200ModelsFloorCopy(benchmark::State& state) {
    (void)assets();
    for (auto _ : state) {
        databricks::MlAssets copy = assets();
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_MlMapping200ModelsFloorCopy)->Unit(benchmark::kMillisecond);

} // namespace
