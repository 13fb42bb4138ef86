/*
 * Turns JSON replies about models and serving endpoints into records by chaining lookups that fall
 * back to one shared null, so a missing level ends as an empty text, an empty list or a default.
 * For an endpoint, the traffic shares are collected first, joined by name to the served entities,
 * and the endpoint is dropped when no registered model remains. Model names are lower-cased on
 * both sides before they are compared, so the sets passed in must already be lower case.
 */
#include "core/databricks/ml_replies.hpp"

#include "base/json/full_value.hpp"
#include "base/json/writer.hpp"
#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>

namespace quav::core::databricks {

namespace {

using base::json::Value;

// Applies when no route carries the entity's name; a route that does but lacks a readable
// percentage counts as 0 instead.
constexpr std::uint64_t kUnroutedTraffic = 100;

// The result refers into `object` or to the static null, never to a copy, so calls can be nested
// to any depth, but `object` must outlive the reference.
const Value& member(const Value& object, std::string_view key) {
    static const Value kNull;
    if (!object.is_object()) return kNull;
    const auto found = object.find(key);
    return found == object.end() ? kNull : *found;
}

std::string text_of(const Value& value) {
    // Null is taken out before the JSON writer, which would otherwise give the word null; strings
    // are taken out next so they keep no quotes.
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    return base::json::to_text(value);
}

// Digits with at most one leading "+": the serving interface writes versions as numbers or texts.
std::optional<std::uint64_t> decimal_of(const Value& value) {
    if (value.is_null()) return std::nullopt;
    // Holds the characters for the view below, which would dangle over a temporary.
    const std::string owned = text_of(value);
    std::string_view text = owned;
    if (text.starts_with('+')) text.remove_prefix(1);
    // The empty check is needed because all_of holds for an empty range. "+12" passes as 12, while
    // "++12", "-1" and "1.5" give none.
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Digits alone can still overflow: 18446744073709551616 is one above the largest 64-bit value
    // and gives none instead of wrapping.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

} // namespace

std::string member_text(const Value& object, std::string_view key) { return text_of(member(object, key)); }

// Stricter than decimal_of: the text "3", a negative number or a fraction gives none.
std::optional<std::uint64_t> member_unsigned(const Value& object, std::string_view key) {
    const Value& value = member(object, key);
    if (!value.is_number_unsigned()) return std::nullopt;
    return value.get<std::uint64_t>();
}

std::map<std::uint64_t, std::vector<std::string>> read_model_aliases(const Value& model) {
    std::map<std::uint64_t, std::vector<std::string>> aliases;
    const Value& listed = member(model, "aliases");
    if (!listed.is_array()) return aliases;
    // Aliases of the same version gather under one key in reply order.
    for (const Value& alias : listed)
        if (auto number = member_unsigned(alias, "version_num")) aliases[*number].push_back(member_text(alias, "alias_name"));
    return aliases;
}

std::string listed_model_catalog(const Value& model) {
    std::string catalog = member_text(model, "catalog_name");
    if (catalog.empty()) {
        const std::string full_name = member_text(model, "full_name");
        // "main.ml.churn" gives "main". Without a dot, find returns npos and substr keeps the
        // whole name.
        catalog = full_name.substr(0, full_name.find('.'));
    }
    return base::to_lower(catalog);
}

// Texts are overwritten, but dependencies are appended, so reading details twice into the same
// version lists them twice.
void read_version_details(const Value& details, MlVersion& version) {
    version.status = member_text(details, "status");
    version.comment = member_text(details, "comment");
    version.run_id = member_text(details, "run_id");
    if (const Value& created = member(details, "created_at"); created.is_number_integer()) {
        // Unsigned values also count as integers, so they are split off here. One above 2^63 - 1
        // does not fit the signed field and leaves created_at as it was.
        if (!created.is_number_unsigned()) version.created_at = created.get<std::int64_t>();
        else if (created.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            version.created_at = static_cast<std::int64_t>(created.get<std::uint64_t>());
    }
    const Value& dependencies = member(member(details, "model_version_dependencies"), "dependencies");
    if (!dependencies.is_array()) return;
    for (const Value& dependency : dependencies) {
        // The tables a version declares are its feature lookups; those it was trained on come
        // from its run.
        if (const Value& table = member(member(dependency, "table"), "table_full_name"); table.is_string())
            version.feature_tables.push_back(base::to_lower(table.get<std::string>()));
        if (const Value& function = member(member(dependency, "function"), "function_full_name"); function.is_string())
            version.functions.push_back(base::to_lower(function.get<std::string>()));
    }
}

// An empty list still counts as naming the models; what matters is that the array is present.
bool lists_served_models(const Value& endpoint) {
    const Value& config = member(endpoint, "config");
    return member(config, "served_entities").is_array() || member(config, "served_models").is_array();
}

// The pointers refer into `listed`, which must stay alive and unchanged while they are used.
std::vector<const Value*> select_model_versions(const std::vector<Value>& listed, std::uint64_t newest,
                                                const std::map<std::uint64_t, std::vector<std::string>>& aliases) {
    // Clamped before the cast so that a huge count cannot be cut short on a narrower size_t, and 0
    // becomes 1.
    const std::size_t first = static_cast<std::size_t>(std::max<std::uint64_t>(
        std::min<std::uint64_t>(newest, std::numeric_limits<std::size_t>::max()), 1));
    std::vector<const Value*> chosen;
    // Position decides, not the version number. With versions 9, 8, 7, 6, `newest` 2 and an alias
    // on 7, the result is 9, 8, 7. An unreadable version is looked up as 0.
    for (std::size_t at = 0; at < listed.size(); ++at)
        if (at < first || aliases.contains(member_unsigned(listed[at], "version").value_or(0)))
            chosen.push_back(&listed[at]);
    return chosen;
}

std::map<std::string, std::uint64_t> route_traffic(const Value& endpoint) {
    std::map<std::string, std::uint64_t> routes;
    if (const Value& listed = member(member(member(endpoint, "config"), "traffic_config"), "routes"); listed.is_array())
        for (const Value& route : listed)
            routes[member_text(route, "served_model_name")] = member_unsigned(route, "traffic_percentage").value_or(0);
    return routes;
}

std::vector<ServedModel> served_model_refs(const Value& endpoint, const std::map<std::string, std::uint64_t>& traffic,
                                           const std::set<std::string>& registered) {
    const Value& config = member(endpoint, "config");
    const Value* entities = &member(config, "served_entities");
    // The older list is used when the first is no array at all; an empty "served_entities" ends
    // the search with nothing served.
    if (!entities->is_array()) entities = &member(config, "served_models");
    std::vector<ServedModel> served;
    if (!entities->is_array()) return served;
    for (const Value& entity : *entities) {
        const Value* name = &member(entity, "entity_name");
        if (!name->is_string()) name = &member(entity, "model_name");
        if (!name->is_string()) continue;
        // Either key may hold a number or digits as text. An entity with neither is skipped, since
        // a served model needs a version.
        std::optional<std::uint64_t> version = decimal_of(member(entity, "entity_version"));
        if (!version) version = decimal_of(member(entity, "model_version"));
        if (!version) continue;
        std::string model = base::to_lower(name->get<std::string>());
        if (!registered.contains(model)) continue;
        // Routes are joined on the entity's own "name", not on the model's name, because one model
        // can be served by several entities with different shares.
        const auto route = traffic.find(member_text(entity, "name"));
        served.push_back({std::move(model), *version, route == traffic.end() ? kUnroutedTraffic : route->second});
    }
    return served;
}

std::set<std::string> registered_model_names(const std::vector<MlModel>& models) {
    std::set<std::string> names;
    for (const MlModel& model : models) names.insert(base::to_lower(model.full_name));
    return names;
}

std::set<std::string> workspace_training_paths(const std::vector<MlModel>& models) {
    std::set<std::string> paths;
    for (const MlModel& model : models)
        for (const MlVersion& version : model.versions)
            if (!version.source.empty() && version.git_url.empty()) paths.insert(version.source);
    return paths;
}

std::optional<MlServingEndpoint> read_serving_endpoint(const Value& endpoint, const std::set<std::string>& read_models) {
    MlServingEndpoint served{member_text(endpoint, "name"), served_model_refs(endpoint, route_traffic(endpoint), read_models),
                             true};
    if (served.served.empty()) return std::nullopt;
    // Readiness starts as true and changes when a text is present: exactly "READY" keeps it, any
    // other text clears it.
    if (const Value& ready = member(member(endpoint, "state"), "ready"); ready.is_string())
        served.ready = ready.get<std::string>() == "READY";
    return served;
}

std::string training_file_name(std::string_view path, std::string_view language) {
    while (path.starts_with('/')) path.remove_prefix(1);
    while (path.ends_with(".py")) path.remove_suffix(3);
    // Upper-casing makes the language match in any case; an unknown or empty one falls through to
    // "py".
    const std::string upper = base::to_upper(language);
    const std::string_view extension = upper == "R" ? "r" : upper == "SQL" ? "sql" : upper == "SCALA" ? "scala" : "py";
    return fmt::format("{}.{}", path, extension);
}

} // namespace quav::core::databricks
