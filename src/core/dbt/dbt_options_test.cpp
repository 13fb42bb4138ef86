/*
 * Checks the messages given when dbt options cannot be read from JSON, through one table that
 * serves both record types by holding the reading function for each case.
 */
#include "base/json/full_value.hpp"
#include "core/dbt/dbt_options.hpp"

#include "core/connectors/record_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quav::core::dbt {
namespace {

using connectors::testing::read_outcome;

TEST(DbtOptions, ReadOrRefuse) {
    struct Case {
        const char* json;
        std::string (*read)(std::string_view);
        const char* outcome;
    };
    // The wrong DbtCloud values must not appear in the outcome: 17 is told as "an integer" and the
    // host list as "sequence".
    const Case cases[] = {
        {R"({"path":null})", read_outcome<DbtOptions>, "invalid type: null, expected a string"},
        {R"({})", read_outcome<DbtCloud>, "missing field `account`"},
        {R"({"account":"1","host":"tok-9f.example","token":17})", read_outcome<DbtCloud>,
         "invalid type: an integer, expected a string"},
        {R"({"account":"tok-9f-acct","host":["tok-9f"],"token":"t"})", read_outcome<DbtCloud>,
         "invalid type: sequence, expected a string"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.read(c.json), c.outcome) << c.json;
}

} // namespace
} // namespace quav::core::dbt
