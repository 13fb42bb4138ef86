// The stress shape of the fake Databricks workspace, for the benchmark's whole-workspace sync and
// the tests that need its every kind of record at a small size: catalogs x schemas x tables x
// columns, every table with a key on its first column, a table tag and a column tag, a table id
// and column mapping ids; one table in five feeds the next through one of the schema's jobs;
// every table has a freshness and a usage figure, every job its runs and cost.
#pragma once

#include "databricks_workspace.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>

namespace quav::testing {

struct StressSize {
    int catalogs = 50, schemas = 20, tables = 100, columns = 30;
};

inline std::string stress_catalog_name(int c) { return fmt::format("cat{:02}", c); }

inline void seed_stress_workspace(FakeWorkspace& workspace, const StressSize& size) {
    static const char* kTypes[] = {"bigint", "string", "decimal(10,2)", "timestamp", "date", "boolean"};
    workspace.rows_per_chunk = 2000;
    workspace.tables.reserve(static_cast<std::size_t>(size.catalogs) * size.schemas * size.tables);
    for (int c = 0; c < size.catalogs; ++c) {
        const std::string catalog = stress_catalog_name(c);
        workspace.catalogs.push_back({{"name", catalog}, {"full_name", catalog}});
        for (int s = 0; s < size.schemas; ++s) {
            const std::string schema = fmt::format("sch{:02}", s);
            const std::string job = std::to_string(c * size.schemas + s + 1);
            workspace.name_rows.push_back({"JOB", job, fmt::format("Load {}.{}", catalog, schema)});
            workspace.metric_rows.push_back({"job", job, "health.runs", "30"});
            workspace.metric_rows.push_back({"job", job, "cost.dbus", "12.5"});
            for (int t = 0; t < size.tables; ++t) {
                FakeTable table{catalog, schema, fmt::format("tbl{:03}", t), {}, "2024-05-01 10:00:00", "MANAGED",
                                fmt::format("{}-{}-{}", c, s, t)};
                table.columns.reserve(static_cast<std::size_t>(size.columns));
                for (int k = 0; k < size.columns; ++k)
                    table.columns.push_back(FakeColumn{fmt::format("col{:02}", k), kTypes[k % 6], k + 1});
                const std::string full = fmt::format("{}.{}.{}", catalog, schema, table.name);
                workspace.key_rows.push_back({catalog, schema, table.name, "col00", "PRIMARY KEY", std::nullopt,
                                              std::nullopt, std::nullopt, std::nullopt});
                workspace.tag_rows.push_back({catalog, schema, table.name, std::nullopt, "tag.domain", "sales"});
                workspace.tag_rows.push_back({catalog, schema, table.name, "col01", "tag.pii", "true"});
                workspace.metric_rows.push_back({"table", full, "health.updated", "2024-05-01 10:00:00"});
                workspace.metric_rows.push_back({"table", full, "usage.reads", "42"});
                if (t % 5 == 0 && t + 1 < size.tables)
                    workspace.lineage_rows.push_back({full, "TABLE", std::nullopt,
                                                      fmt::format("{}.{}.tbl{:03}", catalog, schema, t + 1), "TABLE",
                                                      std::nullopt, "JOB", job, "3", "2024-05-03 10:00:00"});
                workspace.tables.push_back(std::move(table));
            }
        }
    }
}

} // namespace quav::testing
