// Schema import at size: a generated script of 10,000 CREATE TABLE statements of 20 columns
// each with one ALTER TABLE ... ADD FOREIGN KEY per table, read alone and then read, built and
// merged into an empty model; a generated DBML document of 700 tables read; format detection
// over 50 MB of text that no test matches. The SQL and DBML texts are also written where
// QUAV_SCHEMA_BENCH_DIR points, for bench/run schema to time node-sql-parser and @dbml/core on
// them in the same run.
#include "core/merge/merge_model.hpp"
#include "core/model/model.hpp"
#include "core/schema/dbml_reader.hpp"
#include "core/schema/schema_import.hpp"
#include "core/schema/sql_reader.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace schema = quav::core::schema;

namespace {

void save(const char* name, const std::string& text) {
    const char* folder = std::getenv("QUAV_SCHEMA_BENCH_DIR");
    if (folder == nullptr) return;
    std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << text;
}

const std::string& sql_text() {
    static const std::string text = [] {
        std::string out;
        for (int t = 0; t < 10'000; ++t) {
            out += fmt::format("CREATE TABLE sales.table_{} (\n  id BIGINT NOT NULL PRIMARY KEY,\n", t);
            for (int c = 1; c < 19; ++c) {
                out += fmt::format("  column_{} {} {},\n", c, c % 3 == 0 ? "DECIMAL(12, 2)" : c % 3 == 1 ? "VARCHAR(200)" : "INTEGER",
                                   c % 2 == 0 ? "NOT NULL" : "DEFAULT NULL");
            }
            out += "  parent_id BIGINT\n);\n";
        }
        for (int t = 1; t < 10'000; ++t) {
            out += fmt::format("ALTER TABLE sales.table_{} ADD CONSTRAINT fk_{} FOREIGN KEY (parent_id) REFERENCES "
                               "sales.table_{} (id);\n",
                               t, t, t - 1);
        }
        save("schema.sql", out);
        return out;
    }();
    return text;
}

const std::string& dbml_text() {
    static const std::string text = [] {
        std::string out;
        for (int t = 0; t < 700; ++t) {
            out += fmt::format("Table sales.table_{} {{\n  id bigint [pk]\n", t);
            for (int c = 1; c < 19; ++c) out += fmt::format("  column_{} varchar(200) [not null, note: 'column {}']\n", c, c);
            out += t > 0 ? fmt::format("  parent_id bigint [ref: > sales.table_{}.id]\n", t - 1) : "  parent_id bigint\n";
            out += "  Note: 'generated'\n}\n";
        }
        save("schema.dbml", out);
        return out;
    }();
    return text;
}

void BM_SchemaSqlRead(benchmark::State& state) {
    const std::string& text = sql_text();
    std::size_t tables = 0;
    for (auto _ : state) {
        auto import = schema::read_sql_ddl(text);
        tables = import.tables.size();
        benchmark::DoNotOptimize(import);
    }
    state.counters["tables"] = static_cast<double>(tables);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(text.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SchemaSqlIntoEmptyModel(benchmark::State& state) {
    const std::string& text = sql_text();
    for (auto _ : state) {
        auto import = schema::import_schema_text(text, schema::Format::automatic, "Generated");
        if (!import) {
            state.SkipWithError("import failed");
            return;
        }
        quav::core::model::Model model = quav::core::model::empty_model();
        auto summary = quav::core::merge::merge_model(model, std::move(*import), {});
        if (!summary) state.SkipWithError("merge failed");
        else state.counters["added"] = static_cast<double>(summary->elements_added + summary->relationships_added);
        benchmark::DoNotOptimize(model);
    }
}

void BM_SchemaDbmlRead(benchmark::State& state) {
    const std::string& text = dbml_text();
    std::size_t refs = 0;
    for (auto _ : state) {
        auto import = schema::read_dbml(text);
        refs = import.refs.size();
        benchmark::DoNotOptimize(import);
    }
    state.counters["refs"] = static_cast<double>(refs);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(text.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SchemaDetectNothing(benchmark::State& state) {
    // Prose of 50 MB: no header, no bracket, no comma on its first line.
    std::string text;
    const std::string line = "the quick brown fox creates tables of graphs and classes at a flowchart pace\n";
    while (text.size() < 50'000'000) text += line;
    for (auto _ : state) benchmark::DoNotOptimize(schema::detect_schema_format(text));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

} // namespace

BENCHMARK(BM_SchemaSqlRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchemaSqlIntoEmptyModel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SchemaDbmlRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchemaDetectNothing)->Unit(benchmark::kMillisecond)->Iterations(3);
