#include "core/connectors/connection_state.hpp"
#include "core/snowflake/snowflake_connection.hpp"

#include "base/json/parse.hpp"
#include "core/sqlserver/sqlserver_records.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

namespace quav::core::connectors {
namespace {

namespace json = base::json;

struct FakeClient {
    std::string host;
};

TEST(ConnectionState, AListingKeepsItsCopyAfterDisconnect) {
    DatabricksState<FakeClient> state;
    EXPECT_EQ(dbx_client_or_error(state).error(), "connect to a Databricks workspace first");
    EXPECT_EQ(dbx_connection_or_error(state).error(), "connect to Databricks first (Connect → Databricks)");

    auto client = std::make_shared<FakeClient>(FakeClient{"https://w"});
    state.store({"https://w", base::Secret(std::string("dapi-1")), client});
    auto listing = dbx_client_or_error(state);
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(client.use_count(), 3); // ours, the state's, the listing's

    std::thread running([copy = std::move(*listing)]() mutable {
        EXPECT_EQ(copy.token.reveal(), "dapi-1");
        EXPECT_EQ(copy.client->host, "https://w");
    });
    dbx_disconnect(state);
    running.join();
    EXPECT_EQ(client.use_count(), 1); // the state and the finished listing let go
    EXPECT_EQ(dbx_client_or_error(state).error(), "connect to a Databricks workspace first");
    dbx_disconnect(state); // nothing connected: changes nothing
}

TEST(ConnectionState, SnowflakeCopiesAreTheirOwn) {
    SnowflakeState state;
    EXPECT_FALSE(current_snowflake_connection(state).has_value());
    auto read = json::from_value<snowflake::Connection>(*json::parse(
        R"({"account":"acme","token":"tok-9f","key_pair":{"user":"u","key_path":"/k","passphrase":"pp"}})"));
    ASSERT_TRUE(read.has_value()) << read.error().message;
    store_snowflake_connection(state, *read);
    auto current = current_snowflake_connection(state);
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->token.reveal(), "tok-9f");
    EXPECT_NE(current->token.reveal().data(), read->token.reveal().data());
    EXPECT_EQ(current->key_pair->passphrase.reveal(), "pp");
    snowflake_disconnect(state);
    EXPECT_FALSE(current_snowflake_connection(state).has_value());
    EXPECT_EQ(current->token.reveal(), "tok-9f"); // a copy handed out lives on until dropped

    auto oauth = json::from_value<snowflake::Connection>(*json::parse(
        R"({"account":"acme","external_oauth":{"scope":"api://s","auth":{"method":"service_principal_secret",
            "tenant":"t","client_id":"c","secret":"sp-secret"}}})"));
    ASSERT_TRUE(oauth.has_value()) << oauth.error().message;
    auto clone = snowflake::clone_snowflake_connection(*oauth);
    EXPECT_FALSE(clone.key_pair);
    const auto& secret = std::get<connectors::EntraAuth::ServicePrincipalSecret>(clone.external_oauth->auth.variant);
    EXPECT_EQ(secret.secret.reveal(), "sp-secret");
    clone.token = base::Secret(std::string("changed"));
    EXPECT_TRUE(oauth->token.empty());
}

TEST(ConnectionState, FindByNameIsExact) {
    struct Profile {
        std::string name;
        std::string host;
    };
    const std::vector<Profile> profiles{{"dev", "a"}, {"DEV", "b"}, {"dev", "c"}};
    EXPECT_EQ(find_by_name(profiles, "dev")->host, "a");
    EXPECT_EQ(find_by_name(profiles, "DEV")->host, "b");
    EXPECT_FALSE(find_by_name(profiles, "Dev").has_value());
}

// Connection records carry secrets: the whole argument tells wrong values by kind alone, and
// skipping certificate checks stays off unless asked for.
TEST(ConnectionRecords, ReadQuietlyAndSafely) {
    struct Case {
        const char* json;
        const char* outcome;
    };
    auto sf = [](std::string_view text) {
        auto r = json::from_value<snowflake::Connection>(*json::parse(text));
        return r ? std::string("read") : r.error().message;
    };
    auto sql = [](std::string_view text) {
        auto r = json::from_value<sqlserver::Connection>(*json::parse(text));
        return r ? std::string("read") : r.error().message;
    };
    EXPECT_EQ(sf(R"({"account":"a"})"), "read");
    EXPECT_EQ(sf(R"({"token":"t"})"), "missing field `account`");
    EXPECT_EQ(sf(R"({"account":"tok-9f-acct","role":["tok-9f"]})"), "invalid type: sequence, expected a string");
    EXPECT_EQ(sf(R"({"account":5})"), "invalid type: an integer, expected a string");
    EXPECT_EQ(sf(R"({"account":"a","token_type":"tok-9f"})"), "unknown variant, expected `pat` or `oauth`");
    EXPECT_EQ(sf(R"({"account":"a","key_pair":{"user":"u"}})"), "missing field `key_path`");
    EXPECT_EQ(sf(R"({"account":"a","external_oauth":{"scope":"s","auth":"eyJ-s"}})"),
              "invalid type: a string, expected internally tagged enum EntraAuth");
    EXPECT_EQ(sf(R"({"account":"a","external_oauth":{"scope":"s"}})"), "missing field `auth`");
    EXPECT_EQ(sql(R"({"server":"s"})"), "missing field `auth`");
    EXPECT_EQ(
        sql(R"({"server":"s","auth":{"method":"connection_string","value":"Server=x;Password=pw"},"trust_server_certificate":"yes"})"),
        "invalid type: a string, expected a boolean");
    EXPECT_EQ(sql(R"({"server":"s","auth":{"method":1}})"), "invalid type: an integer, expected variant identifier");

    auto conn = json::from_value<sqlserver::Connection>(*json::parse(R"({"server":"s","auth":{"method":"windows"}})"));
    ASSERT_TRUE(conn.has_value());
    EXPECT_FALSE(conn->trust_server_certificate);
    auto snow = json::from_value<snowflake::Connection>(*json::parse(R"({"account":"a","token_type":"oauth"})"));
    ASSERT_TRUE(snow.has_value());
    EXPECT_EQ(snow->token_type, snowflake::SnowflakeTokenType::oauth);
    EXPECT_FALSE(snow->key_pair.has_value());
}

} // namespace
} // namespace quav::core::connectors
