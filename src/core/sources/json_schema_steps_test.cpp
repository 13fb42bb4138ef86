/*
 * Checks which array items the two list readers keep, and that null pointers and non-arrays give
 * empty lists.
 */
#include "base/json/full_value.hpp"
#include "core/sources/json_schema_steps.hpp"

#include <gtest/gtest.h>

namespace quav::core::sources {
namespace {

using base::json::Value;
using Texts = std::vector<std::string_view>;

TEST(CollectJsonStrs, KeepsTextItemsInOrderRepeatsIncluded) {
    // Kept in a named variable because the returned views point into it.
    const Value array = Value::parse(R"(["id", 5, null, {"a": 1}, "id", "name"])");
    EXPECT_EQ(collect_json_strs(&array), (Texts{"id", "id", "name"}));
    EXPECT_TRUE(collect_json_strs(nullptr).empty());
    const Value object = Value::parse(R"({"id": "x"})");
    EXPECT_TRUE(collect_json_strs(&object).empty());
}

TEST(JsonSchemaTypeNames, LeavesOutNullAndOtherItems) {
    // The temporary document lives until the comparison is done, so the views still hold.
    EXPECT_EQ(json_schema_type_names(Value::parse(R"(["integer", "null", 3, "string"])")),
              (Texts{"integer", "string"}));
    EXPECT_TRUE(json_schema_type_names(Value::parse(R"(["null"])")).empty());
}

} // namespace
} // namespace quav::core::sources
