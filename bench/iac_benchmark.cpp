// The infrastructure and lineage files at the sizes large estates give: a Terraform state of
// 20,000 resource instances read and mapped, beside nlohmann parsing the same text (the mapping
// should stay within twice the parse); 100,000 OpenLineage events in one JSON-lines file read
// and mapped as each line is read, beside nlohmann parsing every line.
//
// Each figure carries peak_MB, the process's peak resident size; run one benchmark per process
// (--benchmark_filter) to read it as that step's peak: the events are mapped as read, so the
// peak stays near the file's text plus the import, not the parsed events.
#include "base/json/parse.hpp"
#include "core/iac/iac_mapping.hpp"
#include "core/iac/terraform_import.hpp"
#include "core/lineage/openlineage_events.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <array>
#include <string>
#include <string_view>

namespace {

namespace iac = quav::core::iac;
namespace lineage = quav::core::lineage;

void report_peak(benchmark::State& state) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// 20,000 instances: counts of four, modules, tags, endpoints and dependencies, as `terraform
// apply` writes them (state version 4).
const std::string& state_text() {
    static const std::string text = [] {
        constexpr std::array<std::string_view, 5> kTypes{"aws_instance", "aws_s3_bucket", "aws_db_instance",
                                                         "aws_iam_role", "aws_lambda_function"};
        nlohmann::json resources = nlohmann::json::array();
        for (int resource = 0; resource < 5000; ++resource) {
            const std::string_view type = kTypes[resource % kTypes.size()];
            nlohmann::json instances = nlohmann::json::array();
            for (int index = 0; index < 4; ++index)
                instances.push_back(
                    {{"index_key", index},
                     {"schema_version", 1},
                     {"attributes",
                      {{"id", fmt::format("id-{}-{}", resource, index)},
                       {"arn", fmt::format("arn:aws:service:eu-west-1:123456789012:{}/{}-{}", type, resource, index)},
                       {"name", fmt::format("r{}-{}", resource, index)},
                       {"endpoint", fmt::format("r{}-{}.abc.eu-west-1.rds.amazonaws.com:5432", resource, index)},
                       {"tags", {{"Name", fmt::format("r{}", resource)}, {"team", "data"}}},
                       {"password", "not-for-the-model"}}},
                     {"dependencies", {fmt::format("{}.r{}", kTypes[(resource + 1) % kTypes.size()], resource + 1)}}});
            nlohmann::json entry = {{"mode", "managed"},
                                    {"type", type},
                                    {"name", fmt::format("r{}", resource)},
                                    {"provider", "provider[\"registry.terraform.io/hashicorp/aws\"]"},
                                    {"instances", instances}};
            if (resource % 10 == 0) entry["module"] = fmt::format("module.m{}", resource / 100);
            resources.push_back(std::move(entry));
        }
        return nlohmann::json{{"version", 4}, {"terraform_version", "1.9.8"}, {"resources", resources}}.dump();
    }();
    return text;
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

// 100,000 events of 2,000 jobs over 5,000 datasets: a start and an end per run, each with an
// input, an output and a schema.
const std::string& events_text() {
    static const std::string text = [] {
        std::string lines;
        for (int event = 0; event < 100000; ++event) {
            const int job = event / 2 % 2000;
            const int run = event / 2;
            const nlohmann::json line = {
                {"eventType", event % 2 == 0 ? "START" : "COMPLETE"},
                {"eventTime", fmt::format("2024-05-{:02}T{:02}:{:02}:00Z", 1 + run % 28, run % 24, event % 2 * 30)},
                {"producer", "https://example.com/producer"},
                {"run", {{"runId", fmt::format("run-{}", run)}}},
                {"job", {{"namespace", "airflow"}, {"name", fmt::format("job_{}", job)}}},
                {"inputs",
                 {{{"namespace", "postgres://db.example.com:5432"},
                   {"name", fmt::format("sales.public.t{}", job % 5000)},
                   {"facets", {{"schema", {{"fields", {{{"name", "id"}, {"type", "int"}}}}}}}}}}},
                {"outputs", {{{"namespace", "s3://lake"}, {"name", fmt::format("/curated/t{}", (job * 7) % 5000)}}}}};
            lines += line.dump();
            lines += '\n';
        }
        return lines;
    }();
    return text;
}

void BM_OpenLineage100000Events(benchmark::State& state) {
    const std::string& text = events_text();
    for (auto _ : state) {
        lineage::OpenLineageImport import;
        lineage::for_each_openlineage_event(text, [&](const quav::base::json::Value& event) { import.add(event); });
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
