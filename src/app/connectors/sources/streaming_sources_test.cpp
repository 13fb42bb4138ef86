#include "app/connectors/sources/streaming_sources.hpp"
#include "base/json/full_value.hpp"

#include "app/connectors/sources/source_import.hpp"
#include "app/connectors/sources/source_service_test_support.hpp"
#include "base/unicode_text.hpp"
#include "core/sources/mapping_test_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace quav::app::connectors::sources {
namespace {

using base::json::Value;
using core::sources::Source;
using core::sources::testing::find;
using testing::Captured;
using testing::error_text;
using testing::SourceService;

Source::SchemaRegistry registry(std::string url, std::string key = "", std::string secret = "",
                                std::string cluster = "") {
    return {.url = std::move(url),
            .key = base::Secret(std::move(key)),
            .secret = base::Secret(std::move(secret)),
            .cluster = std::move(cluster)};
}

std::vector<std::string> urls(const std::vector<Value>& log) {
    std::vector<std::string> out;
    for (const Value& line : log) out.push_back(line["url"].get<std::string>());
    return out;
}

TEST_F(SourceService, SchemaRegistryReadsEachSubjectsLatestVersionAndCountsFailures) {
    Captured captured;
    const auto read = import_schema_registry(
        registry(fmt::format(" {}/registry/main// ", origin()), " ann ", "  pw  ", " PLAINTEXT://Broker:9092 "),
        captured.sink());
    ASSERT_TRUE(read) << error_text(read);
    const auto log = requests();
    EXPECT_EQ(urls(log), (std::vector<std::string>{"/registry/main/subjects",
                                                   "/registry/main/subjects/orders-value/versions/latest",
                                                   "/registry/main/subjects/orders-key/versions/latest",
                                                   "/registry/main/subjects/a%2Fb%20c/versions/latest",
                                                   "/registry/main/subjects/gone/versions/latest"}));
    for (const Value& line : log) EXPECT_EQ(line["headers"]["authorization"], "Basic YW5uOnB3") << line["url"];
    EXPECT_EQ(captured.progress,
              (std::vector<std::string>{"Reading subjects\u2026", "Reading schemas (0 of 4)\u2026"}));
    EXPECT_EQ(read->messages, (std::vector<std::string>{"Read 3 schema subjects.", "1 subject(s) could not be read."}));
    const auto* orders = find(read->import, "kafka:Broker:9092/orders");
    ASSERT_NE(orders, nullptr);
    ASSERT_EQ(orders->columns.size(), 2U);
    EXPECT_EQ(orders->columns[0].key, "pk");
    EXPECT_EQ(orders->properties.at("schema.record"), "com.acme.Order");
    EXPECT_NE(find(read->import, "kafka:Broker:9092/a/b c"), nullptr);
    EXPECT_EQ(find(read->import, "kafka:Broker:9092")->properties.at("schema.registry"), origin() + "/registry/main");
    // A subject that failed is not gone from the cluster: nothing may turn stale.
    EXPECT_TRUE(read->import.scope_ids.empty());
}

TEST_F(SourceService, SchemaRegistryCapsSubjectsAndReportsEveryFiftieth) {
    Captured captured;
    const auto read = import_schema_registry(registry(origin() + "/registry/many"), captured.sink());
    ASSERT_TRUE(read) << error_text(read);
    const auto log = requests();
    EXPECT_EQ(log.size(), 2001U);
    EXPECT_EQ(log.back()["url"], "/registry/many/subjects/s1999/versions/latest");
    EXPECT_TRUE(log.back()["headers"].empty());
    ASSERT_EQ(captured.progress.size(), 41U);
    EXPECT_EQ(captured.progress[1], "Reading schemas (0 of 2500)\u2026");
    EXPECT_EQ(captured.progress[2], "Reading schemas (50 of 2500)\u2026");
    EXPECT_EQ(captured.progress.back(), "Reading schemas (1950 of 2500)\u2026");
    EXPECT_EQ(read->messages, std::vector<std::string>{"Read 2000 schema subjects."});
    EXPECT_TRUE(read->import.scope_ids.empty());
}

TEST_F(SourceService, SchemaRegistryEndsOrGoesOnAsTheSubjectListAnswers) {
    struct Case {
        std::string what;
        std::string url;
        std::string key;
        std::string outcome;
        std::size_t requests;
    };
    const std::vector<Case> cases = {
        {"an object lists no subjects", origin() + "/registry/object", "", "Read 0 schema subjects.", 1},
        {"refused sign-in", origin() + "/registry/locked", "k",
         "sign-in failed: Schema registry did not accept the credentials (401 Unauthorized)", 1},
        {"not an address", "ftp://r.example", "", "'ftp://r.example' is not an http(s) address", 0},
        {"a user in the address", "https://ann:pw@r.example/", "",
         "credentials in the address are not accepted: enter it as 'https://r.example'", 0},
        {"a key over plain http to another host", "http://r.example", "k",
         "Schema registry credentials are only sent over https (or to 127.0.0.1)", 0},
    };
    for (const Case& c : cases) {
        std::ofstream(*log_, std::ios::trunc);
        const auto read = import_schema_registry(registry(c.url, c.key, "s"), [](const std::string&) {});
        EXPECT_EQ(read ? read->messages.at(0) : error_text(read), c.outcome) << c.what;
        EXPECT_EQ(requests().size(), c.requests) << c.what;
    }
}

Source::EventHubs event_hubs(std::string subscription, std::string token = "arm-token") {
    return {.auth = {.variant = core::connectors::EntraAuth::Token{.token = base::Secret(std::move(token))}},
            .subscription = std::move(subscription)};
}

TEST_F(SourceService, EventHubsReadsNamespacesHubsAndGroupsBySafeIdsOnTheResourceManager) {
    Captured captured;
    SourceOutcome outcome;
    {
        auto read = import_source({.variant = event_hubs(" SampleSubscription ")}, {}, captured.sink());
        ASSERT_TRUE(read) << core::model::fmt_core_error(read.error());
        outcome = std::move(*read);
    }
    const auto log = requests();
    const std::string space =
        "/subscriptions/SampleSubscription/resourceGroups/ResurceGroupSample/providers/Microsoft.EventHub/namespaces/"
        "NamespaceSample";
    EXPECT_EQ(urls(log),
              (std::vector<std::string>{
                  "/subscriptions/SampleSubscription/providers/Microsoft.EventHub/namespaces?api-version=2024-01-01",
                  "/subscriptions/SampleSubscription/providers/Microsoft.EventHub/namespaces?api-version=2024-01-01&$"
                  "skiptoken=2",
                  space + "/eventhubs?api-version=2024-01-01",
                  "/subscriptions/e2f361f0-3b27-4503-a9cc-21cfba380093/resourceGroups/Default-NotificationHubs-"
                  "AustraliaEast/providers/Microsoft.EventHub/namespaces/sdk-Namespace-716/eventhubs/sdk-EventHub-10/"
                  "consumergroups?api-version=2024-01-01",
                  "/subscriptions/SampleSubscription/resourceGroups/RG/providers/Microsoft.EventHub/namespaces/second/"
                  "eventhubs?api-version=2024-01-01"}));
    for (const Value& line : log) {
        EXPECT_EQ(line["host"], "127.0.0.1") << line["url"];
        EXPECT_EQ(line["headers"]["authorization"], "Bearer arm-token") << line["url"];
    }
    EXPECT_EQ(captured.progress,
              (std::vector<std::string>{"Reading Event Hubs namespaces\u2026", "Reading hubs in NamespaceSample\u2026",
                                        "Reading hubs in second\u2026"}));
    EXPECT_EQ(outcome.messages, std::vector<std::string>{"Read 2 Event Hubs namespaces with 2 hubs."});
    const auto& import = std::get<core::merge::ImportResult>(outcome.outcome);
    const auto* sample = find(import, "azure:" + base::ascii_lower(space));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->properties.at("key.host"), "namespacesample.servicebus.windows-int.net");
    EXPECT_NE(find(import, "azure:/subscriptions/samplesubscription/resourcegroups/rg/providers/microsoft.eventhub/"
                           "namespaces/second"),
              nullptr);
}

TEST_F(SourceService, EventHubsEndsWithoutNamespacesOrSignIn) {
    struct Case {
        std::string subscription;
        std::string token;
        std::string error;
        std::size_t requests;
    };
    const std::string none = "no Event Hubs namespaces in that subscription (or no permission to read them)";
    const std::vector<Case> cases = {
        {"unsafe", "arm-token", none, 1},
        {"empty", "arm-token", none, 1},
        {"locked", "arm-token",
         "sign-in failed: Azure Resource Manager did not accept the credentials (401 Unauthorized)", 1},
        {"SampleSubscription", "wrong",
         "sign-in failed: Azure Resource Manager did not accept the credentials (401 Unauthorized)", 1},
        {"-a", "arm-token", "Subscription may only use letters, digits and - _ . : / @", 0},
        {"a b", "arm-token", "Subscription may only use letters, digits and - _ . : / @", 0},
        {"", "arm-token", "Subscription may only use letters, digits and - _ . : / @", 0},
    };
    for (const Case& c : cases) {
        std::ofstream(*log_, std::ios::trunc);
        const auto read = import_event_hubs(event_hubs(c.subscription, c.token), [](const std::string&) {});
        EXPECT_EQ(error_text(read), c.error) << c.subscription;
        EXPECT_EQ(requests().size(), c.requests) << c.subscription;
    }
}

TEST_F(SourceService, EventHubsFollowsALinkBackToAPageItGaveOnce) {
    const auto read = import_event_hubs(event_hubs("loop"), [](const std::string&) {});
    ASSERT_TRUE(read) << error_text(read);
    EXPECT_EQ(read->messages, std::vector<std::string>{"Read 1 Event Hubs namespace with 0 hubs."});
    EXPECT_EQ(requests().size(), 2U); // the namespaces once, then the one namespace's hubs
}

TEST(ArmNextPage, OnlyLinksOnTheResourceManagerOrigin) {
    // Without a local override the endpoint is the public cloud's.
    if (std::getenv("RUVEK_BASE_URL_ARM") != nullptr) GTEST_SKIP() << "RUVEK_BASE_URL_ARM is set, so the endpoint is not the public cloud's";
    EXPECT_EQ(arm_next_page("https://management.azure.com/subscriptions/s?api-version=2024-01-01&$skiptoken=x"),
              "https://management.azure.com/subscriptions/s?api-version=2024-01-01&$skiptoken=x");
    for (const char* link : {"https://management.azure.com.evil.example/subscriptions/s",
                             "https://user@management.azure.com/subscriptions/s", "http://management.azure.com/s",
                             "https://evil.example/subscriptions/s", "https://management.azure.com:8443/s"})
        EXPECT_EQ(arm_next_page(link), std::nullopt) << link;
}

} // namespace
} // namespace quav::app::connectors::sources
