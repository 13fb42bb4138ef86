/*
 * Reads JSON text into connection records and compares the outcome, either success or the exact
 * error message. The messages matter as much as the values, because a rejected argument may
 * contain a token that must not be repeated to the user.
 */
#include "base/json/full_value.hpp"
#include "core/snowflake/snowflake_records.hpp"

#include "base/json/parse.hpp"
#include "base/json/record.hpp"
#include "core/connectors/record_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quav::core::snowflake {
namespace {

namespace json = base::json;

// Connection records carry secrets: the whole argument tells wrong values by kind alone.
TEST(SnowflakeRecords, ConnectionsReadQuietlyAndSafely) {
    // Gives "read" on success and the error message otherwise, so both outcomes are compared as
    // plain strings.
    const auto sf = connectors::testing::read_outcome<Connection>;
    EXPECT_EQ(sf(R"({"account":"a"})"), "read");
    EXPECT_EQ(sf(R"({"token":"t"})"), "missing field `account`");
    // The token-like text sits inside the wrongly typed value; the message names only the kind, a
    // sequence, and not its content.
    EXPECT_EQ(sf(R"({"account":"tok-9f-acct","role":["tok-9f"]})"), "invalid type: sequence, expected a string");
    EXPECT_EQ(sf(R"({"account":5})"), "invalid type: an integer, expected a string");
    // The rejected name is left out of the message, which lists only the accepted ones.
    EXPECT_EQ(sf(R"({"account":"a","token_type":"tok-9f"})"), "unknown variant, expected `pat` or `oauth`");
    EXPECT_EQ(sf(R"({"account":"a","key_pair":{"user":"u"}})"), "missing field `key_path`");
    EXPECT_EQ(sf(R"({"account":"a","external_oauth":{"scope":"s","auth":"eyJ-s"}})"),
              "invalid type: a string, expected internally tagged enum EntraAuth");
    EXPECT_EQ(sf(R"({"account":"a","external_oauth":{"scope":"s"}})"), "missing field `auth`");

    auto snow = json::from_value<Connection>(*json::parse(R"({"account":"a","token_type":"oauth"})"));
    ASSERT_TRUE(snow.has_value());
    EXPECT_EQ(snow->token_type, SnowflakeTokenType::oauth);
    // A missing key pair leaves the optional unset, not filled with an empty record.
    EXPECT_FALSE(snow->key_pair.has_value());
}

// Read by name alone or as a one-key object holding null, as the model text format is.
TEST(SnowflakeRecords, TokenTypeByNameOrOneKeyObject) {
    for (const char* text : {R"("oauth")", R"({"oauth":null})"}) {
        auto token_type = json::from_value<SnowflakeTokenType>(*json::parse(text));
        ASSERT_TRUE(token_type.has_value()) << text;
        EXPECT_EQ(*token_type, SnowflakeTokenType::oauth);
    }
}

} // namespace
} // namespace quav::core::snowflake
