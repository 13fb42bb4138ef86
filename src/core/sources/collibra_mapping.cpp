/*
 * Turns a Collibra readout into model elements, table columns and lineage in four passes over
 * shared maps. The relations come first and are split into a child-to-parent map and a list of
 * flows. The assets follow, named through that map, and each one's element id is recorded under
 * its asset id. Columns and then flows look their ends up in that record, so the order of the
 * passes can't change: names need all parents, and columns and flows need all elements.
 */
#include "core/sources/collibra_mapping.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/attribute_pickers.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/import_builders.hpp"
#include "core/merge/view_members.hpp"
#include "core/model/sources_property_keys.hpp"
#include "core/sources/catalog_fields.hpp"
#include "core/sources/catalog_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace quav::core::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
using model::ElementKind;
using vocabulary::RelKind;

constexpr std::size_t kChainLimit = 7; // the asset and six ancestors

using AssetMap = connectors::JsonIndex;

std::string nested_text(const Value& value, std::string_view outer, std::string_view inner) {
    return json_text_or_empty(member_or_null(value, outer), inner);
}

std::string type_of(const Value& asset) { return base::ascii_lower(nested_text(asset, "type", "name")); }

// Prefers the name meant for display and falls back to the plain name when it is missing or empty.
std::string display_name(const Value& asset) {
    std::string name = json_text_or_empty(asset, "displayName");
    return name.empty() ? json_text_or_empty(asset, "name") : name;
}

// Plain substring test that minds case; the callers pass lower-case words and lower-case text.
bool holds(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// Decides which assets become elements; `type` must already be in lower case, as type_of gives it.
// Columns are ruled out first because a type such as "table column" would otherwise pass as a
// table. "data set" and "report" must match whole, while the other words may stand anywhere in the
// type.
bool is_element_type(std::string_view type) {
    if (holds(type, "column")) return false;
    return holds(type, "table") || holds(type, "view") || type == "data set" || holds(type, "file") ||
           type == "report" || holds(type, "dashboard");
}

// A data flow between two assets, held by asset id because no element exists yet when the
// relations are read. The ends already point the way the data moves.
struct Flow {
    std::string from;
    std::string to;
    std::string note;
};

// Gives the names from the outermost container down to the asset itself. A name holding '>' is
// taken as the full path, so "db.local > sales > dbo > orders" gives four trimmed parts and the
// parents are not consulted. Any other asset gets its path by climbing `parents`.
std::vector<std::string> name_path(const Value& asset, const AssetMap& assets,
                                   const std::unordered_map<std::string, std::string>& parents) {
    std::vector<std::string> path;
    const std::string name = json_text_or_empty(asset, "name");
    if (name.find('>') != std::string::npos) {
        std::string_view rest = name;
        for (std::size_t at = rest.find('>');; at = rest.find('>')) {
            path.emplace_back(base::trim_white_space(rest.substr(0, at)));
            // The part after the last '>' has been added by now, since substr with npos takes all
            // that remains; testing any earlier would lose it.
            if (at == std::string_view::npos) break;
            rest.remove_prefix(at + 1);
        }
        return path;
    }
    std::vector<std::string> chain{json_text_or_empty(asset, "id")};
    while (chain.size() < kChainLimit) {
        const auto parent = parents.find(chain.back());
        // Stops at the top container and also at an ancestor already in the chain, so containment
        // that loops, such as a in b and b in a, ends after two names.
        if (parent == parents.end() || std::ranges::find(chain, parent->second) != chain.end()) break;
        chain.push_back(parent->second);
    }
    // The climb went from the asset upwards, but callers count from the end of the path and expect
    // the asset's own name last.
    std::ranges::reverse(chain);
    return collibra_display_names(chain, assets);
}

// The dot depends on the text so far and not on the position, so empty parts at the front leave no
// leading dots: "", "dbo", "orders" gives "dbo.orders".
std::string join_dots(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : ".") + part;
    return joined;
}

// Writes the catalog's facts onto an element that is already in the accumulator. Assets that land
// on the same SQL object are described one after another: a later one replaces the id and, where
// it has them, the status and domain, but a description already there stays. `attributes` is null
// for an asset without any.
void describe(model::Element& element, const Value& asset, std::string_view base_url,
              const std::vector<std::pair<std::string, std::string>>* attributes) {
    const std::string id = json_text_or_empty(asset, "id");
    element.properties[std::string(model::kCollibraId)] = id;
    if (!base_url.empty())
        element.properties[std::string(model::kCollibraUrl)] = fmt::format("{}/asset/{}", base_url, id);
    // Tested for being a string so that a missing status or domain leaves the property out instead
    // of storing an empty one.
    const Value& status = member_or_null(member_or_null(asset, "status"), "name");
    if (status.is_string()) element.properties[std::string(model::kCatalogStatus)] = status.get<std::string>();
    const Value& domain = member_or_null(member_or_null(asset, "domain"), "name");
    if (domain.is_string()) element.properties[std::string(model::kCatalogDomain)] = domain.get<std::string>();
    if (attributes == nullptr) return;
    for (const auto& [type, value] : *attributes) {
        const std::string name = base::ascii_lower(type);
        if (name == "pii" || name == "is pii" || name == "sensitive" || name == "personal data") {
            // Only the exact text "true" marks the element; other values leave the classification
            // as it was, so one of these attributes can't undo what another has set.
            if (value == "true") element.properties[std::string(model::kClassification)] = "personal data";
        } else if ((name == "definition" || name == "description") && element.description.empty()) {
            element.description = plain_catalog_text(value);
        }
    }
}

} // namespace

merge::ImportResult map_collibra(const CollibraReadout& readout, std::string_view base_url) {
    merge::ImportAccumulator accumulator("Collibra");
    const AssetMap assets = connectors::index_json_by_id(readout.assets);

    std::unordered_map<std::string, std::string> parents;
    std::vector<Flow> flows;
    for (const Value& relation : readout.relations) {
        const std::string source = nested_text(relation, "source", "id");
        const std::string target = nested_text(relation, "target", "id");
        // A relation whose type is unknown gets two empty roles, matches none of the tests below
        // and is passed over.
        const auto type = readout.relation_types.find(nested_text(relation, "type", "id"));
        const std::string role = type == readout.relation_types.end() ? "" : base::ascii_lower(type->second.first);
        const std::string co_role = type == readout.relation_types.end() ? "" : base::ascii_lower(type->second.second);
        const auto source_asset = assets.find(source);
        const auto target_asset = assets.find(target);
        if (source_asset == assets.end() || target_asset == assets.end()) continue;
        // Containment is tested before flow, so a role that fits both only builds the hierarchy.
        // The two branches differ in which end is the container: "contains" makes the source the
        // parent, "is part of" the target. An asset has one parent, and the last relation read
        // sets it.
        if (holds(role, "contains") || role == "has" || holds(co_role, "is part of") ||
            holds(co_role, "is contained in")) {
            parents.insert_or_assign(target, source);
        } else if (holds(role, "is part of") || holds(role, "is contained")) {
            parents.insert_or_assign(source, target);
        } else if (holds(role, "source") || holds(role, "feeds") || holds(role, "flows") || holds(role, "target") ||
                   holds(role, "used") || holds(co_role, "sourced from")) {
            // Roles read from source to target, so some name the data's origin second. "is sourced
            // from" between a report and a table gives a flow from table to report, whereas
            // "feeds" keeps the order. The note keeps the relation's own order either way, so that
            // role and types still read as one phrase.
            const bool backwards = holds(role, "target") || holds(role, "sourced from");
            std::string note = fmt::format("{} ({} \u2192 {})", role, type_of(*source_asset->second),
                                           type_of(*target_asset->second));
            flows.push_back(backwards ? Flow{target, source, std::move(note)} : Flow{source, target, std::move(note)});
        }
    }

    // Asset id to element id, the link that the column and flow passes rely on. Several assets may
    // map to one SQL object.
    std::unordered_map<std::string, std::string> elements;
    for (const Value& asset : readout.assets) {
        const std::string type = type_of(asset);
        if (!is_element_type(type)) continue;
        const std::string asset_id = json_text_or_empty(asset, "id");
        const auto path = name_path(asset, assets, parents);
        std::string element_id;
        const std::size_t n = path.size();
        // The last four names count as an SQL chain only if the first of them holds a dot, as a
        // server's host name does. The length test has to come before it, because n - 4 is
        // unsigned and would wrap for a shorter path. A longer path loses its outer names here: of
        // six, the third is taken as the server.
        if ((holds(type, "table") || holds(type, "view")) && n >= 4 && path[n - 4].find('.') != std::string::npos) {
            element_id = merge::ensure_sql_object(accumulator, path[n - 4], ElementKind::server, path[n - 3],
                                                  path[n - 2], path[n - 1],
                                                  fmt::format("{} (Collibra)", nested_text(asset, "type", "name")))
                             .value_or("");
        } else {
            // Tables and views without a server in their path end up here as well, and share the
            // table kind with data sets.
            const ElementKind kind = type == "report" || holds(type, "dashboard") ? ElementKind::report
                                     : holds(type, "file")                         ? ElementKind::dataset
                                                                                   : ElementKind::table;
            const auto shown = assets.find(asset_id);
            model::Element element = model::new_element("collibra:" + asset_id, kind,
                                                        display_name(shown == assets.end() ? asset : *shown->second));
            element.technology = nested_text(asset, "type", "name");
            element.properties[std::string(model::kCatalogQualifiedName)] = join_dots(path);
            element_id = merge::add_element(accumulator, std::move(element));
        }
        // The id is empty when no SQL object could be made, so the lookup also skips that case.
        if (const auto found = accumulator.elements.find(element_id); found != accumulator.elements.end()) {
            const auto attributes = readout.attributes.find(asset_id);
            describe(found->second, asset, base_url,
                     attributes == readout.attributes.end() ? nullptr : &attributes->second);
        }
        elements.insert_or_assign(asset_id, element_id);
    }

    // A pass of its own, because a column may be listed before the table it belongs to. Only the
    // direct parent is looked up: a column whose parent has no element is dropped.
    for (const Value& asset : readout.assets) {
        if (!holds(type_of(asset), "column")) continue;
        const std::string asset_id = json_text_or_empty(asset, "id");
        const auto parent = parents.find(asset_id);
        if (parent == parents.end()) continue;
        const auto table_id = elements.find(parent->second);
        if (table_id == elements.end()) continue;
        const auto table = accumulator.elements.find(table_id->second);
        if (table == accumulator.elements.end()) continue;
        const std::string display = display_name(asset);
        // A display name may carry the whole path; "orders > amount" gives the column "amount",
        // and a name without '>' is kept whole.
        const std::size_t last = display.rfind('>');
        model::Column column;
        column.name = std::string(base::trim_white_space(last == std::string::npos ? std::string_view(display)
                                                                                   : std::string_view(display).substr(last + 1)));
        column.nullable = false;
        if (const auto attributes = readout.attributes.find(asset_id); attributes != readout.attributes.end()) {
            // The first attribute of each sort wins, and the two flags are separate so that
            // finding a description doesn't end the search for a data type.
            bool described = false;
            bool typed = false;
            for (const auto& attribute : attributes->second) {
                if (!described && connectors::collibra_description_attribute(attribute) != nullptr) {
                    column.description = plain_catalog_text(attribute.second);
                    described = true;
                }
                if (!typed && connectors::collibra_data_type_attribute(attribute) != nullptr) {
                    column.data_type = base::ascii_lower(attribute.second);
                    typed = true;
                }
            }
        }
        const std::string lower = base::ascii_lower(column.name);
        auto& columns = table->second.columns;
        // Names are compared without regard to case, so "Amount" is skipped when "amount" is there
        // already. The table may hold columns from another asset on the same SQL object.
        if (std::ranges::any_of(columns, [&](const model::Column& c) { return base::ascii_lower(c.name) == lower; }))
            continue;
        columns.push_back(std::move(column));
    }

    std::vector<std::string> members;
    for (const Flow& flow : flows) {
        const auto from = elements.find(flow.from);
        const auto to = elements.find(flow.to);
        // A flow needs an element at both ends; one that touches a column or another asset type
        // without an element is left out.
        if (from == elements.end() || to == elements.end()) continue;
        // A relationship that was not added also keeps its ends out of the view.
        if (merge::add_relationship(accumulator, RelKind::data_flow, from->second, to->second, "",
                                    fmt::format("Collibra: {}", flow.note)) == nullptr)
            continue;
        members.push_back(from->second);
        members.push_back(to->second);
    }
    std::vector<merge::ImportViewSpec> views;
    // Without lineage there is no view. The ancestors are read from the accumulator, so this has
    // to happen before finish_import takes it over.
    if (!members.empty())
        views.push_back({.id = "view-collibra-lineage",
                         .name = "Collibra \u00b7 lineage",
                         .description = "Data assets and the relations Collibra records between them.",
                         .viewpoint = vocabulary::Viewpoint::data_lineage,
                         .element_ids = merge::with_ancestors(accumulator, std::move(members))});
    return merge::finish_import(std::move(accumulator), "collibra", {}, std::move(views));
}

} // namespace quav::core::sources
