// Key-pair, External OAuth and pasted-token sign-in against a replaying account over HTTPS:
// tokens made from openssl's keys in every form, checked by the public key; the Entra token
// endpoint replayed too; a fake clock for the 50-minute re-signing.
#include "app/connectors/snowflake/snowflake_sign_in.hpp"

#include "app/connectors/entra/entra_test_support.hpp"
#include "app/connectors/snowflake/snowflake_statements.hpp"
#include "app/connectors/snowflake/snowflake_test_support.hpp"
#include "platform/replay_server_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::app::connectors::snowflake {
namespace {

using core::snowflake::Connection;
using core::snowflake::KeyPair;
using platform::testing::ReplayServer;
using platform::testing::TestCertificates;
using testing::decode_jwt;
using testing::result_set;
using testing::TestKeys;

// One set of keys, certificates and one HTTPS server serve the whole suite, while the log, the
// scripted answer, the Entra cache and the clock start afresh for each test.
class SnowflakeSignInTest : public ::testing::Test {
protected:
    // Runs once, since making RSA keys starts several openssl processes. The server is given the
    // certificates, so they are created before it.
    static void SetUpTestSuite() {
        keys_ = new TestKeys();
        certificates_ = new TestCertificates();
        server_ = new ReplayServer(ReplayServer::Scheme::https, certificates_);
    }
    // Reverse order of creation: the server goes before the certificates it was given.
    static void TearDownTestSuite() {
        delete server_;
        delete certificates_;
        delete keys_;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a machine without a
        // working openssl fails here and not in some later check.
        ASSERT_TRUE(keys_->valid());
        ASSERT_TRUE(certificates_->valid());
        server_->clear_log();
        server_->script("/api/v2/statements", {.body = result_set({"ONE"}, {{"1"}})});
        // The cache outlives a sign-in, so a token left by another test could answer without the
        // Entra server being asked.
        clear_entra_token_cache();
    }

    // The user name is padded and in lower case on purpose: the expected claims hold "JANE_DOE",
    // which shows both the trimming and the upper-casing. The account is the replay server's own
    // origin.
    static Connection connection_with_key(const std::string& file, std::string passphrase = {}) {
        Connection connection;
        connection.account = server_->origin();
        connection.key_pair = KeyPair{
            .user = " jane_doe ", .key_path = keys_->path(file), .passphrase = base::Secret(std::move(passphrase))};
        return connection;
    }
    // The clock captures the fixture, not the time, so changing now_ also moves the clock of a
    // client made earlier. Such a client must not outlive the test.
    SnowflakeSignIn sign_in() const {
        return {.clock = [this] { return now_; }, .extra_ca_file = certificates_->ca_file()};
    }
    // The headers of the last request the account saw.
    static std::map<std::string, std::string> last_headers() { return server_->requests().back().headers; }
    // Drops the seven characters of "Bearer ". At least one request must have been logged before
    // this is called.
    static std::string bearer() { return last_headers().at("authorization").substr(7); }

    static TestKeys* keys_;
    static TestCertificates* certificates_;
    static ReplayServer* server_;
    // A fixed start, so the expected iat and exp are exact numbers.
    std::int64_t now_ = 1'700'000'000;
};

TestKeys* SnowflakeSignInTest::keys_ = nullptr;
TestCertificates* SnowflakeSignInTest::certificates_ = nullptr;
ReplayServer* SnowflakeSignInTest::server_ = nullptr;

TEST_F(SnowflakeSignInTest, EveryKeyFormSignsTokensSnowflakeAccepts) {
    // The first element spells out its type because the braced ones after it have none to deduce
    // from.
    for (const auto& [file, passphrase] :
         {std::pair<std::string, std::string>{"pkcs1.pem", ""}, {"pkcs8.pem", ""}, {"encrypted.pem", "open-sesame"}}) {
        SCOPED_TRACE(file);
        auto client = snowflake_authorize(connection_with_key(file, passphrase), sign_in());
        ASSERT_TRUE(client) << core::model::fmt_core_error(client.error());
        // Signing in to Snowflake with a key sends nothing by itself; a statement is needed before
        // the server has headers to check.
        ASSERT_TRUE(snowflake_execute(*client, "select 1"));
        EXPECT_EQ(last_headers().at("x-snowflake-authorization-token-type"), "KEYPAIR_JWT");
        EXPECT_EQ(last_headers().at("user-agent"), "Ruvek/1.0.1");
        // The three files hold one key, so a single public key and fingerprint check them all.
        const auto jwt = decode_jwt(bearer(), keys_->path("public.pem"));
        EXPECT_TRUE(jwt.signature_valid);
        EXPECT_EQ(jwt.header, (nlohmann::json{{"alg", "RS256"}, {"typ", "JWT"}}));
        // The account is the loopback address: its identifier is the part before the first dot.
        const nlohmann::json claims{{"exp", now_ + 3540},
                                    {"iat", now_},
                                    {"iss", "127.JANE_DOE.SHA256:" + keys_->fingerprint()},
                                    {"sub", "127.JANE_DOE"}};
        // Compared as text because nlohmann's == treats 1 and 1.0 as equal; the dump also shows
        // that the times are whole numbers. Keys are sorted, so their order in the token doesn't
        // matter.
        EXPECT_EQ(jwt.claims.dump(), claims.dump());
    }
    // The claims' account of a private-link host is its locator alone.
    auto token = snowflake_keypair_jwt("xy12345.eu-west-1.privatelink.snowflakecomputing.com",
                                       connection_with_key("pkcs8.pem").key_pair.value(), now_);
    // The region and "privatelink" are gone from the subject. This token is made directly, without
    // a client or a request.
    const auto jwt = decode_jwt(std::string(token.value().reveal()), keys_->path("public.pem"));
    EXPECT_EQ(jwt.claims["sub"], "XY12345.JANE_DOE");
    // 32 digest bytes make eleven groups of three, the last one padded, and each group gives four
    // characters.
    EXPECT_EQ(keys_->fingerprint().size(), 44U);
}

TEST_F(SnowflakeSignInTest, KeyFileAndPassphraseFailures) {
    auto missing = connection_with_key("absent.pem");
    // This case has two faults, a missing file and a blank user. Expecting the file's message pins
    // the order of the checks.
    missing.key_pair->user = " ";
    const struct {
        Connection connection;
        std::string text;
    } cases[] = {
        {std::move(missing), "could not read the private key file (No such file or directory)"},
        {connection_with_key("encrypted.pem"), "sign-in failed: the private key is encrypted: enter its password"},
        {connection_with_key("encrypted.pem", "wrong"),
         "sign-in failed: could not open the private key: wrong password?"},
        {connection_with_key("public.pem"),
         "sign-in failed: no private key found in the file (PEM, PKCS#8 or PKCS#1; convert a .pfx with openssl first)"},
        {[] {
             auto blank_user = connection_with_key("pkcs1.pem");
             blank_user.key_pair->user = "";
             return blank_user;
         }(),
         "key-pair sign-in needs the Snowflake user name"},
    };
    for (const auto& item : cases) {
        const auto failed = snowflake_authorize(item.connection, sign_in());
        // Must stop the test here: reading error() from a result that holds a client is undefined.
        ASSERT_FALSE(failed) << item.text;
        const std::string text = core::model::fmt_core_error(failed.error());
        EXPECT_EQ(text, item.text);
        EXPECT_EQ(text.find("open-sesame"), std::string::npos);
    }
    // None of these failures may reach the account, not even with an unsigned request.
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(SnowflakeSignInTest, KeyPairWinsThenExternalOauthThenTheToken) {
    auto both = connection_with_key("pkcs1.pem");
    // Both a key pair and a token are present; the header below shows which one was used.
    both.token = base::Secret(std::string("pat-secret"));
    ASSERT_TRUE(snowflake_query(both, "select 1", sign_in()));
    EXPECT_EQ(last_headers().at("x-snowflake-authorization-token-type"), "KEYPAIR_JWT");

    ReplayServer entra{ReplayServer::Scheme::http};
    // The options hold only a pointer to these endpoints, so they must live as long as the options
    // are used.
    const EntraEndpoints endpoints = connectors::testing::local_endpoints(entra);
    entra.script("/t/oauth2/v2.0/token", {.body = R"({"access_token":"entra-token","expires_in":3600})"});
    Connection oauth;
    oauth.account = server_->origin();
    // Set although External OAuth is configured, to show that the pasted token is passed over and
    // not sent.
    oauth.token = base::Secret(std::string("pat-secret"));
    oauth.external_oauth =
        core::snowflake::ExternalOauth{.auth = {core::connectors::EntraAuth::ServicePrincipalSecret{
                                           .tenant = "t", .client_id = "c", .secret = base::Secret(std::string("s"))}},
                                       .scope = " api://snowflake-app/session:scope:analyst "};
    auto options = sign_in();
    options.entra = &endpoints;
    ASSERT_TRUE(snowflake_query(oauth, "select 1", options));
    // The bearer is the token the Entra server handed out, so the exchange really took place.
    EXPECT_EQ(bearer(), "entra-token");
    EXPECT_EQ(last_headers().at("x-snowflake-authorization-token-type"), "OAUTH");
    // The scope above has a space at each end; the form sent to Entra must carry it trimmed.
    EXPECT_EQ(connectors::testing::form_of(entra.requests().at(0).body).at("scope"),
              "api://snowflake-app/session:scope:analyst");

    // Blanks alone count as no scope. The token cached from the sign-in above must not hide the
    // error.
    oauth.external_oauth->scope = "  ";
    EXPECT_EQ(core::model::fmt_core_error(snowflake_authorize(oauth, options).error()),
              "External OAuth needs the Snowflake app's scope (api://…/session:scope:…)");

    Connection pasted;
    pasted.account = server_->origin();
    // Spaces and line breaks around a pasted token are removed, as the exact header below shows.
    pasted.token = base::Secret(std::string(" \n pat-secret \n"));
    ASSERT_TRUE(snowflake_query(pasted, "select 1", sign_in()));
    EXPECT_EQ(last_headers().at("authorization"), "Bearer pat-secret");
    EXPECT_EQ(last_headers().at("x-snowflake-authorization-token-type"), "PROGRAMMATIC_ACCESS_TOKEN");
    // Same token, other type: only the type header changes, since the token's text isn't inspected
    // to tell them apart.
    pasted.token_type = core::snowflake::SnowflakeTokenType::oauth;
    ASSERT_TRUE(snowflake_query(pasted, "select 1", sign_in()));
    EXPECT_EQ(last_headers().at("x-snowflake-authorization-token-type"), "OAUTH");
    pasted.token = base::Secret(std::string("   "));
    EXPECT_EQ(core::model::fmt_core_error(snowflake_authorize(pasted, sign_in()).error()),
              "sign-in failed: a Snowflake access token is required");
}

// A token lives 59 minutes; a scan that runs longer would fail halfway without a new one.
TEST_F(SnowflakeSignInTest, KeyPairTokensAreMadeAgainAtFiftyMinutes) {
    auto client = snowflake_authorize(connection_with_key("pkcs8.pem"), sign_in());
    ASSERT_TRUE(client);
    // Copied because now_ moves during the test and the expected times are counted from the
    // beginning.
    const std::int64_t start = now_;
    // Reads iat from the token in the latest request, which tells whether that request carried the
    // old token or a new one.
    const auto issued_at = [&] {
        return decode_jwt(bearer(), keys_->path("public.pem")).claims.at("iat").get<std::int64_t>();
    };
    ASSERT_TRUE(snowflake_execute(*client, "select 1"));
    EXPECT_EQ(issued_at(), start);
    // 2,999 seconds old, one short of the limit: the first token is still sent.
    now_ = start + 49 * 60 + 59;
    ASSERT_TRUE(snowflake_execute(*client, "select 1"));
    EXPECT_EQ(issued_at(), start);
    // Exactly 3,000 seconds: the limit itself already calls for a new token.
    now_ = start + 50 * 60;
    ASSERT_TRUE(snowflake_execute(*client, "select 1"));
    EXPECT_EQ(issued_at(), start + 50 * 60);
    // 99 minutes after the start but only 49 after the second signing, so the second token stays.
    // If the age were still counted from the first signing, a third would be made here.
    now_ = start + 99 * 60;
    ASSERT_TRUE(snowflake_execute(*client, "select 1"));
    EXPECT_EQ(issued_at(), start + 50 * 60);
}

// "evil.example#" would put the token in a request to evil.example: refused before anything is
// signed, asked or sent.
TEST_F(SnowflakeSignInTest, AccountsThatLeaveTheDomainSendNothing) {
    ReplayServer entra{ReplayServer::Scheme::http};
    const EntraEndpoints endpoints = connectors::testing::local_endpoints(entra);
    // In a URL each of these characters ends or shifts the host: "#" starts the fragment, "?" the
    // query, ":" the port, and "@" turns what precedes it into user information. A domain appended
    // afterwards would no longer decide where the request goes.
    for (const std::string account : {"evil.example#", "evil.example?", "me@evil.example", "evil.example:1"}) {
        Connection connection;
        connection.account = account;
        connection.token = base::Secret(std::string("pat-secret"));
        // External OAuth is set up completely, so a sign-in that got past the account check would
        // show up in the Entra server's log.
        connection.external_oauth = core::snowflake::ExternalOauth{
            .auth = {core::connectors::EntraAuth::ServicePrincipalSecret{
                .tenant = "t", .client_id = "c", .secret = base::Secret(std::string("s"))}},
            .scope = "api://x/session:scope:y"};
        auto options = sign_in();
        options.entra = &endpoints;
        const auto refused = snowflake_authorize(connection, options);
        ASSERT_FALSE(refused) << account;
        // Input, not a sign-in failure: the account text itself is refused.
        EXPECT_EQ(refused.error().kind, core::model::CoreError::Kind::Input);
        EXPECT_EQ(core::model::fmt_core_error(refused.error()).find("pat-secret"), std::string::npos);
    }
    // No token was even asked for, so the refusal came before the first network step.
    EXPECT_TRUE(entra.requests().empty());
}

} // namespace
} // namespace quav::app::connectors::snowflake
