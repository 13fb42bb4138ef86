// What an Alation catalog records about tables: each table on the database chain the warehouse
// readers build (or the Unity Catalog chain for Databricks sources), with its columns, title,
// description and stewards, and the table-to-table lineage Alation keeps.
#pragma once

#include "base/json/value.hpp"
#include "core/merge/import_result.hpp"
#include "core/sources/alation_records.hpp"

#include <memory>

#include <string>
#include <string_view>
#include <vector>

namespace quav::core::sources {

struct AlationLineageEdge {
    std::string from; // table keys as Alation writes them
    std::string to;

    friend bool operator==(const AlationLineageEdge&, const AlationLineageEdge&) = default;
};

// The keys of the table nodes of one lineage path, in order ("otype" exactly "table").
[[nodiscard]] std::vector<std::string> alation_table_keys(const base::json::Value& path);

// Every consecutive pair of table nodes of every path of one lineage answer: a path through
// three tables gives two edges, not one.
void alation_lineage_edges(const base::json::Value& answer, std::vector<AlationLineageEdge>& edges);

struct AlationReadout {
    std::vector<base::json::Value> data_sources;
    std::vector<base::json::Value> tables;
    std::vector<base::json::Value> columns;
    std::vector<AlationLineageEdge> edges;
};

// The mapping in its three steps, so that a reader can hand over each page of columns as it
// arrives instead of holding them all: the tables (on their data sources) first, then the
// columns in the order read, then the lineage. Never fails.
class AlationMapping {
public:
    explicit AlationMapping(std::string_view base_url);
    ~AlationMapping();
    AlationMapping(AlationMapping&&) noexcept;
    AlationMapping& operator=(AlationMapping&&) noexcept;

    void add_tables(const std::vector<AlationDataSource>& data_sources, const std::vector<AlationTable>& tables);
    void add_columns(const std::vector<AlationColumn>& columns);
    [[nodiscard]] merge::ImportResult finish(const std::vector<AlationLineageEdge>& edges) &&;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The three steps over a readout held whole.
[[nodiscard]] merge::ImportResult map_alation(const AlationReadout& readout, std::string_view base_url);

} // namespace quav::core::sources
