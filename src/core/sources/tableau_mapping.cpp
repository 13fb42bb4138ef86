/*
 * Turns an answer of Tableau's Metadata API into model elements, data-flow relationships and one
 * lineage view. The site goes in first, as its id is the parent of the data sources and workbooks
 * that follow. Each pass adds an item, links what feeds it and notes the ids for the view. One
 * accumulator collects everything and is handed over at the end, so the view has to be built
 * before that. Only a whole read passes the site on as a root for the stale check.
 */
#include "core/sources/tableau_mapping.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/unicode_text.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/view_members.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/model/sources_property_keys.hpp"
#include "core/model/timestamp.hpp"
#include "core/connectors/address_checks.hpp"
#include "core/sources/bi_platforms.hpp"

#include <fmt/format.h>

#include <span>
#include <utility>

namespace quav::core::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
using model::Element;
using model::ElementKind;
using vocabulary::RelKind;

// The Metadata API names items by `luid`; some servers and cached answers give only `id`. Items
// with neither are left out rather than all landing on one id.
std::string item_key(const Value& item) {
    // `luid` wins when both are present. An item with an empty `luid` and "id":"7" gets the key
    // "7"; the callers skip an empty key.
    std::string key = json_text_or_empty(item, "luid");
    if (key.empty()) key = json_text_or_empty(item, "id");
    return key;
}

void set_owner(Element& element, const Value& item) {
    // A missing owner or name comes through as null, which is no string, so the property is left
    // unset rather than set to empty text.
    const Value& owner = member_or_null(member_or_null(item, "owner"), "name");
    if (owner.is_string()) element.properties[std::string(model::kOwner)] = owner.get<std::string>();
}

std::string add_data_source(merge::ImportAccumulator& accumulator, const Value& item, const std::string& site,
                            const std::string& key) {
    // The "tableau:ds:" prefix is built again in map_tableau to link workbooks to their sources.
    // Change both together or the links point at nothing.
    Element element = model::new_element("tableau:ds:" + key, ElementKind::dataset, json_text_or_empty(item, "name"));
    element.parent = site;
    element.technology = "Tableau published data source";
    element.properties[std::string(model::kTableauProject)] = json_text_or_empty(item, "projectName");
    // Only the JSON boolean true counts; a missing value, false or the text "true" sets no
    // property.
    if (member_or_null(item, "hasExtracts") == Value(true))
        element.properties[std::string(model::kTableauExtract)] = "yes";
    set_owner(element, item);
    element.columns = tableau_columns(base::json::array_member_or_empty(item, "fields"));
    return merge::add_element(accumulator, std::move(element));
}

std::string add_workbook(merge::ImportAccumulator& accumulator, const Value& item, const std::string& site,
                         const std::string& key) {
    Element element = model::new_element("tableau:wb:" + key, ElementKind::report, json_text_or_empty(item, "name"));
    element.parent = site;
    element.technology = "Tableau workbook";
    element.properties[std::string(model::kTableauProject)] = json_text_or_empty(item, "projectName");
    set_owner(element, item);
    // Without dashboards the property is absent, whereas the sheet count below is always written,
    // as "0" when there is no list.
    if (const Value& dashboards = base::json::array_member_or_empty(item, "dashboards"); !dashboards.empty())
        element.properties[std::string(model::kTableauDashboards)] = joined_item_labels(dashboards);
    element.properties[std::string(model::kTableauSheets)] =
        std::to_string(base::json::array_member_or_empty(item, "sheets").size());
    const std::string updated = json_text_or_empty(item, "updatedAt");
    // Normalised before it is stored; without an update time the property is left out.
    if (!updated.empty()) element.properties[std::string(model::kUsageLastWrite)] = model::normalize_timestamp(updated);
    return merge::add_element(accumulator, std::move(element));
}

// The items of the list under `key`; none when it is missing or no list.
std::span<Value> list_items(Value& data, std::string_view key) {
    if (!data.is_object()) return {};
    const auto found = data.find(key);
    if (found == data.end() || !found->is_array()) return {};
    auto& items = found->get_ref<Value::array_t&>();
    return {items.data(), items.size()};
}

} // namespace

// The mapping reads the answer by these exact names, so a renamed or dropped field would quietly
// turn into empty text or an empty list there. `dataType` is asked only of column fields and
// `formula` only of calculated ones.
const std::string_view TABLEAU_METADATA_QUERY =
    "{\n"
    "  workbooks { luid name projectName uri owner { name } updatedAt\n"
    "    sheets { name } dashboards { name }\n"
    "    upstreamDatasources { luid name }\n"
    "    embeddedDatasources { name upstreamTables { name schema fullName database { name connectionType ... on "
    "DatabaseServer { hostName } ... on CloudFile { fileExtension } } } }\n"
    "  }\n"
    "  publishedDatasources { luid name projectName hasExtracts owner { name }\n"
    "    fields { name description ... on ColumnField { dataType } ... on CalculatedField { formula } }\n"
    "    upstreamTables { name schema fullName database { name connectionType ... on DatabaseServer { hostName } "
    "} }\n"
    "  }\n"
    "}";

// A calculated field has no `dataType` in the answer, so its type stays empty and its formula is
// kept under "transform". A column field is the reverse: a lower-cased type and no "transform".
model::Column tableau_field_column(const Value& field) {
    model::Column column;
    column.name = json_text_or_empty(field, "name");
    column.data_type = base::to_lower(json_text_or_empty(field, "dataType"));
    column.description = json_text_or_empty(field, "description");
    // The same for each field, as the query asks nothing about nullability.
    column.nullable = false;
    const std::string formula = json_text_or_empty(field, "formula");
    if (!formula.empty()) column.details["transform"] = formula;
    return column;
}

std::vector<model::Column> tableau_columns(const Value& fields) {
    std::vector<model::Column> columns;
    if (!fields.is_array()) return columns;
    for (const Value& field : fields) columns.push_back(tableau_field_column(field));
    return columns;
}

// Takes `data` by value because it is emptied while being read. An answer without either list
// still yields the site and a view.
merge::ImportResult map_tableau(Value data, std::string_view url, SiteRead read) {
    const std::string host = connectors::url_host_key(url);
    merge::ImportAccumulator accumulator("Tableau");
    std::vector<std::string> members;

    Element site = model::new_element("tableau:" + host, ElementKind::application, fmt::format("Tableau ({})", host));
    site.technology = "Tableau";
    site.icon = "brand:tableau";
    // The id is copied out here and used as parent below, and again as the stale-check root after
    // the accumulator has been moved away.
    const std::string site_id = merge::add_element(accumulator, std::move(site));

    for (Value& slot : list_items(data, "publishedDatasources")) {
        // Moves the item out and leaves null behind, so its memory is freed at the end of each
        // round instead of the whole answer staying alive beside the growing import.
        const Value item = std::exchange(slot, nullptr);
        const std::string key = item_key(item);
        if (key.empty()) continue;
        const std::string source = add_data_source(accumulator, item, site_id, key);
        for (const Value& upstream : base::json::array_member_or_empty(item, "upstreamTables")) {
            // Gives nothing when the upstream entry cannot be turned into a table; only that link
            // is skipped and the data source stays.
            const auto table = tableau_table_reference(accumulator, upstream);
            if (!table) continue;
            // Flows run from table to data source, and further down from data source or table to
            // workbook, so lineage reads in one direction.
            merge::add_relationship_str(accumulator, RelKind::data_flow, *table, source, "", "Tableau data source");
            // A table that feeds two sources is noted twice, so `members` may hold repeats.
            members.push_back(*table);
        }
        members.push_back(source);
    }
    for (Value& slot : list_items(data, "workbooks")) {
        const Value item = std::exchange(slot, nullptr);
        const std::string key = item_key(item);
        if (key.empty()) continue;
        const std::string workbook = add_workbook(accumulator, item, site_id, key);
        // These links name the data source by id alone and add no element for it; its details come
        // from the first loop.
        for (const Value& upstream : base::json::array_member_or_empty(item, "upstreamDatasources")) {
            const std::string source_key = item_key(upstream);
            if (source_key.empty()) continue;
            merge::add_relationship_str(accumulator, RelKind::data_flow, "tableau:ds:" + source_key, workbook, "",
                                        "Tableau workbook");
        }
        // An embedded data source gets no element of its own. Its tables are linked straight to
        // the workbook, and its name is kept in the note on each link.
        for (const Value& embedded : base::json::array_member_or_empty(item, "embeddedDatasources")) {
            const std::string note = fmt::format("embedded data source {}", json_text_or_empty(embedded, "name"));
            for (const Value& upstream : base::json::array_member_or_empty(embedded, "upstreamTables")) {
                const auto table = tableau_table_reference(accumulator, upstream);
                if (!table) continue;
                merge::add_relationship_str(accumulator, RelKind::data_flow, *table, workbook, "", note);
                members.push_back(*table);
            }
        }
        members.push_back(workbook);
    }

    // Has to come before finish_import, because with_ancestors still needs the accumulator that is
    // moved there.
    merge::ImportViewSpec view{.id = "view-tableau-lineage",
                               .name = fmt::format("Tableau {} \u00b7 lineage", host),
                               .description = "Warehouse tables, Tableau data sources and the workbooks built on them.",
                               .viewpoint = vocabulary::Viewpoint::data_lineage,
                               .element_ids = merge::with_ancestors(accumulator, std::move(members))};
    // For a partial read stale_roots gives an empty list, so items missing from this answer are
    // not taken as gone.
    return merge::finish_import(std::move(accumulator), "tableau", stale_roots(read, site_id), {std::move(view)});
}

} // namespace quav::core::sources
