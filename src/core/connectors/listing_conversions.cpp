/*
 * Reduces listings from several services to the few fields connectors use. The conversions share
 * the lenient readers of json_texts, so a missing field becomes an empty text, a default or a
 * skipped item according to the rule of each listing. Served models take two steps:
 * served_traffic_routes yields pairs of route name and percentage, and served_model_versions looks
 * entities up in a map of such pairs.
 */
#include "core/connectors/listing_conversions.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/json_texts.hpp"

#include <array>
#include <charconv>

namespace quav::core::connectors {
namespace {

using base::json::Value;

// An optional "+" and digits only; nothing on an empty text, another character or overflow.
std::optional<std::uint64_t> read_unsigned(std::string_view text) {
    // from_chars does not accept a leading plus, so one is removed by hand; a second one makes the
    // read fail.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring `end` to be the end of the text rejects a number with a tail: "7.0" stops at the
    // point and gives nothing, while "+7" gives 7.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

std::vector<SubscriptionEntry> enabled_subscriptions(const Value& subscriptions) {
    std::vector<SubscriptionEntry> out;
    for (const Value& subscription : json_array_or_empty(subscriptions)) {
        // The comparison is exact, so "disabled" or a missing state keeps the subscription.
        if (json_text_or_empty(subscription, "state") == "Disabled") continue;
        out.push_back({.id = json_text_or_empty(subscription, "subscriptionId"),
                       .name = json_text_or_empty(subscription, "displayName")});
    }
    return out;
}

RepoEntry devops_repo_entry(const Value& repository, std::string_view organisation) {
    RepoEntry entry;
    entry.name = json_text_or_empty(repository, "name");
    entry.owner = std::string(organisation) + "/" + json_text_or_empty(json_member(repository, "project"), "name");
    // The remote address carries the organisation as a user name; the clone address must not.
    const std::string remote = json_text_or_empty(repository, "remoteUrl");
    const auto at = remote.find('@');
    entry.url = at == std::string::npos ? remote : "https://" + remote.substr(at + 1);
    const Value& branch = json_member(repository, "defaultBranch");
    // The default takes the same path as a real branch and ends as "main". The prefix has 11
    // characters and is removed as often as it repeats, so "refs/heads/refs/heads/develop" becomes
    // "develop". The view points into `repository`, which outlives it.
    std::string_view name = "refs/heads/main";
    if (branch.is_string()) name = branch.get_ref<const std::string&>();
    while (name.starts_with("refs/heads/")) name.remove_prefix(11);
    entry.default_branch = std::string(name);
    entry.is_private = true;
    return entry;
}

// Gives one entry per item, even for an item with no usable field, so the result matches the
// listing by index.
std::vector<RepoEntry> devops_repo_entries(const Value& repositories, std::string_view organisation) {
    std::vector<RepoEntry> out;
    for (const Value& repository : json_array_or_empty(repositories))
        out.push_back(devops_repo_entry(repository, organisation));
    return out;
}

std::vector<std::string> alation_table_keys(const std::vector<Value>& values) {
    std::vector<std::string> keys;
    for (const Value& value : values) {
        // A value that is not an array contributes nothing, even if it is itself a table node. A
        // table node without a string key still adds an empty text.
        for (const Value& node : json_array_or_empty(value))
            if (json_text_or_empty(node, "otype") == "table") keys.push_back(json_text_or_empty(node, "key"));
    }
    return keys;
}

std::vector<std::string> collibra_asset_type_ids(const Value& asset_types) {
    static constexpr std::array<std::string_view, 10> kWords{"table",    "view", "column", "database",  "schema",
                                                             "data set", "file", "report", "dashboard", "system"};
    std::vector<std::string> ids;
    for (const Value& type : json_array_or_empty(asset_types)) {
        const std::string name = base::to_lower(json_text_or_empty(type, "name"));
        // The words are lower case to match the lowered name and may sit anywhere in it. The
        // `break` keeps an id from being added twice: "Database View" holds both "view" and
        // "database". "Dataset" matches nothing, since the listed word has a space.
        for (const std::string_view word : kWords) {
            if (name.find(word) == std::string::npos) continue;
            ids.push_back(json_text_or_empty(type, "id"));
            break;
        }
    }
    return ids;
}

std::vector<Value> upstream_dataflow_links(std::span<const Value> links, std::string_view dataset_id) {
    std::vector<Value> out;
    for (const Value& link : links) {
        const Value& dataset = json_member(link, "datasetObjectId");
        if (!dataset.is_string() || dataset.get_ref<const std::string&>() != dataset_id) continue;
        // A link without a dataflow id is kept, with null as its target.
        out.push_back(Value{{"targetDataflowId", json_member(link, "dataflowObjectId")}});
    }
    return out;
}

std::vector<std::pair<std::string, std::uint64_t>> served_traffic_routes(const Value& routes) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const Value& route : json_array_or_empty(routes)) {
        const Value& traffic = json_member(route, "traffic_percentage");
        // Anything but a non-negative integer counts as 0, so 20.5, -1 and a missing percentage
        // all give 0.
        const std::uint64_t percent = traffic.is_number_unsigned() ? traffic.get<std::uint64_t>() : 0;
        out.emplace_back(json_value_text(json_member(route, "served_model_name")), percent);
    }
    return out;
}

std::vector<ServedModel> served_model_versions(const Value& entities, const RouteTraffic& routes,
                                               const std::set<std::string, std::less<>>& known_models) {
    std::vector<ServedModel> out;
    for (const Value& entity : json_array_or_empty(entities)) {
        const Value& entity_name = json_member(entity, "entity_name");
        const Value& model_name = json_member(entity, "model_name");
        // "model_name" is only consulted when "entity_name" is not a string; an entity with
        // neither is skipped.
        const Value& named = entity_name.is_string() ? entity_name : model_name;
        if (!named.is_string()) continue;
        // Only the entity's name is lowered, so `known_models` must already hold lower-case names
        // for a match.
        std::string name = base::to_lower(named.get_ref<const std::string&>());
        // Going through text accepts both the number 3 and the string "3". The second field is
        // tried whenever the first does not parse, not only when it is missing: "7.0" with a
        // "model_version" of 3 gives 3.
        auto version = read_unsigned(json_value_text(json_member(entity, "entity_version")));
        if (!version) version = read_unsigned(json_value_text(json_member(entity, "model_version")));
        if (!version) continue;
        // Routes are keyed by the entity's own "name", not by the model name used above. An entity
        // "churn-3" with a route of 80 gets 80, and one without a route gets 100.
        const auto route = routes.find(json_value_text(json_member(entity, "name")));
        const std::uint64_t traffic = route == routes.end() ? 100 : route->second;
        // Has to come before the push, which moves `name` away.
        if (!known_models.contains(name)) continue;
        out.push_back({.name = std::move(name), .version = *version, .traffic = traffic});
    }
    return out;
}

} // namespace quav::core::connectors
