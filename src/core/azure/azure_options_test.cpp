/*
 * Checks how AzureOptions is read from JSON: which texts are accepted, the exact refusal messages,
 * and the values an empty object leaves in place.
 */
#include "base/json/full_value.hpp"
#include "core/azure/azure_options.hpp"

#include "base/json/parse.hpp"
#include "core/connectors/record_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quav::core::azure {
namespace {

namespace json = base::json;

using connectors::testing::read_outcome;

TEST(AzureOptions, ReadOrRefuse) {
    struct Case {
        const char* json;
        std::string (*read)(std::string_view);
        const char* outcome;
    };
    // A whole number written as 7.0 is still refused for the unsigned field, while 0 is accepted,
    // so no lower limit applies at this stage. A null "auth" is an error and does not count as
    // left out.
    const Case cases[] = {
        {R"({})", read_outcome<AzureOptions>, "read"},
        {R"({"runtime_days":7.0})", read_outcome<AzureOptions>, "invalid type: floating point `7.0`, expected u32"},
        {R"({"runtime_days":-1})", read_outcome<AzureOptions>, "invalid value: integer `-1`, expected u32"},
        {R"({"runtime_days":0})", read_outcome<AzureOptions>, "read"},
        {R"({"subscriptions":[1]})", read_outcome<AzureOptions>, "invalid type: integer `1`, expected a string"},
        {R"({"auth":null})", read_outcome<AzureOptions>,
         "invalid type: null, expected internally tagged enum EntraAuth"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.read(c.json), c.outcome) << c.json;
}

TEST(AzureOptions, Defaults) {
    auto options = json::from_value<AzureOptions>(*json::parse("{}"));
    ASSERT_TRUE(options.has_value());
    EXPECT_FALSE(options->include_app_settings);
    EXPECT_TRUE(options->include_data_factory && options->include_runtime && options->create_views);
    EXPECT_EQ(options->runtime_days, 7U);
    // Without "auth" the sign-in holds the variant's first alternative, so reordering the
    // alternatives would change the default.
    EXPECT_EQ(options->auth.variant.index(), 0U);
}

} // namespace
} // namespace quav::core::azure
