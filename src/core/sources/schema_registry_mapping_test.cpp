#include "base/json/full_value.hpp"
#include "core/sources/schema_registry_mapping.hpp"

#include "core/sources/mapping_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::sources {
namespace {

using base::json::Value;
using testing::find;

Value version(std::string subject, std::string schema, Value extra = Value::object()) {
    Value out = {{"subject", std::move(subject)}, {"schema", std::move(schema)}, {"version", 3}, {"id", 41}};
    out.update(extra);
    return out;
}

TEST(KafkaClusterHost, DropsAnySchemeUserQueryAndTrailingSlashes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"kafka://broker:9092/", "broker:9092"},
        {" SASL_SSL://broker:9093 ", "broker:9093"},
        {"PLAINTEXT://b:9092", "b:9092"},
        {"sasl_ssl://kafka://B.Example:9093//", "B.Example:9093"},
        {"SASL_SSL://user:pass@broker:9093", "broker:9093"},
        {"SASL_SSL://u@kafka://v@b:9093", "b:9093"},
        {"broker:9092?token=x", "broker:9092"},
        {"Broker-1:9092,broker-2:9092", "Broker-1:9092,broker-2:9092"},
        {"://broker", "://broker"},
    };
    for (const auto& [cluster, host] : cases) EXPECT_EQ(kafka_cluster_host(cluster), host) << cluster;
}

TEST(SchemaRegistryMapping, PairsKeyAndValueSubjectsIntoTopics) {
    const std::string avro_value =
        R"({"type":"record","name":"Order","namespace":"com.acme","doc":"One order","fields":[{"name":"total","type":["null","double"]}]})";
    const std::vector<Value> versions = {
        version("orders-value", avro_value),
        version("orders-key", R"({"type":"record","name":"K","fields":[{"name":"id","type":["null","long"]}]})"),
        version("payments", "syntax = \"proto3\";\nmessage Payment {\n  string id = 1;\n}\n",
                {{"schemaType", "PROTOBUF"}}),
        version("-value", R"({"type":"record","name":"Bare","namespace":"","fields":[]})"),
        version("only-key", R"({"properties":{"k":{"type":"string"}}})", {{"schemaType", "JSON"}}),
    };
    const auto result =
        map_schema_registry(versions, "SASL_SSL://broker:9093", "https://Reg.example/", SiteRead::whole);

    const auto* cluster = find(result, "kafka:broker:9093");
    ASSERT_NE(cluster, nullptr);
    EXPECT_EQ(cluster->name, "Kafka (broker:9093)");
    EXPECT_EQ(cluster->technology, "Kafka cluster");
    EXPECT_EQ(cluster->properties.at("schema.registry"), "https://Reg.example/");
    EXPECT_EQ(result.scope_ids, std::vector<std::string>{"kafka:broker:9093"});
    EXPECT_EQ(result.source, "schema-registry");

    const auto* orders = find(result, "kafka:broker:9093/orders");
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->parent, "kafka:broker:9093");
    EXPECT_EQ(orders->technology, "Kafka topic");
    EXPECT_EQ(orders->description, "One order");
    ASSERT_EQ(orders->columns.size(), 2U);
    EXPECT_EQ(orders->columns[0].name, "id");
    EXPECT_EQ(orders->columns[0].key, "pk");
    EXPECT_FALSE(orders->columns[0].nullable);
    EXPECT_EQ(orders->columns[1].name, "total");
    EXPECT_TRUE(orders->columns[1].nullable);
    const base::json::TextMap expected = {{"schema.id", "41"},
                                          {"schema.record", "com.acme.Order"},
                                          {"schema.subject", "orders-value"},
                                          {"schema.type", "avro"},
                                          {"schema.version", "3"}};
    EXPECT_EQ(orders->properties, expected);

    const auto* payments = find(result, "kafka:broker:9093/payments");
    ASSERT_NE(payments, nullptr);
    EXPECT_EQ(payments->properties.at("schema.type"), "protobuf");
    EXPECT_EQ(payments->properties.count("schema.record"), 0U);
    ASSERT_EQ(payments->columns.size(), 1U);
    EXPECT_EQ(payments->columns[0].key, "");

    const auto* bare = find(result, "kafka:broker:9093/");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->properties.at("schema.record"), "Bare");

    const auto* only_key = find(result, "kafka:broker:9093/only");
    ASSERT_NE(only_key, nullptr);
    EXPECT_TRUE(only_key->properties.empty());
    EXPECT_TRUE(only_key->description.empty());
    ASSERT_EQ(only_key->columns.size(), 1U);
    EXPECT_EQ(only_key->columns[0].key, "pk");

    ASSERT_EQ(result.views.size(), 1U);
    EXPECT_EQ(result.views[0].id, "view-kafka-broker-9093");
    EXPECT_EQ(result.views[0].name, "Kafka broker:9093 \u00b7 topics");
    EXPECT_EQ(result.views[0].viewpoint, vocabulary::Viewpoint::data_model);
    EXPECT_EQ(result.views[0].element_ids,
              (std::vector<std::string>{"kafka:broker:9093", "kafka:broker:9093/", "kafka:broker:9093/only",
                                        "kafka:broker:9093/orders", "kafka:broker:9093/payments"}));
}

TEST(SchemaRegistryMapping, ALaterVersionOfARoleReplacesAndMissingMembersReadEmpty) {
    const std::vector<Value> versions = {
        version("t", R"({"fields":[{"name":"old","type":"int"}]})"),
        version("t-value", R"({"fields":[{"name":"new","type":"int"}]})", {{"schemaType", ""}, {"version", nullptr}}),
        Value{{"schema", 5}},
    };
    const auto result = map_schema_registry(versions, "kafka.local:9092", "https://r.example", SiteRead::partial);
    const auto* topic = find(result, "kafka:kafka.local:9092/t");
    ASSERT_NE(topic, nullptr);
    ASSERT_EQ(topic->columns.size(), 1U);
    EXPECT_EQ(topic->columns[0].name, "new");
    EXPECT_EQ(topic->properties.at("schema.type"), "avro");
    EXPECT_EQ(topic->properties.at("schema.version"), "");
    const auto* unnamed = find(result, "kafka:kafka.local:9092/");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->properties.at("schema.subject"), "");
    EXPECT_TRUE(result.scope_ids.empty());
}

TEST(SchemaRegistryMapping, NoVersionsGiveTheClusterAloneAndTheStoredAddressKeepsNoQuery) {
    const auto result = map_schema_registry({}, "Kafka:9092", "https://r.example/base?key=abc#x", SiteRead::whole);
    ASSERT_EQ(result.elements.size(), 1U);
    EXPECT_EQ(result.elements[0].id, "kafka:Kafka:9092");
    EXPECT_EQ(result.elements[0].properties.at("schema.registry"), "https://r.example/base");
    EXPECT_TRUE(result.views.empty());
}

} // namespace
} // namespace quav::core::sources
