/*
 * Sets up an empty warehouse import and answers questions about one being filled: how a name was
 * spelt, which kind an object type stands for, which object a written reference means and how much
 * was read. Objects are found by exact key, so the defaults and the parts of a reference are
 * lower-cased before use. The kind chosen from the type text also decides what the summary counts
 * as a table or a routine.
 */
#include "core/warehouses/warehouse_import.hpp"

#include "base/unicode_text.hpp"
#include "core/connectors/pasted_results.hpp"
#include "core/connectors/element_builders.hpp"

namespace quav::core::warehouses {

namespace {

std::string trimmed_lower(std::string_view text) { return base::to_lower(base::trim_white_space(text)); }

std::string_view plural(std::size_t count) { return count == 1 ? "" : "s"; }

} // namespace

WarehouseImport new_warehouse_import(std::string_view platform, std::string_view host,
                                     std::optional<model::ElementKind> host_kind, std::string_view database,
                                     std::string_view schema) {
    WarehouseImport import;
    import.platform = std::string(platform);
    import.server_key = connectors::normalize_server(host);
    import.default_database = trimmed_lower(database);
    import.default_schema = trimmed_lower(schema);
    import.host_kind = host_kind;
    return import;
}

// The result refers either into import.spelt or to the name passed in, so it must not outlive
// them; a temporary name is good only within the same expression.
const WarehouseName& spelt_name(const WarehouseImport& import, const WarehouseName& name) {
    const auto found = import.spelt.find(name);
    return found == import.spelt.end() ? name : found->second;
}

WarehouseKind warehouse_object_kind(std::string_view type) {
    using model::ElementKind;
    // Words are matched anywhere in the type and case matters, so the text must already be
    // lower-case. The order of the tests decides mixed types: materialized_view is a view, and
    // external_function is a procedure because functions are tested before external. An empty or
    // unknown type falls through to table.
    const auto has = [type](std::string_view word) { return type.find(word) != std::string_view::npos; };
    if (has("view")) return {ElementKind::table, "view"};
    if (has("procedure") || has("function") || has("package") || has("trigger") || type == "routine")
        return {ElementKind::pipeline, "procedure"};
    if (has("external")) return {ElementKind::table, "external table"};
    if (has("snapshot") || has("clone")) return {ElementKind::table, "snapshot"};
    return {ElementKind::table, "table"};
}

std::optional<WarehouseName> resolve_warehouse_name(const WarehouseImport& import, std::string_view reference,
                                                    const WarehouseName& context) {
    // The parts lose quotes, backticks and brackets at their ends, and are lower-cased.
    const std::vector<std::string> parts = connectors::warehouse_name_parts(reference);
    // Candidates are listed in order of preference. With context sales.hr and default schema
    // public, emp tries sales.hr.emp and then sales.public.emp. Two parts take the database from
    // the context; of more than three only the last three count. A reference without parts gives
    // no candidate and so no result.
    std::vector<WarehouseName> candidates;
    if (parts.size() == 1) {
        candidates.push_back({context.database, context.schema, parts[0]});
        candidates.push_back({context.database, import.default_schema, parts[0]});
    } else if (parts.size() == 2) {
        candidates.push_back({context.database, parts[0], parts[1]});
    } else if (parts.size() >= 3) {
        const auto n = parts.size();
        candidates.push_back({parts[n - 3], parts[n - 2], parts[n - 1]});
    }
    for (auto& candidate : candidates)
        if (import.objects.contains(candidate)) return std::move(candidate);
    return std::nullopt;
}

std::string warehouse_import_summary(const WarehouseImport& import) {
    std::size_t tables = 0, routines = 0;
    for (const auto& [name, object] : import.objects) {
        const auto kind = warehouse_object_kind(object.object_type).kind;
        // An object with no type also gets the table kind, so it counts only if columns were read
        // for it. One known by its name alone is left out of the total.
        if (kind == model::ElementKind::table && (!object.object_type.empty() || !object.columns.empty())) ++tables;
        if (kind == model::ElementKind::pipeline) ++routines;
    }
    // Keys are counted by column, not by constraint: a primary key over two columns adds 2, and a
    // column in both a primary and a foreign key adds to both sides.
    const std::size_t keys = import.foreign_keys.size() + import.primary_keys.size();
    std::string text = "Read " + std::to_string(tables) + " " + import.platform + " table" +
                       std::string(plural(tables)) + " and view" + std::string(plural(tables)) + ", " +
                       std::to_string(keys) + " key column" + std::string(plural(keys));
    if (routines >= 1) text += " and " + std::to_string(routines) + " routine" + std::string(plural(routines));
    return text + ".";
}

} // namespace quav::core::warehouses
