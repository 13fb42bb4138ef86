/*
 * Maps Event Hubs namespaces, their hubs and the storage accounts that Capture writes to into
 * elements, data flows and one view. Each namespace is added before its hubs, because a hub needs
 * the namespace's element id as parent and its host for the Kafka topic key. Capture comes last
 * for each hub, as its flow starts at the hub's id. All steps write to one accumulator and one
 * member list, from which the view is built at the end.
 */
#include "core/sources/event_hubs_mapping.hpp"

#include "base/json/json_texts.hpp"
#include "base/unicode_text.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/view_members.hpp"
#include "core/connectors/address_checks.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/model/sources_property_keys.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <optional>

namespace quav::core::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
using model::Element;
using model::ElementKind;

// Azure resource ids don't depend on case, so the lower-case form serves as both element id and
// identity. Two spellings of one resource thus give the same id, while the display name keeps its
// case.
Element azure_element(std::string_view resource_id, ElementKind kind, std::string name, std::string_view technology) {
    const std::string key = base::ascii_lower(resource_id);
    Element element = model::new_element("azure:" + key, kind, std::move(name));
    element.technology = std::string(technology);
    element.properties[std::string(model::kIdentityAzure)] = key;
    return element;
}

// Returns "" when the endpoint is missing or no string; callers then leave out the properties
// built on the host.
std::string namespace_host(const Value& space) {
    const Value& endpoint = member_or_null(member_or_null(space, "properties"), "serviceBusEndpoint");
    if (!endpoint.is_string()) return {};
    return connectors::normalize_server(connectors::url_host_key(endpoint.get_ref<const std::string&>()));
}

// Builds the hub without adding it. Counts that are missing or no whole number leave their
// property out, and an unnamed host leaves out the topic.
Element hub_element(const HubListing& listing, const std::string& namespace_id, const std::string& host) {
    const Value& hub = listing.hub;
    const std::string name = json_text_or_empty(hub, "name");
    Element element = azure_element(json_text_or_empty(hub, "id"), ElementKind::event_stream, name, "Event hub");
    element.parent = namespace_id;
    const Value& properties = member_or_null(hub, "properties");
    if (auto partitions = base::json::json_whole_number_text(member_or_null(properties, "partitionCount")))
        element.properties[std::string(model::kEventhubPartitions)] = std::move(*partitions);
    if (auto days = base::json::json_whole_number_text(member_or_null(properties, "messageRetentionInDays")))
        element.properties[std::string(model::kEventhubRetentionDays)] = std::move(*days);
    if (!host.empty())
        element.properties[std::string(model::kKafkaTopic)] = fmt::format("kafka://{}:9093/{}", host, name);
    // Joins the names in listing order. The comma depends on text already gathered, so a nameless
    // group leaves no gap: "a", "" and "b" give "a, b".
    std::string groups;
    for (const Value& group : listing.consumer_groups) {
        const std::string group_name = json_text_or_empty(group, "name");
        if (group_name.empty()) continue;
        if (!groups.empty()) groups += ", ";
        groups += group_name;
    }
    if (!groups.empty()) element.properties[std::string(model::kEventhubConsumerGroups)] = std::move(groups);
    return element;
}

// Adds the storage account and the flow into it, and appends the account to `members`. Nothing is
// added when Capture is off or names no account.
void add_capture(merge::ImportAccumulator& accumulator, const Value& hub, const std::string& hub_id,
                 std::vector<std::string>& members) {
    const Value& capture = member_or_null(member_or_null(hub, "properties"), "captureDescription");
    // Compares with a JSON boolean, so a missing flag or the text "true" doesn't count as enabled.
    if (member_or_null(capture, "enabled") != Value(true)) return;
    const Value& destination = member_or_null(member_or_null(capture, "destination"), "properties");
    const std::string account = json_text_or_empty(destination, "storageAccountResourceId");
    if (account.empty()) return;
    const std::size_t slash = account.rfind('/');
    // The account's name is the last part of its resource id: "/x/storageAccounts/logs" gives
    // "logs", and an id without a slash is used whole.
    std::string name = slash == std::string::npos ? account : account.substr(slash + 1);
    const std::string account_id =
        merge::add_element(accumulator, azure_element(account, ElementKind::storage, std::move(name), "Azure Storage"));
    const std::string container = json_text_or_empty(destination, "blobContainer");
    // The flow is labelled with the blob container where one is given, so hubs writing to the same
    // account can still be told apart. Both branches are made string_views to give the conditional
    // one type without copying.
    merge::add_relationship_str(accumulator, vocabulary::RelKind::data_flow, hub_id, account_id,
                                container.empty() ? std::string_view("Capture") : std::string_view(container),
                                "Event Hubs Capture");
    members.push_back(account_id);
}

} // namespace

merge::ImportResult map_event_hubs(const std::vector<NamespaceListing>& namespaces) {
    merge::ImportAccumulator accumulator("Azure Event Hubs");
    std::vector<std::string> members;
    for (const NamespaceListing& listing : namespaces) {
        const Value& space = listing.space;
        Element element = azure_element(json_text_or_empty(space, "id"), ElementKind::event_stream,
                                        json_text_or_empty(space, "name"), "Azure Event Hubs");
        element.properties[std::string(model::kAzureType)] = "microsoft.eventhub/namespaces";
        // Worked out once per namespace and handed to every hub below, so the namespace's host
        // identity and its hubs' topic keys agree.
        const std::string host = namespace_host(space);
        if (!host.empty()) element.properties[std::string(model::kIdentityHost)] = host;
        const Value& sku = member_or_null(member_or_null(space, "sku"), "name");
        if (sku.is_string()) element.properties[std::string(model::kAzureSku)] = sku.get<std::string>();
        // The id returned here, not one built again from the resource id, becomes the hubs'
        // parent.
        const std::string namespace_id = merge::add_element(accumulator, std::move(element));
        members.push_back(namespace_id);
        for (const HubListing& hub : listing.hubs) {
            const std::string hub_id = merge::add_element(accumulator, hub_element(hub, namespace_id, host));
            members.push_back(hub_id);
            add_capture(accumulator, hub.hub, hub_id, members);
        }
    }
    // Reads the accumulator for the ancestors and so must come before the move into finish_import.
    // The view is passed on whatever the number of namespaces.
    merge::ImportViewSpec view{.id = "view-eventhubs",
                               .name = "Event Hubs \u00b7 namespaces",
                               .description = "Event Hubs namespaces, hubs, consumer groups and where Capture writes.",
                               .viewpoint = vocabulary::Viewpoint::integration,
                               .element_ids = merge::with_ancestors(accumulator, std::move(members))};
    return merge::finish_import(std::move(accumulator), "event-hubs", {}, {std::move(view)});
}

} // namespace quav::core::sources
