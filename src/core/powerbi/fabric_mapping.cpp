/*
 * Turns the JSON records read from Fabric workspaces into elements and one view. For each record
 * the workspace is added first, because its id becomes the parent of the items; the items follow,
 * and the lakehouse and warehouse details are then written onto item elements found again by id.
 * The accumulator is the shared state of all these steps, and an element it does not hold yet
 * cannot be completed, so their order matters. Ids for the view are gathered on the way and
 * filtered at the end.
 */
#include "core/powerbi/fabric_mapping.hpp"

#include "base/json/json_texts.hpp"
#include "base/unicode_text.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/import_builders.hpp"
#include "core/merge/view_members.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/model/powerbi_property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace quav::core::powerbi {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
using model::ElementKind;

// One row of the item table. `prefix` goes before the lower-cased item id, so it decides which
// other elements the item can coincide with.
struct ItemType {
    std::string_view type;
    ElementKind kind;
    std::string_view technology;
    std::string_view prefix;
};

// Types are matched exactly, letter case included: "lakehouse" finds no row here and becomes a
// plain "Fabric item". The Lakehouse and Warehouse rows must keep the prefix that
// `item_element_id` writes; with another one the later look-ups would miss these elements and
// their endpoint details would be dropped silently.
constexpr auto kItemTypes = std::to_array<ItemType>({
    {"Lakehouse", ElementKind::data_lake, "Fabric lakehouse", "fabric:item:"},
    {"Warehouse", ElementKind::data_warehouse, "Fabric warehouse", "fabric:item:"},
    {"DataPipeline", ElementKind::pipeline, "Fabric pipeline", "fabric:item:"},
    {"Notebook", ElementKind::pipeline, "Fabric notebook", "fabric:item:"},
    {"SparkJobDefinition", ElementKind::pipeline, "Fabric Spark job", "fabric:item:"},
    {"Dataflow", ElementKind::pipeline, "Fabric dataflow", "fabric:item:"},
    {"CopyJob", ElementKind::pipeline, "Fabric copy job", "fabric:item:"},
    {"Eventstream", ElementKind::event_stream, "Fabric eventstream", "fabric:item:"},
    {"Eventhouse", ElementKind::database, "Fabric eventhouse", "fabric:item:"},
    {"KQLDatabase", ElementKind::database, "Fabric eventhouse", "fabric:item:"},
    {"MirroredDatabase", ElementKind::database, "Fabric mirrored database", "fabric:item:"},
    {"MirroredWarehouse", ElementKind::database, "Fabric mirrored database", "fabric:item:"},
    {"MirroredAzureDatabricksCatalog", ElementKind::database, "Fabric mirrored database", "fabric:item:"},
    {"SQLDatabase", ElementKind::database, "Fabric SQL database", "fabric:item:"},
    {"MLModel", ElementKind::ml_model, "Fabric ML model", "fabric:item:"},
    {"Reflex", ElementKind::service, "Fabric Activator", "fabric:item:"},
    {"Activator", ElementKind::service, "Fabric Activator", "fabric:item:"},
    {"SemanticModel", ElementKind::dataset, "Power BI semantic model", "pbi:ds:"},
    {"Report", ElementKind::report, "Power BI report", "pbi:rpt:"},
    {"PaginatedReport", ElementKind::report, "Power BI report", "pbi:rpt:"},
    {"Dashboard", ElementKind::report, "Power BI dashboard", "fabric:item:"},
});
// Stands in for a type without a row, so an unknown item still enters the model as a component.
constexpr ItemType kOtherItem{"", ElementKind::component, "Fabric item", "fabric:item:"};

// Has to give the same id as the item loop does for a "fabric:item:" row: "LH" becomes
// "fabric:item:lh" in both.
std::string item_element_id(std::string_view id) { return fmt::format("fabric:item:{}", base::to_lower(id)); }

// Follows the keys one level at a time. The result is a reference and not a copy, so `value` has
// to outlive it.
const Value& at(const Value& value, std::initializer_list<std::string_view> keys) {
    const Value* current = &value;
    for (const std::string_view key : keys) current = &member_or_null(*current, key);
    return *current;
}

// Missing, null and non-string values all come back as the empty text. A caller that must tell an
// empty string from a missing one uses `at` instead.
std::string text_at(const Value& value, std::initializer_list<std::string_view> keys) {
    const Value& found = at(value, keys);
    return found.is_string() ? found.get<std::string>() : std::string();
}

// The pointer leads into the accumulator's own element, so writing through it changes the import.
// Callers here finish with it before they add another element.
model::Element* present(merge::ImportAccumulator& accumulator, const std::string& id) {
    const auto found = accumulator.elements.find(id);
    return found == accumulator.elements.end() ? nullptr : &found->second;
}

// An empty value leaves whatever the element already has under `key`; a non-empty one replaces it.
void write_if_not_empty(model::Element& element, std::string_view key, std::string value) {
    if (!value.empty()) element.properties.insert_or_assign(std::string(key), std::move(value));
}

} // namespace

std::string sql_endpoint_host(std::string_view connection_string) {
    std::string_view text = base::trim_white_space(connection_string);
    while (text.starts_with("tcp:")) text.remove_prefix(4);
    // Cuts at whichever mark comes first: "ep.x,1433;Encrypt=True" gives "ep.x". Without a mark
    // the whole text stays.
    text = text.substr(0, text.find_first_of(";,"));
    return base::to_lower(text);
}

// Counts the table entries as they were read, so two entries that land on one element id count
// twice.
std::size_t fabric_lakehouse_table_count(const std::vector<FabricWorkspaceRecord>& records) {
    std::size_t count = 0;
    for (const FabricWorkspaceRecord& record : records)
        for (const FabricLakehouseRecord& lakehouse : record.lakehouses) count += lakehouse.tables.size();
    return count;
}

merge::ImportResult map_fabric_workspaces(const std::vector<FabricWorkspaceRecord>& records) {
    merge::ImportAccumulator accumulator("Microsoft Fabric");
    std::vector<std::string> view_ids;
    for (const FabricWorkspaceRecord& record : records) {
        const std::string workspace_key = json_text_or_empty(record.workspace, "id");
        model::Element workspace =
            model::new_element(fmt::format("pbi:ws:{}", base::to_lower(workspace_key)), ElementKind::group,
                               json_text_or_empty(record.workspace, "displayName"));
        workspace.description = json_text_or_empty(record.workspace, "description");
        workspace.technology = "Fabric workspace";
        workspace.icon = "brand:powerbi";
        // The link keeps the id in the spelling the service gave, while the element id above is
        // lower-cased.
        workspace.properties.insert_or_assign(std::string(model::kFabricUrl),
                                              fmt::format("{}/groups/{}", kFabricPortal, workspace_key));
        write_if_not_empty(workspace, "fabric.capacity", json_text_or_empty(record.workspace, "capacityId"));
        const std::string workspace_id = merge::add_element(accumulator, std::move(workspace));

        for (const Value& item : record.items) {
            const std::string id = json_text_or_empty(item, "id");
            const std::string type = json_text_or_empty(item, "type");
            // A lakehouse's endpoint is represented by the host element handled below, so it gets
            // no item element of its own.
            if (type == "SQLEndpoint") continue;
            const auto known = std::ranges::find(kItemTypes, type, &ItemType::type);
            const ItemType& row = known == kItemTypes.end() || type.empty() ? kOtherItem : *known;
            model::Element element = model::new_element(fmt::format("{}{}", row.prefix, base::to_lower(id)), row.kind,
                                                        json_text_or_empty(item, "displayName"));
            element.description = json_text_or_empty(item, "description");
            element.technology = std::string(row.technology);
            element.parent = workspace_id;
            // The id is stored twice: as the service spells it, and lower-cased like the element
            // ids.
            element.properties.insert_or_assign(std::string(model::kFabricItem), id);
            element.properties.insert_or_assign(std::string(model::kIdentityFabricItem), base::to_lower(id));
            view_ids.push_back(merge::add_element(accumulator, std::move(element)));
        }

        // Runs after the item loop because a lakehouse's details are added to the element made
        // there; a lakehouse not listed among the items gets no element here.
        for (const FabricLakehouseRecord& lakehouse : record.lakehouses) {
            const std::string lakehouse_id = item_element_id(lakehouse.id);
            const std::string host = sql_endpoint_host(
                text_at(lakehouse.detail, {"properties", "sqlEndpointProperties", "connectionString"}));
            const std::string name = json_text_or_empty(lakehouse.detail, "displayName");
            if (model::Element* element = present(accumulator, lakehouse_id)) {
                write_if_not_empty(*element, model::kSqlEndpoint, host);
                // Tested for being a string and not for being non-empty, so an empty path is still
                // recorded.
                const Value& tables_path = at(lakehouse.detail, {"properties", "oneLakeTablesPath"});
                if (tables_path.is_string())
                    element->properties.insert_or_assign(std::string(model::kOnelakeTables),
                                                         tables_path.get<std::string>());
            }
            for (const Value& table : lakehouse.tables) {
                const std::string full = json_text_or_empty(table, "name");
                // The first dot parts schema from object: "a.b.c" gives "a" and "b.c", and
                // "orders" gives "dbo" and "orders".
                const auto dot = full.find('.');
                const std::string schema = dot == std::string::npos ? "dbo" : full.substr(0, dot);
                const std::string object = dot == std::string::npos ? full : full.substr(dot + 1);
                std::string table_id;
                // Without a host there is no database to put the table in, so it hangs under the
                // lakehouse item. The id holds the full name, which keeps "sales.orders" and
                // "hr.orders" apart although both elements are named "orders".
                if (host.empty()) {
                    model::Element element = model::new_element(
                        fmt::format("{}/{}", lakehouse_id, base::to_lower(full)), ElementKind::table, object);
                    element.technology = "Delta table";
                    element.parent = lakehouse_id;
                    table_id = merge::add_element(accumulator, std::move(element));
                } else {
                    // With host "ep.fabric" and lakehouse "Lake", the table "orders" becomes
                    // "sqlobj:ep.fabric/lake.dbo.orders".
                    table_id = merge::ensure_sql_object(accumulator, host, ElementKind::data_lake, name, schema, object,
                                                        "Fabric lakehouse table")
                                   .value_or("");
                }
                // Both branches leave just an id, so the element is looked up again to take the
                // properties they share.
                if (model::Element* element = present(accumulator, table_id)) {
                    write_if_not_empty(*element, "format", json_text_or_empty(table, "format"));
                    write_if_not_empty(*element, "path", json_text_or_empty(table, "location"));
                    write_if_not_empty(*element, "fabric.table_type", json_text_or_empty(table, "type"));
                }
                view_ids.push_back(table_id);
            }
            if (host.empty()) continue;
            // The host element comes into being with the first table placed on the endpoint, so
            // this has to follow the table loop, and a lakehouse without tables may find none. The
            // new name and parent tie the endpoint to its lakehouse and workspace.
            if (model::Element* endpoint = present(accumulator, connectors::host_element_id(host))) {
                endpoint->name = fmt::format("{} (SQL endpoint)", name);
                endpoint->parent = workspace_id;
            }
        }

        // A warehouse carries the host on its own element, under both keys, where a lakehouse
        // takes just `kSqlEndpoint` and leaves the host to a separate element. Nothing is created
        // here: without a host or an item the record is passed over.
        for (const FabricWarehouseRecord& warehouse : record.warehouses) {
            const std::string host = sql_endpoint_host(text_at(warehouse.detail, {"properties", "connectionString"}));
            model::Element* element = present(accumulator, item_element_id(warehouse.id));
            if (host.empty() || element == nullptr) continue;
            element->properties.insert_or_assign(std::string(model::kSqlEndpoint), host);
            element->properties.insert_or_assign(std::string(model::kIdentityHost), host);
        }
    }
    // Must come before `with_ancestors`, which would otherwise bring in the hosts above these
    // tables as well. Tables placed directly under a lakehouse have "fabric:item:" ids and stay.
    std::erase_if(view_ids, [](const std::string& id) { return id.starts_with("sqlobj:"); });
    std::vector<merge::ImportViewSpec> views{{
        .id = "view-fabric-estate",
        .name = "Fabric \u00b7 workspaces",
        .description = "Fabric workspaces with their lakehouses, warehouses, pipelines, notebooks and reports.",
        .viewpoint = vocabulary::Viewpoint::application_landscape,
        .element_ids = merge::with_ancestors(accumulator, std::move(view_ids)),
    }};
    // The accumulator is given away here, so the view's members had to be worked out from it
    // first.
    return merge::finish_import(std::move(accumulator), "fabric", {}, std::move(views));
}

} // namespace quav::core::powerbi
