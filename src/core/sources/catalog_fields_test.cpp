/*
 * Feeds small JSON literals to the catalog readers, the BI list readers and the Qlik column
 * reader, and compares whole results. The inputs mix good entries with empty, missing and mistyped
 * ones, because the readers differ in which of these they drop and which they keep as an empty
 * text.
 */
#include "base/json/full_value.hpp"
#include "core/sources/bi_platforms.hpp"
#include "core/sources/catalog_fields.hpp"
#include "core/sources/qlik_mapping.hpp"

#include <gtest/gtest.h>

namespace quav::core::sources {
namespace {

using base::json::Value;

TEST(CatalogFields, AtlasLabels) {
    // Six items give three labels: the first two merge once the prefix is gone, the bare prefix
    // and the empty object vanish, and a dot inside a name survives, keeping "personal.name" apart
    // from "personal name".
    EXPECT_EQ(atlas_classification_labels(Value::parse(
                  R"([{"typeName":"MICROSOFT.PERSONAL_NAME"},{"typeName":"PERSONAL_NAME"},{"typeName":"MICROSOFT.PERSONAL.NAME"},
                      {"typeName":"MICROSOFT."},{"typeName":"MICROSOFT.GOVERNMENT.US_SOCIAL_SECURITY_NUMBER"},{}])")),
              (std::set<std::string>{"government.us social security number", "personal name", "personal.name"}));
    const std::map<std::string, std::string, std::less<>> names{{"g1", "Customer"}, {"g2", ""}};
    // The empty text skips its item although g1 is known, g2 is known but has an empty name, and
    // the number 5 is no text, so that item falls back to g1 and "Customer" appears twice.
    EXPECT_EQ(atlas_reference_labels(Value::parse(R"([{"displayText":"","guid":"g1"},{"guid":"g1"},{"guid":"g2"},
                                                     {"displayText":"Revenue"},{"displayText":5,"guid":"g1"}])"),
                                     names),
              (std::vector<std::string>{"Customer", "Revenue", "Customer"}));
    EXPECT_EQ(atlas_contact_labels(Value::parse(R"([{"info":"","id":"1234"},{},{"info":"Ann","id":"9"}])")),
              (std::vector<std::string>{"1234", "Ann"}));
    // The numeric guid, the missing guid and the unresolved "b" are all passed over.
    EXPECT_EQ(atlas_reference_names(Value::parse(R"([{"guid":"a"},{"guid":1},{},{"guid":"b"}])"), {{"a", "A"}}),
              std::vector<std::string>{"A"});
}

TEST(CatalogFields, PathsKeysPeopleAndNames) {
    // "Tables" survives because the container words are compared with exact case.
    EXPECT_EQ(databricks_path_parts({"catalogs", "main", "schemas", "sales", "tables", "orders", "Tables"}),
              (std::vector<std::string_view>{"main", "sales", "orders", "Tables"}));
    EXPECT_EQ(alation_key_parts("7.sales.public.orders"), (std::vector<std::string_view>{"sales", "public", "orders"}));
    EXPECT_EQ(alation_key_parts("7"), std::vector<std::string_view>{});
    EXPECT_EQ(alation_key_parts("7.a..b"), (std::vector<std::string_view>{"a", "", "b"}));
    // The second person has no name, so the type "user" is used before the id. The owner field's
    // value is not a list and adds nobody; the "Tag" field is neither steward nor owner.
    EXPECT_EQ(alation_people(Value::parse(R"([{"field_name":"Data Steward","value":[{"name":"Ana"},{"otype":"user","oid":12}]},
                                             {"field_name":"Business Owner","value":"x"},{"field_name":"Tag","value":[{"name":"no"}]}])")),
              (std::vector<std::string>{"Ana", "user"}));
    // The index holds pointers, so these values must outlive the call below.
    const Value first = Value::parse(R"({"displayName":"","name":"One"})");
    const Value third = Value::parse(R"({"displayName":"Three"})");
    // Id "2" is not in the index and keeps an empty place between the other two.
    EXPECT_EQ(collibra_display_names({"1", "2", "3"}, {{"1", &first}, {"3", &third}}),
              (std::vector<std::string>{"One", "", "Three"}));
}

TEST(CatalogFields, BiReaders) {
    EXPECT_EQ(collect_json_item_labels(Value::parse(R"([{"name":"a"},{},{"name":"c"}])")),
              (std::vector<std::string>{"a", "", "c"}));
    // Two tiles reach the same explore by different members and count once; the text tile has no
    // query and adds nothing.
    EXPECT_EQ(dashboard_explores({Value::parse(R"({"query":{"model":"m","view":"v"}})"),
                                  Value::parse(R"({"result_maker":{"query":{"model":"m","view":"v"}}})"),
                                  Value::parse(R"({"title":"text tile"})")}),
              std::set<std::string>{"looker:explore:m/v"});
    // Two columns are expected for "Orders": "low" names its source table in another case, and
    // "sys" is marked as a system field.
    const Value fields = Value::parse(R"([
        {"name":"id","src_tables":["Orders","Customers"],"tags":["$key","$numeric","$integer"]},
        {"name":"low","src_tables":["orders"],"tags":["$text"]},
        {"name":"sys","src_tables":["Orders"],"is_system":true},
        {"name":"ascii","src_tables":["Orders"],"tags":["$ascii"]}])");
    const auto columns = qlik_table_columns(fields, "Orders");
    // Stops the test on a wrong count, since the lines below index both columns.
    ASSERT_EQ(columns.size(), 2u);
    // The type comes from "$numeric", although "$key" stands before it and "$integer" after it.
    EXPECT_EQ(columns[0].data_type, "numeric");
    // "$ascii" alone gives no data type.
    EXPECT_EQ(columns[1].data_type, "");
    EXPECT_FALSE(columns[0].nullable);
}

} // namespace
} // namespace quav::core::sources
