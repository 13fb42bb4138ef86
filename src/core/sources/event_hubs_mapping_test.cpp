/*
 * Runs map_event_hubs on two hand-built listings and on one read from recorded answers. The
 * hand-built ones use kSpace and hub(): their ids go in with capitals and are looked up in lower
 * case. They cover what the mapping drops as well as what it keeps: odd numbers, unnamed consumer
 * groups, Capture that is off, a namespace without a host.
 */
#include "core/sources/event_hubs_mapping.hpp"

#include "base/unicode_text.hpp"
#include "core/sources/mapping_test_support.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quav::core::sources {
namespace {

using base::json::Value;
using testing::find;

// A recording nests its answer under the status code, and only the body of the 200 answer is
// wanted. List answers still need ["value"] from the caller.
Value recorded_body(const std::string& name) {
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/sources/eventhub/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return Value::parse(text.str())["responses"]["200"]["body"];
}

// The capitals in S1, resourceGroups and NS1 make the lower-cased ids expected below a real check
// of the case folding.
const std::string kSpace = "/subscriptions/S1/resourceGroups/RG/providers/Microsoft.EventHub/namespaces/NS1";

Value hub(const std::string& name, Value properties) {
    return {{"id", kSpace + "/eventhubs/" + name}, {"name", name}, {"properties", std::move(properties)}};
}

TEST(EventHubsMapping, NamespaceHostKafkaTopicAndConsumerGroups) {
    // The second hub has numbers that must not be kept: 4.5 is no whole number, and
    // 18446744073709551615 is 2^64 - 1, beyond a signed 64-bit integer. Of the four consumer
    // groups, the one with an empty name and the one named by a number must drop out.
    NamespaceListing listing{
        .space = {{"id", kSpace},
                  {"name", "NS1"},
                  {"sku", {{"name", "Standard"}}},
                  {"properties", {{"serviceBusEndpoint", "sb://ns1:443/"}}}},
        .hubs = {{.hub = hub("orders", {{"partitionCount", 4}, {"messageRetentionInDays", 7}}),
                  .consumer_groups = {{{"name", "$Default"}}, {{"name", ""}}, {{"name", 3}}, {{"name", "billing"}}}},
                 {.hub = hub("odd", {{"partitionCount", 4.5}, {"messageRetentionInDays", 18446744073709551615ULL}}),
                  .consumer_groups = {}}}};
    const auto result = map_event_hubs({listing});
    const std::string space_id =
        "azure:/subscriptions/s1/resourcegroups/rg/providers/microsoft.eventhub/namespaces/ns1";
    const auto* space = find(result, space_id);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->name, "NS1");
    EXPECT_EQ(space->technology, "Azure Event Hubs");
    const base::json::TextMap space_properties = {{"azure.sku", "Standard"},
                                                  {"azure.type", "microsoft.eventhub/namespaces"},
                                                  {"key.azure", space_id.substr(6)},
                                                  {"key.host", "ns1"}};
    EXPECT_EQ(space->properties, space_properties);

    const auto* orders = find(result, space_id + "/eventhubs/orders");
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->parent, space_id);
    EXPECT_EQ(orders->technology, "Event hub");
    // The host is the namespace's, but the port is 9093 for Kafka, not the endpoint's 443.
    EXPECT_EQ(orders->properties.at("kafka.topic"), "kafka://ns1:9093/orders");
    EXPECT_EQ(orders->properties.at("eventhub.consumer_groups"), "$Default, billing");
    EXPECT_EQ(orders->properties.at("eventhub.partitions"), "4");
    EXPECT_EQ(orders->properties.at("eventhub.retention_days"), "7");

    const auto* odd = find(result, space_id + "/eventhubs/odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->properties.count("eventhub.partitions"), 0U);
    EXPECT_EQ(odd->properties.count("eventhub.retention_days"), 0U);
    EXPECT_EQ(odd->properties.count("eventhub.consumer_groups"), 0U);
    EXPECT_TRUE(result.scope_ids.empty());
    EXPECT_EQ(result.source, "event-hubs");
}

TEST(EventHubsMapping, CaptureAddsOneStorageAccountPerAccount) {
    const std::string account =
        "/subscriptions/S1/resourceGroups/RG/providers/Microsoft.Storage/storageAccounts/LakeRaw";
    // Takes enabled as a Value so that the text "true" can be passed as well as a boolean. A null
    // container leaves blobContainer out altogether instead of storing a null member.
    const auto capture = [&](Value enabled, std::string id, Value container) {
        Value destination = {{"storageAccountResourceId", std::move(id)}};
        if (!container.is_null()) destination["blobContainer"] = std::move(container);
        return Value{
            {"captureDescription", {{"enabled", std::move(enabled)}, {"destination", {{"properties", destination}}}}}};
    };
    // Only "a" and "b" may give a relationship: "off" is disabled, "text" has a string where a
    // boolean is needed, and "none" names no account. Both point to the same account and must
    // share one storage element.
    NamespaceListing listing{.space = {{"id", kSpace}, {"name", "NS1"}},
                             .hubs = {{.hub = hub("a", capture(true, account, nullptr)), .consumer_groups = {}},
                                      {.hub = hub("b", capture(true, account, "raw")), .consumer_groups = {}},
                                      {.hub = hub("off", capture(false, account, "x")), .consumer_groups = {}},
                                      {.hub = hub("text", capture("true", account, "x")), .consumer_groups = {}},
                                      {.hub = hub("none", capture(true, "", "x")), .consumer_groups = {}}}};
    const auto result = map_event_hubs({listing});
    const std::string account_id = "azure:" + base::ascii_lower(account);
    const auto* storage = find(result, account_id);
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->name, "LakeRaw");
    EXPECT_EQ(storage->kind, model::ElementKind::storage);
    EXPECT_EQ(storage->technology, "Azure Storage");
    ASSERT_EQ(result.relationships.size(), 2U);
    for (const auto& relationship : result.relationships) {
        EXPECT_EQ(relationship.target, account_id);
        EXPECT_EQ(relationship.kind, vocabulary::RelKind::data_flow);
        EXPECT_EQ(relationship.properties.at("evidence"), "Event Hubs Capture");
        // Hub "a" names no container and falls back to "Capture"; hub "b" shows its container.
        EXPECT_EQ(relationship.label, relationship.source.ends_with("/a") ? "Capture" : "raw");
    }
    // No host: no key.host on the namespace and no kafka.topic on its hubs.
    for (const auto& element : result.elements) {
        EXPECT_EQ(element.properties.count("key.host"), 0U);
        EXPECT_EQ(element.properties.count("kafka.topic"), 0U);
    }
    ASSERT_EQ(result.views.size(), 1U);
    EXPECT_EQ(result.views[0].id, "view-eventhubs");
    EXPECT_EQ(result.views[0].name, "Event Hubs \u00b7 namespaces");
    EXPECT_EQ(result.views[0].viewpoint, vocabulary::Viewpoint::integration);
    // Seven is the namespace, its five hubs and the one storage account; hubs without working
    // Capture still belong to the view.
    EXPECT_EQ(result.views[0].element_ids.size(), 7U);
}

TEST(EventHubsMapping, ReadsTheRecordedExamples) {
    NamespaceListing listing{
        .space = recorded_body("EHNameSpaceList.json")["value"][0],
        .hubs = {{.hub = recorded_body("EHEventHubGet.json"),
                  .consumer_groups = recorded_body("EHConsumerGroupListByEventHub.json")["value"]}}};
    const auto result = map_event_hubs({listing});
    const auto* space =
        find(result,
             "azure:/subscriptions/samplesubscription/resourcegroups/resurcegroupsample/providers/microsoft.eventhub/"
             "namespaces/namespacesample");
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->properties.at("key.host"), "namespacesample.servicebus.windows-int.net");
    EXPECT_EQ(space->properties.at("azure.sku"), "Standard");
    const auto* hub = find(result, "azure:/subscriptions/e2f361f0-3b27-4503-a9cc-21cfba380093/resourcegroups/"
                                   "default-notificationhubs-australiaeast/providers/microsoft.eventhub/namespaces/"
                                   "sdk-namespace-716/eventhubs/sdk-eventhub-10");
    ASSERT_NE(hub, nullptr);
    const auto& hub_element = *hub;
    EXPECT_EQ(hub_element.name, "sdk-EventHub-10");
    // The hub's own id lies under sdk-namespace-716, yet the host is that of the namespace it is
    // listed with, so it comes from the listing and not from the id. The topic keeps the hub's
    // capitals although the element id loses them.
    EXPECT_EQ(hub_element.properties.at("kafka.topic"),
              "kafka://namespacesample.servicebus.windows-int.net:9093/sdk-EventHub-10");
    EXPECT_EQ(hub_element.properties.at("eventhub.consumer_groups"), "$Default, sdk-consumergroup-5563");
    EXPECT_EQ(hub_element.properties.at("eventhub.partitions"), "4");
    ASSERT_NE(find(result, "azure:/subscriptions/e2f361f0-3b27-4503-a9cc-21cfba380093/resourcegroups/"
                           "default-storage-southcentralus/providers/microsoft.classicstorage/storageaccounts/"
                           "arjunteststorage"),
              nullptr);
    ASSERT_EQ(result.relationships.size(), 1U);
    EXPECT_EQ(result.relationships[0].label, "container");
}

} // namespace
} // namespace quav::core::sources
