/*
 * Follows a connection through the locked state: stored, handed out as a copy, then cleared. It
 * checks that every copy owns its secrets, so that neither a disconnect nor a change to one copy
 * reaches another. The second half checks the same for a clone whose secret lies inside the
 * external sign-in.
 */
#include "base/json/full_value.hpp"
#include "core/snowflake/snowflake_state.hpp"

#include "base/json/parse.hpp"
#include "core/snowflake/snowflake_connection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace quav::core::snowflake {
namespace {

namespace json = base::json;

TEST(SnowflakeState, CopiesAreTheirOwn) {
    SnowflakeState state;
    EXPECT_FALSE(current_snowflake_connection(state).has_value());
    auto read = json::from_value<Connection>(*json::parse(
        R"({"account":"acme","token":"tok-9f","key_pair":{"user":"u","key_path":"/k","passphrase":"pp"}})"));
    ASSERT_TRUE(read.has_value()) << read.error().message;
    store_snowflake_connection(state, *read);
    auto current = current_snowflake_connection(state);
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->token.reveal(), "tok-9f");
    // Different addresses show that the token bytes were duplicated and not shared.
    EXPECT_NE(current->token.reveal().data(), read->token.reveal().data());
    EXPECT_EQ(current->key_pair->passphrase.reveal(), "pp");
    snowflake_disconnect(state);
    EXPECT_FALSE(current_snowflake_connection(state).has_value());
    EXPECT_EQ(current->token.reveal(), "tok-9f"); // a copy handed out lives on until dropped

    auto oauth = json::from_value<Connection>(*json::parse(
        R"({"account":"acme","external_oauth":{"scope":"api://s","auth":{"method":"service_principal_secret",
            "tenant":"t","client_id":"c","secret":"sp-secret"}}})"));
    ASSERT_TRUE(oauth.has_value()) << oauth.error().message;
    auto clone = clone_snowflake_connection(*oauth);
    // Cloning does not turn an absent key pair into an empty one.
    EXPECT_FALSE(clone.key_pair);
    // std::get throws if the clone holds another alternative, so this also checks that the sign-in
    // method survived.
    const auto& secret = std::get<connectors::EntraAuth::ServicePrincipalSecret>(clone.external_oauth->auth.variant);
    EXPECT_EQ(secret.secret.reveal(), "sp-secret");
    clone.token = base::Secret(std::string("changed"));
    // The source was read without a token and must still have none after the clone was given one.
    EXPECT_TRUE(oauth->token.empty());
}

} // namespace
} // namespace quav::core::snowflake
