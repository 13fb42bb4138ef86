// The built-in models as `load_sample` builds them, side by side: the HR sample (about 200
// elements, 500 relationships and eleven automatic layouts; budget 150 ms) and each diagram
// example (budget 10 ms), beside the retail sample the program opens on. Each iteration builds
// the whole model from nothing, layouts included.
#include "core/sample/examples.hpp"
#include "core/sample/hr_sample.hpp"
#include "core/sample/sample_model.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_SampleRetail(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(quav::core::sample::sample_model());
}
BENCHMARK(BM_SampleRetail)->Unit(benchmark::kMillisecond);

void BM_SampleHr(benchmark::State& state) {
    std::size_t elements = 0;
    std::size_t relationships = 0;
    for (auto _ : state) {
        auto model = quav::core::sample::build_hr_sample();
        elements = model.elements.size();
        relationships = model.relationships.size();
        benchmark::DoNotOptimize(model);
    }
    state.counters["elements"] = static_cast<double>(elements);
    state.counters["relationships"] = static_cast<double>(relationships);
}
BENCHMARK(BM_SampleHr)->Unit(benchmark::kMillisecond);

void BM_DiagramExample(benchmark::State& state, std::string id) {
    for (auto _ : state) benchmark::DoNotOptimize(quav::core::sample::build_examples(id));
}
BENCHMARK_CAPTURE(BM_DiagramExample, data_flow, std::string("ex-data-flow"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiagramExample, sequence, std::string("ex-sequence"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiagramExample, threat, std::string("ex-threat"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiagramExample, capabilities, std::string("ex-capabilities"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiagramExample, deployment, std::string("ex-deployment"))->Unit(benchmark::kMillisecond);

} // namespace
