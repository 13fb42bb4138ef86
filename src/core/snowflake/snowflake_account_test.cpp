/*
 * Tables of typed account texts and expected results pin the host, the base address, the request
 * address and the key-pair identifier. Each row streams its input into the assertion, so a failure
 * names the text that caused it. The request address is checked from both sides: texts that must
 * pass with an exact result, and texts that must be refused as an input error.
 */
#include "core/snowflake/snowflake_account.hpp"

#include <gtest/gtest.h>

namespace quav::core::snowflake {
namespace {

// Covers outer spaces, a scheme typed twice, mixed case, trailing slashes and a copied console
// path. A blank text is no error at this level: it gives the bare domain, so a caller can't take a
// result as proof that an account was named.
TEST(SnowflakeAccount, HostOfWhatTheUserTyped) {
    const std::pair<std::string, std::string> cases[] = {
        {"XY12345", "xy12345.snowflakecomputing.com"},
        {"xy12345", "xy12345.snowflakecomputing.com"},
        {" https://https://Xy12345.SnowflakeComputing.com/// ", "xy12345.snowflakecomputing.com"},
        // A console address copied with an upper-case scheme is an address all the same.
        {"HTTPS://XY12345.snowflakecomputing.com", "xy12345.snowflakecomputing.com"},
        {"Https://http://xy12345", "xy12345.snowflakecomputing.com"},
        {"xy12345.snowflakecomputing.com/console#/home", "xy12345.snowflakecomputing.com"},
        {"xy12345.eu-west-1.privatelink.snowflakecomputing.com",
         "xy12345.eu-west-1.privatelink.snowflakecomputing.com"},
        {"   ", ".snowflakecomputing.com"},
    };
    for (const auto& [account, host] : cases) EXPECT_EQ(snowflake_account_host(account), host) << account;
}

TEST(SnowflakeAccount, BaseAddressesAndLocalTestServers) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"https://127.0.0.1:8443", "https://127.0.0.1:8443"},
        {"http://LocalHost:99", "http://LocalHost:99"},
        {"xy12345", "https://xy12345.snowflakecomputing.com"},
        {"", "https://.snowflakecomputing.com"},
        {"http://127.0.0.1", "https://127.0.0.1.snowflakecomputing.com"},
        {"http://127.0.0.1.evil.example:80", "https://127.0.0.1.evil.example:80.snowflakecomputing.com"},
        {"http://127.0.0.1:80@evil.example", "https://127.0.0.1:80@evil.example.snowflakecomputing.com"},
    };
    for (const auto& [account, base] : cases) EXPECT_EQ(snowflake_base_url(account), base) << account;
}

// The bearer token goes to the base address: a host that an address parser would end early, or
// read as a user part or a port, would carry it to another server.
TEST(SnowflakeAccount, RequestsGoOnlyToAccountHosts) {
    // The slash in "evil.example/" is dropped before the characters are checked, which leaves a
    // plain name that ends under the account domain.
    const std::pair<std::string, std::string> allowed[] = {
        {"xy12345.eu-west-1", "https://xy12345.eu-west-1.snowflakecomputing.com"},
        {"myorg-acct_1", "https://myorg-acct_1.snowflakecomputing.com"},
        {"evil.example/", "https://evil.example.snowflakecomputing.com"},
        {"http://127.0.0.1:4443", "http://127.0.0.1:4443"},
        {"https://localhost:4443/", "https://localhost:4443"},
    };
    for (const auto& [account, base] : allowed) EXPECT_EQ(snowflake_request_base(account).value(), base) << account;
    // Refused rows hold a character outside the permitted set, such as "#", "@", ":" or a line
    // break, or carry more text after a loopback port.
    for (const std::string account :
         {"evil.example#", "evil.example?", "user@evil.example", "evil.example:443", "evil.example\\", "evil example",
          "http://127.0.0.1:80@evil.example", "https://127.0.0.1:8443#x", "xy12345\n.evil"}) {
        const auto refused = snowflake_request_base(account);
        // Asserted rather than expected, so the test stops before error() is read from a result
        // that holds a value.
        ASSERT_FALSE(refused) << account;
        EXPECT_EQ(refused.error().kind, model::CoreError::Kind::Input);
    }
}

// Region and privatelink parts fall away with the cut at the first dot. That cut also copes with a
// suffix typed twice, since what remains of it follows the dot.
TEST(SnowflakeAccount, IdentifierOfKeyPairClaims) {
    const std::pair<std::string, std::string> cases[] = {
        {"xy12345", "XY12345"},
        {"xy12345.eu-west-1.privatelink.snowflakecomputing.com", "XY12345"},
        {"XY12345.eu-west-1", "XY12345"},
        {"myorg-acct1.snowflakecomputing.com", "MYORG-ACCT1"},
        {"https://myorg-acct1.snowflakecomputing.com.snowflakecomputing.com", "MYORG-ACCT1"},
    };
    for (const auto& [account, identifier] : cases)
        EXPECT_EQ(snowflake_account_identifier(account), identifier) << account;
}

} // namespace
} // namespace quav::core::snowflake
