#include "core/sqlserver/sqlserver_mapping.hpp"

#include "base/unicode_text.hpp"
#include "core/connectors/column_keys.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/model/usage_properties.hpp"
#include "core/sqlserver/sqlserver_graph.hpp"

#include <algorithm>
#include <functional>

namespace quav::core::sqlserver {

namespace {

using model::ElementKind;
using vocabulary::RelKind;

struct ObjectKind {
    ElementKind kind;
    std::string_view technology;
};

ObjectKind object_kind(std::string_view type) {
    if (type == "USER_TABLE") return {ElementKind::table, "SQL Server table"};
    if (type == "VIEW") return {ElementKind::table, "View"};
    if (type == "SQL_STORED_PROCEDURE") return {ElementKind::pipeline, "Stored procedure"};
    return {ElementKind::table, "Table-valued function"};
}

void map_object(SqlServerGraph& graph, std::string_view database, const SqlRow& row) {
    add_element(graph, connectors::sql_schema_element(graph.server, database, cell(row, 0)));
    const auto [kind, technology] = object_kind(cell(row, 2));
    auto element = connectors::sql_object_element(graph.server, database, cell(row, 0), cell(row, 1), kind, technology);
    element.description = std::string(cell(row, 3));
    element.properties[std::string(model::kSqlType)] = std::string(cell(row, 2));
    std::string id = element.id;
    graph.elements.insert_or_assign(std::move(id), std::move(element));
}

void map_usage(SqlServerGraph& graph, std::string_view database, const SqlRow& row,
               std::optional<std::uint32_t> uptime_days) {
    const auto found =
        graph.elements.find(connectors::sql_object_id(graph.server, database, cell(row, 0), cell(row, 1)));
    if (found == graph.elements.end()) return;
    auto& properties = found->second.properties;
    model::usage_properties_from_counts(properties,
                                        {.reads = std::string(cell(row, 2)),
                                         .readers = {},
                                         .last_read = std::string(cell(row, 3)),
                                         .last_write = std::string(cell(row, 4))},
                                        uptime_days);
    if (uptime_days && cell(row, 3).empty() && cell(row, 4).empty()) {
        properties[std::string(model::kUsageReads)] = "0";
        model::write_usage_properties(properties, *uptime_days);
    }
}

std::string data_type(const SqlRow& row) {
    const std::string_view type = cell(row, 4);
    const std::int64_t length = integer_text(cell(row, 5));
    std::string text;
    if (type == "char" || type == "varchar" || type == "binary" || type == "varbinary") {
        text = std::string(type) + "(" + (length < 0 ? std::string("MAX") : std::to_string(length)) + ")";
    } else if (type == "nchar" || type == "nvarchar") {
        text = std::string(type) + "(" + (length < 0 ? std::string("MAX") : std::to_string(length / 2)) + ")";
    } else if (type == "decimal" || type == "numeric") {
        text = std::string(type) + "(" + std::string(cell(row, 6)) + "," + std::string(cell(row, 7)) + ")";
    } else if (type == "time" || type == "datetime2" || type == "datetimeoffset") {
        text = cell(row, 7) == "7" ? std::string(type) : std::string(type) + "(" + std::string(cell(row, 7)) + ")";
    } else {
        text = std::string(type);
    }
    return base::to_upper(text);
}

// Each table's rows are gathered by position first and its columns made only then, straight into
// the element: a database's columns are the largest thing a scan keeps, and a second copy of
// them on the way would double the mapping's peak. The rows are gathered under the element they
// belong to rather than under its id, so the index holds no text: keyed by id it held every
// table's id text again at the mapping's highest point, where this costs 24 bytes a row.
void map_columns(SqlServerGraph& graph, std::string_view database, const SqlRows& rows) {
    struct Placed {
        model::Element* owner;
        std::int64_t position; // the column id
        std::size_t row;
    };
    std::vector<Placed> placed;
    placed.reserve(rows.size());
    for (std::size_t at = 0; at < rows.size(); ++at) {
        const SqlRow row = rows[at];
        const auto found =
            graph.elements.find(connectors::sql_object_id(graph.server, database, cell(row, 0), cell(row, 1)));
        if (found != graph.elements.end()) placed.push_back({&found->second, integer_text(cell(row, 3)), at});
    }
    // Row order breaks ties, as a stable sort by position within each table would.
    std::ranges::sort(placed, [](const Placed& a, const Placed& b) {
        if (a.owner != b.owner) return std::less<>()(a.owner, b.owner);
        if (a.position != b.position) return a.position < b.position;
        return a.row < b.row;
    });
    for (auto group = placed.begin(); group != placed.end();) {
        const auto end = std::find_if(group, placed.end(), [&](const Placed& next) { return next.owner != group->owner; });
        auto& columns = group->owner->columns;
        columns.clear();
        columns.reserve(static_cast<std::size_t>(end - group));
        for (; group != end; ++group) {
            const SqlRow row = rows[group->row];
            columns.push_back({.name = std::string(cell(row, 2)),
                               .data_type = data_type(row),
                               .nullable = row.size() >= 9 && cell(row, 8) == "YES"});
        }
    }
}

void map_keys(SqlServerGraph& graph, std::string_view database, const SqlServerDatabaseRows& rows) {
    for (const SqlRow& row : rows.primary_keys)
        connectors::mark_column_key(graph.elements,
                                    connectors::sql_object_id(graph.server, database, cell(row, 0), cell(row, 1)),
                                    cell(row, 2), model::ColumnKey::primary);
    for (const SqlRow& row : rows.foreign_keys) {
        const std::string child = connectors::sql_object_id(graph.server, database, cell(row, 0), cell(row, 1));
        const std::string parent = connectors::sql_object_id(graph.server, database, cell(row, 3), cell(row, 4));
        connectors::mark_column_key(graph.elements, child, cell(row, 2), model::ColumnKey::foreign);
        add_sqlserver_link(graph, RelKind::references, child, parent,
                           std::string(cell(row, 2)) + ">" + std::string(cell(row, 5)));
    }
}

using DatabaseRows = SqlRows SqlServerDatabaseRows::*;
using CatalogRows = SqlRows SqlServerCatalog::*;

// The mapping of a catalogue its caller keeps: every block of rows stays.
struct KeepRows {
    void operator()(std::size_t /*database*/, DatabaseRows /*rows*/) const {}
    void operator()(CatalogRows /*rows*/) const {}
};

// The mapping of a catalogue handed over: each block of rows is let go of as soon as its stage
// has read it, so a large server's rows and the model made of them are not held whole at once.
struct ReleaseRows {
    SqlServerCatalog& catalog;

    // Moved out and dropped: assigning an empty value would keep the text's capacity.
    static void release(SqlRows& rows) { [[maybe_unused]] const SqlRows dropped = std::move(rows); }
    void operator()(std::size_t database, DatabaseRows rows) const { release(catalog.databases[database].*rows); }
    void operator()(CatalogRows rows) const { release(catalog.*rows); }
};

template <class Done>
void map_database(SqlServerGraph& graph, const SqlServerCatalog& catalog, std::size_t index, bool create_views,
                  const Done& done) {
    const SqlServerDatabaseRows& rows = catalog.databases[index];
    const std::string_view database = rows.name;
    add_element(graph, connectors::sql_database_element(graph.server, database, "SQL Server database"));
    for (const SqlRow& row : rows.objects)
        graph.known_objects.emplace(base::to_lower(database), base::to_lower(cell(row, 0)), base::to_lower(cell(row, 1)));
    for (const SqlRow& row : rows.objects) map_object(graph, database, row);
    done(index, &SqlServerDatabaseRows::objects);
    for (const SqlRow& row : rows.usage) map_usage(graph, database, row, catalog.uptime_days);
    done(index, &SqlServerDatabaseRows::usage);
    map_columns(graph, database, rows.columns);
    done(index, &SqlServerDatabaseRows::columns);
    map_keys(graph, database, rows);
    done(index, &SqlServerDatabaseRows::primary_keys);
    done(index, &SqlServerDatabaseRows::foreign_keys);
    map_database_lineage(graph, rows, create_views);
    done(index, &SqlServerDatabaseRows::modules);
    done(index, &SqlServerDatabaseRows::dependencies);
}

template <class Done>
merge::ImportResult map_in_stages(const SqlServerCatalog& catalog, const ScanOptions& options, const Done& done) {
    SqlServerGraph graph;
    graph.server = catalog.server;
    connectors::linked_server_map(catalog.linked_servers, graph.linked_hosts);
    done(&SqlServerCatalog::linked_servers);
    for (const auto& database : catalog.databases) graph.scanned_databases.push_back(database.name);
    add_element(graph, connectors::host_element(graph.server, ElementKind::server, "SQL Server"));
    for (std::size_t index = 0; index < catalog.databases.size(); ++index)
        map_database(graph, catalog, index, options.create_views, done);
    map_agent_jobs(graph, catalog);
    // Only reference resolution reads the catalogue's names (a third of a megabyte for 2,600
    // objects); they go before the elements move into the result, when their shells are held twice.
    graph.known_objects.clear();
    graph.linked_hosts.clear();
    done(&SqlServerCatalog::job_steps);
    done(&SqlServerCatalog::job_schedules);

    merge::ImportResult result;
    result.source = "sqlserver";
    for (const auto& database : catalog.databases)
        if (database.objects_read) result.scope_ids.push_back(connectors::sql_database_id(graph.server, database.name));
    // Each element leaves the map as it joins the list, so the two are never held whole at once.
    result.elements.reserve(graph.elements.size());
    while (!graph.elements.empty())
        result.elements.push_back(std::move(graph.elements.extract(graph.elements.begin()).mapped()));
    result.relationships = merge::sql_relationship_records(std::move(graph.links));
    result.views = std::move(graph.views);
    return result;
}

} // namespace

merge::ImportResult map_sqlserver_catalog(const SqlServerCatalog& catalog, const ScanOptions& options) {
    return map_in_stages(catalog, options, KeepRows{});
}

merge::ImportResult map_sqlserver_catalog(SqlServerCatalog&& catalog, const ScanOptions& options) {
    return map_in_stages(catalog, options, ReleaseRows{catalog});
}

} // namespace quav::core::sqlserver
