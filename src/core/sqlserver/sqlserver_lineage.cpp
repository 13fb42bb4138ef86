/*
 * Derives a database's lineage from its code and its recorded dependencies, then builds the views
 * that show it. Each module's definition is scanned for reads, writes and calls, whose names are
 * resolved and linked to the module. Dependency rows come second and add a link only where the
 * scan left the pair unlinked. Both passes collect the ids they link in one shared set, from which
 * the lineage view is made; the data-model view is drawn from foreign keys, or failing those from
 * tables with columns.
 */
#include "base/unicode_text.hpp"
#include "core/merge/database_selections.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/scan/sql_lineage.hpp"
#include "core/sqlserver/sqlserver_graph.hpp"

#include <algorithm>

namespace quav::core::sqlserver {

namespace {

using vocabulary::RelKind;

constexpr std::size_t kModelViewTables = 150;

void map_module(SqlServerGraph& graph, std::string_view database, const SqlRow& row, std::set<std::string>& lineage_ids) {
    const std::string_view schema = cell(row, 0);
    const std::string_view name = cell(row, 1);
    const std::string_view definition = cell(row, 3);
    const std::string module_id = connectors::sql_object_id(graph.server, database, schema, name);
    const auto scanned = scan::scan_sql(definition);
    if (!scanned.joins.empty()) {
        if (const auto found = graph.elements.find(module_id); found != graph.elements.end())
            found->second.properties[std::string(model::kSqlJoins)] = scan::join_with_semicolon(scanned.joins);
    }
    const auto note = [&](std::string_view mentioned) {
        return definition_line_note(definition, database, schema, name, mentioned);
    };
    for (const std::string& source : scanned.sources) {
        const auto resolved = resolve_sqlserver_reference(graph, source, database, schema);
        // Names that resolve to nothing, such as temporary tables, leave no link and no id in the
        // lineage view.
        if (!resolved) continue;
        add_sqlserver_link(graph, RelKind::data_flow, *resolved, module_id, note(source));
        lineage_ids.insert(module_id);
        lineage_ids.insert(*resolved);
    }
    for (const std::string& target : scanned.targets) {
        const auto resolved = resolve_sqlserver_reference(graph, target, database, schema);
        if (!resolved) continue;
        add_sqlserver_link(graph, RelKind::data_flow, module_id, *resolved, note(target));
        lineage_ids.insert(module_id);
        lineage_ids.insert(*resolved);
    }
    for (const std::string& call : scanned.calls) {
        const auto resolved = resolve_sqlserver_reference(graph, call, database, schema);
        if (!resolved) continue;
        // A callee from a database mapped later is still a placeholder that looks like a table;
        // being called shows it to be a routine. Its own catalogue row, when mapped, replaces the
        // element. Technologies other than the table one are left alone.
        if (const auto found = graph.elements.find(*resolved); found != graph.elements.end()) {
            found->second.kind = model::ElementKind::pipeline;
            if (found->second.technology == "SQL Server table") found->second.technology = "Stored procedure";
        }
        add_sqlserver_link(graph, RelKind::triggers, module_id, *resolved, note(call));
        lineage_ids.insert(module_id);
        lineage_ids.insert(*resolved);
    }
    // This looks at the names scanned, not those resolved: a procedure whose only write is to an
    // unresolved name still counts as writing and stays a pipeline.
    if (cell(row, 2) == "SQL_STORED_PROCEDURE" && scanned.targets.empty() && scanned.calls.empty()) {
        if (const auto found = graph.elements.find(module_id); found != graph.elements.end()) {
            found->second.kind = model::ElementKind::api;
            found->second.technology = "Stored procedure (read-only)";
        }
    }
}

bool linked_either_way(const SqlServerGraph& graph, const std::string& a, const std::string& b) {
    const auto linked = [&](const std::string& source, const std::string& target) {
        // Links sort by source, target and kind, so a search from kind 0 lands on the pair's first
        // link whatever its kind; the two comparisons then reject a neighbour that belongs to
        // another pair.
        const auto at = graph.links.lower_bound({source, target, static_cast<RelKind>(0)});
        return at != graph.links.end() && std::get<0>(at->first) == source && std::get<1>(at->first) == target;
    };
    return linked(a, b) || linked(b, a);
}

void map_dependency(SqlServerGraph& graph, std::string_view database, const SqlRow& row,
                    std::set<std::string>& lineage_ids) {
    // Rows naming neither a server nor a database stay inside this database and are left to the
    // code scan.
    if (cell(row, 3).empty() && cell(row, 4).empty()) return;
    const std::string referencing = connectors::sql_object_id(graph.server, database, cell(row, 0), cell(row, 1));
    if (!graph.elements.contains(referencing)) return;
    std::string name;
    // Joins the non-empty parts in server, database, schema, object order, with this database and
    // dbo as the defaults: with only "crm" and "accounts" given, the name is "crm.dbo.accounts".
    for (const std::string_view part : {cell(row, 3), cell(row, 4).empty() ? database : cell(row, 4),
                                        cell(row, 5).empty() ? std::string_view("dbo") : cell(row, 5), cell(row, 6)}) {
        if (part.empty()) continue;
        if (!name.empty()) name += '.';
        name += part;
    }
    const auto resolved = resolve_sqlserver_reference(graph, name, database, cell(row, 0));
    // Either direction counts: an object the module was seen to write must not come back as one it
    // reads, since nothing taken from the row tells the two apart.
    if (!resolved || linked_either_way(graph, *resolved, referencing)) return;
    std::string note;
    note.append(database).append(".").append(cell(row, 0)).append(".").append(cell(row, 1)).append(" (dependency)");
    add_sqlserver_link(graph, RelKind::data_flow, *resolved, referencing, std::move(note));
    lineage_ids.insert(referencing);
    lineage_ids.insert(*resolved);
}

// For server "db01\inst1" and database "Shop" the slug is "db01-inst1-shop".
std::string view_slug(std::string_view server, std::string_view database) {
    std::string slug(server);
    std::ranges::replace(slug, '.', '-');
    std::ranges::replace(slug, '\\', '-');
    return slug + "-" + base::to_lower(database);
}

void add_views(SqlServerGraph& graph, std::string_view database, const std::set<std::string>& lineage_ids) {
    std::set<std::string> model_ids = merge::database_reference_ends(graph.links, graph.server, database);
    if (model_ids.empty()) {
        // The closing dot keeps "shop." from also matching a database called "shop2".
        const std::string prefix = "sqlobj:" + graph.server + "/" + base::to_lower(database) + ".";
        std::size_t taken = 0;
        for (const model::Element* table : merge::tables_under_prefix(graph.elements, prefix)) {
            if (taken == kModelViewTables) break;
            // Skipped before counting, so tables without columns use up none of the 150 places.
            if (table->columns.empty()) continue;
            model_ids.insert(table->id);
            ++taken;
        }
    }
    const std::string slug = view_slug(graph.server, database);
    const std::string name(database);
    if (!model_ids.empty()) {
        graph.views.push_back({.id = "view-sql-" + slug + "-model",
                               .name = name + " · data model",
                               .description = "Tables in " + name + " with their fields and foreign keys.",
                               .viewpoint = vocabulary::Viewpoint::data_model,
                               .element_ids = sqlserver_view_ids(graph.elements, model_ids)});
    }
    if (!lineage_ids.empty()) {
        graph.views.push_back({.id = "view-sql-" + slug + "-lineage",
                               .name = name + " · procedure lineage",
                               .description = "What the stored procedures and views in " + name +
                                              " read, write and call.",
                               .viewpoint = vocabulary::Viewpoint::data_lineage,
                               .element_ids = sqlserver_view_ids(graph.elements, lineage_ids)});
    }
}

} // namespace

void map_database_lineage(SqlServerGraph& graph, const SqlServerDatabaseRows& database, bool create_views) {
    std::set<std::string> lineage_ids;
    // All modules go before any dependency, because map_dependency checks for the links made here.
    for (const SqlRow& row : database.modules) map_module(graph, database.name, row, lineage_ids);
    for (const SqlRow& row : database.dependencies) map_dependency(graph, database.name, row, lineage_ids);
    if (create_views) add_views(graph, database.name, lineage_ids);
}

} // namespace quav::core::sqlserver
