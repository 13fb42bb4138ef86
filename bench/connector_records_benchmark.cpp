// Reading an import source that holds a 50 MB pasted catalog text, beside nlohmann parsing the
// same request alone, so one run shows what the tagged reader adds. The heap counter is the
// peak growth over the text's own size: the parsed value plus the one copy the record keeps.
#include "base/json/parse.hpp"
#include "core/connectors/scheduler_source.hpp"
#include "core/connectors/source.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace json = quav::base::json;

namespace {

const std::string& pasted_request() {
    static const std::string text = [] {
        std::string rows;
        rows.reserve(50u << 20);
        while (rows.size() < (50u << 20))
            rows += "table_schema,table_name,column_name,data_type\\nsales,orders,id,bigint\\n";
        return R"({"source":{"tool":"pasted","product":"Oracle","host":"db1","database":"orcl","text":")" + rows +
               R"("}})";
    }();
    return text;
}

// Large blocks are mapped apart from the heap's arena: both count.
std::size_t heap_in_use() {
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_ParseRequestAlone(benchmark::State& state) {
    const std::string& text = pasted_request();
    for (auto _ : state) {
        auto value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseRequestAlone)->Unit(benchmark::kMillisecond);

void BM_ParseAndReadPastedSource(benchmark::State& state) {
    const std::string& text = pasted_request();
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        auto value = json::parse(text);
        const std::size_t parsed = heap_in_use() - before;
        auto source = json::read_union_arg<quav::core::sources::Source>(*value, "source", "source_import");
        peak = std::max({peak, parsed, heap_in_use() - before});
        value->clear(); // the request goes once the record is read
        benchmark::DoNotOptimize(source);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["peak_over_text"] = static_cast<double>(peak) / static_cast<double>(text.size());
}
BENCHMARK(BM_ParseAndReadPastedSource)->Unit(benchmark::kMillisecond);

// The refusal texts the pages can meet, read back to back.
void BM_GoldenTable(benchmark::State& state) {
    static const char* const kCases[] = {
        R"({"source":{"region":"us-east-1","tool":"aws"}})",
        R"({"source":{"tool":"AWS","region":"r"}})",
        R"({"source":{"tool":7}})",
        R"({"source":{"tool":"fivetran","key":5}})",
        R"({"source":{"tool":"fivetran"}})",
        R"({"source":{"tool":"airflow","url":null}})",
        R"({"source":["aws","r","p","x"]})",
        R"({"source":["gcp"]})",
        R"({"source":{"tool":"fabric","auth":{"method":9}}})",
        R"({"source":{"tool":"fabric","auth":["azure_cli","t"]}})",
        R"({"other":1})",
    };
    std::vector<json::Value> requests;
    for (const char* c : kCases) requests.push_back(*json::parse(c));
    for (auto _ : state) {
        for (const json::Value& request : requests) {
            auto read = json::read_union_arg<quav::core::schedulers::Source>(request, "source", "scheduler_import");
            benchmark::DoNotOptimize(read);
        }
    }
}
BENCHMARK(BM_GoldenTable)->Unit(benchmark::kMicrosecond);

} // namespace
