// The working set of one SQL Server mapping run and the stages that fill it: catalogue objects,
// columns, keys and usage per database, lineage from module code and cross-database
// dependencies, reference resolution with placeholders, SQL Agent jobs, and the two views of
// each database. Every id comes from the shared element builders, so a table met in a key
// row, a procedure body and a job step lands on one element.
#pragma once

#include "core/merge/database_selections.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/element.hpp"
#include "core/sqlserver/sqlserver_catalog.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quav::core::sqlserver {

struct SqlServerGraph {
    std::string server; // the catalogue's normalised server key
    std::map<std::string, std::string, std::less<>> linked_hosts; // linked-server name (lower) to its host
    std::set<std::tuple<std::string, std::string, std::string>> known_objects; // (database, schema, name) lower
    std::vector<std::string> scanned_databases;                               // the catalogue's names
    std::map<std::string, model::Element, std::less<>> elements;
    merge::RelationshipNotes links;
    std::vector<merge::ImportViewSpec> views;
};

// Cell n as text; empty for a short row or an absent cell.
[[nodiscard]] std::string_view cell(const SqlRow& row, std::size_t n);
// A sign and decimal digits that fit 64 bits; anything else, the empty text included, is 0.
[[nodiscard]] std::int64_t integer_text(std::string_view text);
// The same after trimming white space.
[[nodiscard]] std::int64_t cell_as_integer(const SqlRow& row, std::size_t n);

// The element goes in only when its id is free.
void add_element(SqlServerGraph& graph, model::Element element);
// No self-links; a note already held changes nothing.
void add_sqlserver_link(SqlServerGraph& graph, vocabulary::RelKind kind, std::string_view source,
                        std::string_view target, std::string note);

// The id a dotted name designates (bare, schema.name, database.schema.name or
// linked-server.database.schema.name), making the host, database, schema and a placeholder table
// when the catalogue listed nothing under it; none for five parts or more, a temporary table or
// a table variable.
std::optional<std::string> resolve_sqlserver_reference(SqlServerGraph& graph, std::string_view name,
                                                       std::string_view database, std::string_view default_schema);

// "{database}.{schema}.{module}:{line}", the line of the first mention of the name's last part.
[[nodiscard]] std::string definition_line_note(std::string_view definition, std::string_view database,
                                               std::string_view schema, std::string_view module,
                                               std::string_view name);

// The ids with every ancestor they reach through their elements, ascending.
[[nodiscard]] std::vector<std::string> sqlserver_view_ids(const std::map<std::string, model::Element, std::less<>>& elements,
                                                          const std::set<std::string>& ids);

// Module lineage and dependencies of one database, then (when asked) its two views.
void map_database_lineage(SqlServerGraph& graph, const SqlServerDatabaseRows& database, bool create_views);

// Jobs from their steps, then their schedules; after every database is mapped.
void map_agent_jobs(SqlServerGraph& graph, const SqlServerCatalog& catalog);

} // namespace quav::core::sqlserver
