// The table half of the connectors benchmark: 100,000 tables (20 servers, 10 databases each,
// 5 schemas each, 100 tables a schema), each with a foreign key to its neighbour and two noted
// links, built the way a warehouse reader builds them (ensure_sql_object, the relationship adds,
// finish_import), beside the merge of the finished result into an empty model.
//
// It prints the best of three runs of each step, the ratio of the two, and the reader's peak
// memory a table (the process's peak resident size over what it held before the first run).
// bench/run connectors runs it pinned to two cores.
#include "core/allocation.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/import_builders.hpp"
#include "core/merge/merge_model.hpp"
#include "core/model/model.hpp"

#include <fmt/format.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace merge = quav::core::merge;
namespace model = quav::core::model;

namespace {

constexpr std::size_t kServers = 20;
constexpr std::size_t kDatabases = 10;
constexpr std::size_t kSchemas = 5;
constexpr std::size_t kTables = 100;
constexpr std::size_t kAll = kServers * kDatabases * kSchemas * kTables;

double peak_resident_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Names made before the clock starts, so the run times the reader and not the formatting.
struct Names {
    std::vector<std::string> servers, databases, schemas, tables;
};

Names names() {
    Names n;
    for (std::size_t i = 0; i < kServers; ++i) n.servers.push_back(fmt::format("tcp:Srv{}.corp.example,1433", i));
    for (std::size_t i = 0; i < kDatabases; ++i) n.databases.push_back(fmt::format("Sales{}", i));
    for (std::size_t i = 0; i < kSchemas; ++i) n.schemas.push_back(fmt::format("dbo{}", i));
    for (std::size_t i = 0; i < kTables; ++i) n.tables.push_back(fmt::format("Orders_{}", i));
    return n;
}

merge::ImportResult build(const Names& n) {
    merge::ImportAccumulator accumulator("SQL Server");
    for (const auto& server : n.servers) {
        for (const auto& database : n.databases) {
            for (const auto& schema : n.schemas) {
                std::string previous;
                for (const auto& table : n.tables) {
                    const auto id = merge::ensure_sql_object(accumulator, server, model::ElementKind::server, database,
                                                             schema, table, "SQL Server table");
                    if (!previous.empty()) {
                        merge::add_foreign_key(accumulator, *id, previous, "parent_id", "id");
                        merge::add_relationship_str(accumulator, model::RelKind::data_flow, previous, *id, "",
                                                    "INSERT INTO ... SELECT FROM");
                        merge::add_relationship_str(accumulator, model::RelKind::reads, *id, previous, "",
                                                    "view definition");
                    }
                    previous = *id;
                }
            }
        }
    }
    return merge::finish_import(std::move(accumulator), "sqlserver", {}, {});
}

} // namespace

int main() {
    quav::core::tune_allocation();
    const Names n = names();
    const double before_kb = peak_resident_kb();
    double best_build = 1e300;
    double best_merge = 1e300;
    double peak_kb = 0;
    std::size_t elements = 0;
    for (int run = 0; run < 3; ++run) {
        auto start = std::chrono::steady_clock::now();
        merge::ImportResult result = build(n);
        best_build = std::min(best_build, ms_since(start));
        if (run == 0) peak_kb = peak_resident_kb() - before_kb;
        elements = result.elements.size();

        model::Model target = model::empty_model();
        merge::MergeSteps steps;
        steps.layout = [](model::Model&, std::string_view) -> model::CoreResult<void> { return {}; };
        start = std::chrono::steady_clock::now();
        const auto summary = merge::merge_model(target, std::move(result), steps);
        best_merge = std::min(best_merge, ms_since(start));
        if (!summary) {
            fmt::print(stderr, "the merge failed\n");
            return 1;
        }
    }
    const double per_table = peak_kb * 1024.0 / static_cast<double>(kAll);
    fmt::print("tables: {} ({} elements with their containers)\n", kAll, elements);
    fmt::print("reader (ensure_sql_object, adds, finish_import): {:.0f} ms (goal <= 1500)\n", best_build);
    fmt::print("merge of the result: {:.0f} ms; reader / merge = {:.2f} (goal <= 0.5)\n", best_merge,
               best_build / best_merge);
    fmt::print("reader's peak memory: {:.2f} KB a table (goal <= 2.5)\n", per_table / 1024.0);
    return 0;
}
