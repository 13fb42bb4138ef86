// Reading an import source that holds a 50 MB pasted catalog text, beside nlohmann parsing the
// same request alone, so one run shows what the tagged reader adds. The heap counter is the
// peak growth over the text's own size: the parsed value plus the one copy the record keeps.
#include "support/connector_record_cases.hpp"
#include "base/json/parse.hpp"
#include "core/schedulers/scheduler_source.hpp"
#include "core/sources/source.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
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

// The shared case table of connector arguments, every row read back to back. The table's path
// comes from QUAV_CONNECTOR_CASES, else from the source tree the benchmark was built from.
void BM_GoldenTable(benchmark::State& state) {
    const char* named = std::getenv("QUAV_CONNECTOR_CASES");
    std::ifstream in(named != nullptr
                         ? std::string(named)
                         : std::string(QUAV_BENCH_SOURCE_DIR) + "/tests/fixtures/connector_records/cases.json");
    std::stringstream text;
    text << in.rdbuf();
    struct Row {
        json::Value request;
        std::string record, key, command;
    };
    std::vector<Row> rows;
    const auto table = nlohmann::json::parse(text.str());
    for (const auto& row : table.at("rows"))
        rows.push_back(
            {*json::parse(row.at("request").get<std::string>()), row.at("record"), row.at("key"), row.at("command")});
    if (rows.empty()) state.SkipWithError("no case table");
    for (auto _ : state) {
        for (const Row& row : rows) {
            auto read = quav::testing::connector_cases::read_row(row.request, row.record, row.key, row.command);
            benchmark::DoNotOptimize(read);
        }
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_GoldenTable)->Unit(benchmark::kMicrosecond);

} // namespace
