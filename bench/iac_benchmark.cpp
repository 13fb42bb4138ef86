// The infrastructure and lineage files at the sizes large estates give: a Terraform state of
// 20,000 resource instances read and mapped, beside nlohmann parsing the same text (the mapping
// should stay within twice the parse); 100,000 OpenLineage events in one JSON-lines file read
// and mapped as each line is read, beside nlohmann parsing every line.
//
// Each figure carries peak_MB, the process's peak resident size; run one benchmark per process
// (--benchmark_filter) to read it as that step's peak: the events are mapped as read, so the
// peak stays near the file's text plus the import, not the parsed events.
#include "iac_texts.hpp"

#include "base/json/parse.hpp"
#include "core/iac/iac_mapping.hpp"
#include "core/iac/terraform_import.hpp"
#include "core/schedulers/openlineage_events.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <array>
#include <string>
#include <string_view>

namespace {

namespace iac = quav::core::iac;
namespace schedulers = quav::core::schedulers;
using quav::bench::events_text;
using quav::bench::state_text;

void report_peak(benchmark::State& state) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_TerraformState20000(benchmark::State& state) {
    const std::string& text = state_text();
    for (auto _ : state) {
        auto value = quav::base::json::parse(text);
        const auto records = iac::read_tfstate(std::move(*value));
        auto result = iac::map_iac_resources(records, "terraform", "Terraform");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    report_peak(state);
}
BENCHMARK(BM_TerraformState20000)->Unit(benchmark::kMillisecond);

void BM_TerraformState20000_NlohmannParse(benchmark::State& state) {
    const std::string& text = state_text();
    for (auto _ : state) {
        auto value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    report_peak(state);
}
BENCHMARK(BM_TerraformState20000_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_OpenLineage100000Events(benchmark::State& state) {
    const std::string& text = events_text();
    for (auto _ : state) {
        schedulers::OpenLineageImport import;
        schedulers::for_each_openlineage_event(text, [&](const quav::base::json::Value& event) { import.add(event); });
        auto result = std::move(import).finish();
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    report_peak(state);
}
BENCHMARK(BM_OpenLineage100000Events)->Unit(benchmark::kMillisecond);

void BM_OpenLineage100000Events_NlohmannLines(benchmark::State& state) {
    const std::string_view text = events_text();
    for (auto _ : state) {
        std::size_t jobs = 0;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            auto value = nlohmann::json::parse(text.substr(start, end - start));
            jobs += value.contains("job");
            start = end + 1;
        }
        benchmark::DoNotOptimize(jobs);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    report_peak(state);
}
BENCHMARK(BM_OpenLineage100000Events_NlohmannLines)->Unit(benchmark::kMillisecond);

} // namespace
