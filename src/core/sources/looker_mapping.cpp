/*
 * Builds the lineage from warehouse table to explore to dashboard as data_flow relationships.
 * map_looker adds the instance first, since explores and dashboards take its id as parent, then
 * the explores with the tables reached through their connections, then the dashboards. That order
 * is needed: a dashboard is linked only to explores already in the accumulator. The ids gathered
 * in members become the view at the end.
 */
#include "core/sources/looker_mapping.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/view_members.hpp"
#include "core/connectors/address_checks.hpp"
#include "core/model/sources_property_keys.hpp"
#include "core/sources/bi_platforms.hpp"

#include <fmt/format.h>

#include <map>
#include <set>

namespace quav::core::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
using model::Element;
using model::ElementKind;
using vocabulary::RelKind;

// Dimensions and measures differ only in the "measure" detail: a measure of type "sum" has "sum"
// both as data_type and in that detail. Without a description the short label stands in, and SQL,
// if there is any, is kept as "transform".
model::Column explore_column(const Value& field, bool measure) {
    model::Column column;
    column.name = json_text_or_empty(field, "name");
    column.data_type = json_text_or_empty(field, "type");
    column.description = json_text_or_empty(field, "description");
    if (column.description.empty()) column.description = json_text_or_empty(field, "label_short");
    column.nullable = false;
    if (measure) column.details["measure"] = column.data_type;
    const std::string sql = json_text_or_empty(field, "sql");
    if (!sql.empty()) column.details["transform"] = sql;
    return column;
}

// The id joins model and explore name, so "orders" of model "sales" becomes
// "looker:explore:sales/orders" and stays apart from "orders" in another model. Dashboards link to
// explores by this id, so its form must stay in step with what dashboard_explores returns.
Element explore_element(const std::string& model_name, const Value& explore, const std::string& instance) {
    const std::string name = json_text_or_empty(explore, "name");
    std::string label = json_text_or_empty(explore, "label");
    if (label.empty()) label = name;
    Element element =
        model::new_element(fmt::format("looker:explore:{}/{}", model_name, name), ElementKind::dataset, label);
    element.parent = instance;
    element.technology = "Looker explore";
    element.description = json_text_or_empty(explore, "description");
    element.properties[std::string(model::kLookerModel)] = model_name;
    if (const Value& joins = base::json::array_member_or_empty(explore, "joins"); !joins.empty())
        element.properties[std::string(model::kLookerJoins)] = joined_item_labels(joins);
    const Value& fields = member_or_null(explore, "fields");
    for (const Value& field : base::json::array_member_or_empty(fields, "dimensions")) element.columns.push_back(explore_column(field, false));
    for (const Value& field : base::json::array_member_or_empty(fields, "measures")) element.columns.push_back(explore_column(field, true));
    return element;
}

} // namespace

merge::ImportResult map_looker(const LookerReadout& readout, std::string_view url, SiteRead read) {
    const std::string host = connectors::url_host_key(url);
    merge::ImportAccumulator accumulator("Looker");
    std::vector<std::string> members;

    Element instance = model::new_element("looker:" + host, ElementKind::application, fmt::format("Looker ({})", host));
    instance.technology = "Looker";
    instance.icon = "brand:looker";
    const std::string instance_id = merge::add_element(accumulator, std::move(instance));

    // Holds pointers into readout.connections, which outlives the map. When two connections share
    // a name, the later one wins.
    std::map<std::string, const Value*, std::less<>> connections;
    for (const Value& connection : readout.connections)
        connections.insert_or_assign(json_text_or_empty(connection, "name"), &connection);

    for (const auto& [model_name, explore] : readout.explores) {
        const std::string explore_id = merge::add_element(accumulator, explore_element(model_name, explore, instance_id));
        const auto found = connections.find(json_text_or_empty(explore, "connection_name"));
        // An explore whose connection is unknown reads from this null value, so database, schema,
        // dialect and host come out empty without a branch of their own.
        static const Value kNoConnection;
        const Value& connection = found == connections.end() ? kNoConnection : *found->second;
        const std::string connection_database = json_text_or_empty(connection, "database");
        const std::string connection_schema = json_text_or_empty(connection, "schema");
        const auto parts = split_quoted_sql_name(json_text_or_empty(explore, "sql_table_name"));
        // These views borrow from parts and the two connection strings, which live until the end
        // of this pass.
        std::string_view database;
        std::string_view schema;
        std::string_view table;
        // The connection fills in what the name leaves out. With database "dw" and schema
        // "public", "orders" gives dw, public, orders; "sales.orders" gives dw, sales, orders;
        // "lake.sales.orders" takes neither from the connection. With no parts or more than three,
        // all three stay empty.
        if (parts.size() == 1) {
            database = connection_database;
            schema = connection_schema;
            table = parts[0];
        } else if (parts.size() == 2) {
            database = connection_database;
            schema = parts[0];
            table = parts[1];
        } else if (parts.size() == 3) {
            database = parts[0];
            schema = parts[1];
            table = parts[2];
        }
        const std::string dialect = json_text_or_empty(connection, "dialect_name");
        const std::string connection_host = json_text_or_empty(connection, "host");
        const auto table_id = bi_connection_platform(
            accumulator,
            {.platform = dialect, .host = connection_host, .database = database, .schema = schema, .table = table});
        // Without a table id the explore is still added, only with no table feeding it.
        if (table_id) {
            merge::add_relationship_str(accumulator, RelKind::data_flow, *table_id, explore_id, "",
                                        "Looker explore base view");
            members.push_back(*table_id);
        }
        members.push_back(explore_id);
    }

    for (const auto& [dashboard, tiles] : readout.dashboards) {
        Element element =
            model::new_element("looker:dash:" + base::json::json_value_text(member_or_null(dashboard, "id")),
                               ElementKind::report, json_text_or_empty(dashboard, "title"));
        element.parent = instance_id;
        element.technology = "Looker dashboard";
        const Value& folder = member_or_null(member_or_null(dashboard, "folder"), "name");
        if (folder.is_string()) element.properties[std::string(model::kLookerFolder)] = folder.get<std::string>();
        const std::string dashboard_id = merge::add_element(accumulator, std::move(element));
        // A tile may query an explore that was not read; it is passed over so that no relationship
        // starts at a missing element.
        for (const std::string& explore : dashboard_explores(tiles))
            if (merge::find_import_element(accumulator, explore) != nullptr)
                merge::add_relationship_str(accumulator, RelKind::data_flow, explore, dashboard_id, "",
                                            "dashboard tile");
        members.push_back(dashboard_id);
    }

    // with_ancestors must run before the accumulator is moved away in the return. The instance is
    // not put in members itself and can only come in as a parent.
    merge::ImportViewSpec view{.id = "view-looker-lineage",
                               .name = fmt::format("Looker {} \u00b7 lineage", host),
                               .description = "Warehouse tables, Looker explores and the dashboards built on them.",
                               .viewpoint = vocabulary::Viewpoint::data_lineage,
                               .element_ids = merge::with_ancestors(accumulator, std::move(members))};
    return merge::finish_import(std::move(accumulator), "looker", stale_roots(read, instance_id), {std::move(view)});
}

} // namespace quav::core::sources
