/*
 * Turns a table's name into its chain of containers and adds the chain to the accumulator from the
 * outermost inwards. Ids are built from normalised names, so different spellings of one table meet
 * in one element, and add_element keeps whatever came first. Both chain functions decide whether
 * the name or server is usable before they add anything, so a refusal leaves the accumulator
 * unchanged.
 */
#include "core/merge/import_builders.hpp"

#include "base/unicode_text.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/connectors/text_routines.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/vocabulary/element_kind.hpp"

#include <vector>

namespace quav::core::merge {
namespace {

// Without a blank, find gives npos and substr returns the whole text: "Snowflake" stays as it is,
// "SQL Server table" gives "SQL". The result views the argument.
std::string_view first_word(std::string_view technology) { return technology.substr(0, technology.find(' ')); }

} // namespace

std::optional<std::string> add_uc_schema(ImportAccumulator& accumulator, std::string_view full_name,
                                         std::string_view technology) {
    std::string name;
    for (const char c : base::trim_white_space(full_name))
        if (c != '`') name.push_back(c);
    name = base::to_lower(name);
    std::vector<std::string_view> parts;
    // The parts view the text of `name`, which must stay unchanged until the last of them is used.
    std::string_view rest = name;
    // The piece after the last dot is pushed before the break, so two dots give three parts and an
    // empty name gives one.
    for (auto dot = rest.find('.');; dot = rest.find('.')) {
        parts.push_back(rest.substr(0, dot));
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    if (parts.size() != 3) return std::nullopt;
    const std::string catalog(parts[0]);
    const std::string schema_name = catalog + "." + std::string(parts[1]);

    auto catalog_element = model::new_element("uc:" + catalog, model::ElementKind::catalog, catalog);
    catalog_element.technology = "Unity Catalog";
    catalog_element.icon = "brand:databricks";
    catalog_element.properties[std::string(model::kUcFullName)] = catalog;
    // The id comes back even if an earlier table already added this catalog, so the schema below
    // gets a parent either way.
    const std::string catalog_id = add_element(accumulator, std::move(catalog_element));

    auto schema = model::new_element("uc:" + schema_name, model::ElementKind::schema, std::string(parts[1]));
    schema.parent = catalog_id;
    schema.technology = "Unity Catalog schema";
    schema.properties[std::string(model::kUcFullName)] = schema_name;
    const std::string schema_id = add_element(accumulator, std::move(schema));

    auto table = model::new_element("uc:" + name, model::ElementKind::table, std::string(parts[2]));
    table.parent = schema_id;
    table.technology = std::string(technology);
    table.properties[std::string(model::kUcFullName)] = name;
    return add_element(accumulator, std::move(table));
}

std::optional<std::string> ensure_sql_object(ImportAccumulator& accumulator, std::string_view server,
                                             model::ElementKind host_kind, std::string_view database,
                                             std::string_view schema, std::string_view object,
                                             std::string_view technology) {
    if (connectors::normalize_server(server).empty()) return std::nullopt;
    std::string id = connectors::sql_object_id(server, database, schema, object);
    // A present object is taken to have its chain already, which saves building four elements for
    // each repeat. This holds only while sql_object_id gives the same id as sql_object_element.
    if (accumulator.elements.contains(id)) return id;
    const std::string_view word = first_word(technology);
    // The host and database may already be there from another table; theirs then stay, with the
    // technology they were first given.
    add_element(accumulator, connectors::host_element(server, host_kind, word));
    add_element(accumulator, connectors::sql_database_element(server, database, std::string(word) + " database"));
    add_element(accumulator, connectors::sql_schema_element(server, database, schema));
    add_element(accumulator, connectors::sql_object_element(server, database, schema, object, model::ElementKind::table,
                                                            technology));
    return id;
}

std::string slug(std::string_view text) {
    // Every character that is not an ASCII letter or digit is already one "-" here.
    const std::string dashed = connectors::slugify(base::to_lower(base::trim_white_space(text)));
    std::string out;
    out.reserve(dashed.size());
    for (const char c : dashed) {
        // A dash is skipped at the start or after another one: "--a--b--" becomes "a-b-" here, and
        // the loop below takes off the last dash.
        if (c == '-' && (out.empty() || out.back() == '-')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

std::string_view element_kind_name(model::ElementKind kind) { return vocabulary::name(kind); }

std::string rel_kind_name(vocabulary::RelKind kind) { return std::string(vocabulary::name(kind)); }

} // namespace quav::core::merge
