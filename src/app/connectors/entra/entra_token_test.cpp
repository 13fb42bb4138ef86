/*
 * Checks how resources become scopes, how sign-in choices become cache keys, and when a token
 * request really reaches the sign-in host. The cache tests run against a local replay server with
 * scripted answers and count the requests it logged, since a reused token and a new one can look
 * alike to the caller. The cache is shared by the whole process, so tests that fill it clear it
 * before and after.
 */
#include "app/connectors/entra/entra_token.hpp"

#include "app/connectors/entra/entra_test_support.hpp"

#include <future>

namespace quav::app::connectors {
namespace {

using core::connectors::EntraAuth;
using core::model::fmt_core_error;
using namespace testing;

TEST(EntraScope, ResourcesAndScopes) {
    struct Case {
        const char* given;
        const char* resource;
        const char* scope;
    };
    const Case cases[] = {
        {"https://management.azure.com", "https://management.azure.com/", "https://management.azure.com/.default"},
        {" https://management.azure.com// ", "https://management.azure.com/", "https://management.azure.com/.default"},
        {"https://management.azure.com/", "https://management.azure.com/", "https://management.azure.com/.default"},
        {"api://my-app", "api://my-app", "api://my-app"},
        {"api://my-app/.default", "api://my-app", "api://my-app/.default"},
        {"https://x/.default", "https://x", "https://x/.default"},
        {"https://db:scope:read", "https://db:scope:read", "https://db:scope:read"},
        {"openid profile", "openid profile", "openid profile"},
    };
    for (const auto& item : cases) {
        // Names the input in a failure message, as the expectations are shared by all the rows.
        SCOPED_TRACE(item.given);
        const auto scope = entra_scope(item.given);
        EXPECT_EQ(scope.resource, item.resource);
        EXPECT_EQ(scope.scope, item.scope);
    }
}

// Tenant and client id are fixed, so two principals differ by their secret alone and their
// sign-ins go to the same path, "/t/oauth2/v2.0/token".
EntraAuth secret_principal(std::string secret) {
    return {EntraAuth::ServicePrincipalSecret{.tenant = "t", .client_id = "c", .secret = base::Secret(std::move(secret))}};
}

TEST(EntraCacheKey, KeysByMethodWithoutSecretsInThem) {
    EXPECT_EQ(entra_cache_key({EntraAuth::AzureCli{}}), "cli");
    EXPECT_EQ(entra_cache_key({EntraAuth::AzurePowershell{}}), "pwsh");
    EXPECT_EQ(entra_cache_key({EntraAuth::AzureDeveloperCli{}}), "azd");
    EXPECT_EQ(entra_cache_key({EntraAuth::ManagedIdentity{.client_id = " id "}}), "mi: id ");
    // A managed identity's id is not trimmed for the key, so the spaces make a different entry.
    EXPECT_NE(entra_cache_key({EntraAuth::ManagedIdentity{.client_id = " id "}}),
              entra_cache_key({EntraAuth::ManagedIdentity{.client_id = "id"}}));
    // Browser and device code share their entries; an empty tenant is "organizations".
    EXPECT_EQ(entra_cache_key({EntraAuth::Browser{.tenant = " ", .client_id = "c"}}), "user:organizations:c");
    EXPECT_EQ(entra_cache_key({EntraAuth::DeviceCode{.tenant = "", .client_id = "c"}}), "user:organizations:c");
    // A wrong secret must not reach the right one's token, and the secret never shows in the key.
    const std::string right = entra_cache_key(secret_principal("right-secret"));
    // The readable part of the key ends here; a digest of the secret follows.
    EXPECT_TRUE(right.starts_with("sp:t:c:"));
    EXPECT_EQ(right.find("right-secret"), std::string::npos);
    EXPECT_NE(right, entra_cache_key(secret_principal("wrong-secret")));
    // The key must come out the same each time, or no look-up would find what an earlier call
    // stored.
    EXPECT_EQ(right, entra_cache_key(secret_principal("right-secret")));
    EXPECT_EQ(entra_tenant("  contoso.com "), "contoso.com");
}

TEST(EntraAccessToken, PastedTokenIsTrimmedAndNeverCached) {
    // No endpoints are given because a pasted token is returned before the cache or a sign-in is
    // reached.
    EXPECT_EQ(entra_access_token({EntraAuth::Token{base::Secret(std::string(" tok \n"))}}, "https://x").value().reveal(),
              "tok");
    // Blank text is an error of its own, not an empty token passed on to the service.
    const auto blank = entra_access_token({EntraAuth::Token{base::Secret(std::string("   "))}}, "https://x");
    EXPECT_EQ(fmt_core_error(blank.error()), "sign-in failed: paste an access token");
}

// Gives each test an empty cache and its own server. Clearing at both ends keeps tokens from other
// tests out and leaves none behind for tests that do not use this fixture.
class EntraTokenCacheTest : public ::testing::Test {
protected:
    void SetUp() override { clear_entra_token_cache(); }
    void TearDown() override { clear_entra_token_cache(); }
    // Must stay above endpoints_, which is built from it; members are initialised in the order
    // they are declared.
    ReplayServer server_{ReplayServer::Scheme::http};
    EntraEndpoints endpoints_ = local_endpoints(server_);
    // Counts the sign-ins that reached the server for tenant "t", leaving out requests to other
    // paths.
    std::size_t token_requests() const {
        std::size_t count = 0;
        for (const auto& request : server_.requests()) count += request.target == "/t/oauth2/v2.0/token" ? 1 : 0;
        return count;
    }
};

TEST_F(EntraTokenCacheTest, ReusesATokenUntilTwoMinutesBeforeItsRealExpiry) {
    server_.script("/t/oauth2/v2.0/token", {.body = R"({"access_token":"long","expires_in":3600})"});
    // The three spellings give one scope and so one key: the first call signs in and the other two
    // are answered from the cache.
    for (const char* resource : {"https://r", "https://r/", "https://r//"})
        EXPECT_EQ(entra_access_token(secret_principal(" s "), resource, endpoints_).value().reveal(), "long");
    EXPECT_EQ(token_requests(), 1U);
    const auto form = form_of(server_.requests().front().body);
    // The secret was given as " s " and is sent trimmed, although the cache key digests it as
    // typed.
    EXPECT_EQ(form.at("client_secret"), "s");
    EXPECT_EQ(form.at("scope"), "https://r/.default");
    EXPECT_EQ(form.at("grant_type"), "client_credentials");

    // A token that dies within two minutes is never handed out again, whatever floor a cache
    // might like: the next caller signs in.
    server_.script("/t/oauth2/v2.0/token", {.body = R"({"access_token":"short","expires_in":60})"});
    // Sixty seconds is under the 120 second margin, so the token is returned by the sign-in that
    // fetched it but not by a later look-up. Both calls sign in, which makes 1 + 2 = 3 requests.
    EXPECT_EQ(entra_access_token(secret_principal("s"), "https://other", endpoints_).value().reveal(), "short");
    EXPECT_EQ(entra_access_token(secret_principal("s"), "https://other", endpoints_).value().reveal(), "short");
    EXPECT_EQ(token_requests(), 3U);
}

TEST_F(EntraTokenCacheTest, AWrongSecretSignsInInsteadOfReusingTheRightOne) {
    server_.script("/t/oauth2/v2.0/token", {.body = R"({"access_token":"good","expires_in":3600})"});
    EXPECT_TRUE(entra_access_token(secret_principal("right"), "https://r", endpoints_).has_value());
    // From here the server refuses. Had the wrong secret found the entry of the right one, the
    // call would succeed without asking the server.
    server_.script("/t/oauth2/v2.0/token",
                   {.status = 401, .body = R"({"error":"invalid_client","error_description":"AADSTS7000215: Invalid client secret.\r\nTrace ID: 1"})"});
    const auto wrong = entra_access_token(secret_principal("wrong"), "https://r", endpoints_);
    ASSERT_FALSE(wrong.has_value());
    // The message keeps the first line of the description and leaves out the trace line after it.
    EXPECT_EQ(fmt_core_error(wrong.error()),
              "sign-in failed: Service principal: AADSTS7000215: Invalid client secret.");
}

TEST_F(EntraTokenCacheTest, ForgettingSignsInAgain) {
    server_.script("/t/oauth2/v2.0/token", {.body = R"({"access_token":"a","expires_in":3600})"});
    EXPECT_TRUE(entra_access_token(secret_principal("s"), "https://r", endpoints_).has_value());
    clear_entra_token_cache();
    // The token had an hour to live, so the second request can only come from the clearing.
    EXPECT_TRUE(entra_access_token(secret_principal("s"), "https://r", endpoints_).has_value());
    EXPECT_EQ(token_requests(), 2U);
}

TEST_F(EntraTokenCacheTest, ARefusedTokenIsForgottenAloneAndTheNextAskSignsIn) {
    server_.script("/t/oauth2/v2.0/token", {.body = R"({"access_token":"a","expires_in":3600})"});
    // Three entries: two resources under one secret, and one of those resources under another
    // secret.
    EXPECT_TRUE(entra_access_token(secret_principal("s"), "https://r", endpoints_).has_value());
    EXPECT_TRUE(entra_access_token(secret_principal("s"), "https://other", endpoints_).has_value());
    EXPECT_TRUE(entra_access_token(secret_principal("t"), "https://r", endpoints_).has_value());
    ASSERT_EQ(token_requests(), 3U);
    forget_entra_access_token(secret_principal("s"), "https://r/");
    for (const char* resource : {"https://r", "https://other"})
        EXPECT_TRUE(entra_access_token(secret_principal("s"), resource, endpoints_).has_value());
    EXPECT_TRUE(entra_access_token(secret_principal("t"), "https://r", endpoints_).has_value());
    // Of the three asks after the drop only the one for the forgotten entry signs in, so 3 becomes
    // 4.
    EXPECT_EQ(token_requests(), 4U);
}

TEST_F(EntraTokenCacheTest, ConcurrentMissesOnOneKeySignInOnce) {
    // The slow answer keeps the first sign-in open long enough for the other callers to miss as
    // well and wait on the key's lock.
    server_.script("/t/oauth2/v2.0/token",
                   {.body = R"({"access_token":"once","expires_in":3600})", .stall = std::chrono::milliseconds(300)});
    std::vector<std::future<core::model::CoreResult<base::Secret>>> callers;
    for (int i = 0; i < 4; ++i)
        callers.push_back(std::async(std::launch::async, [this] {
            // The same principal and resource in every thread, so that they compete for one key.
            return entra_access_token(secret_principal("s"), "https://r", endpoints_);
        }));
    for (auto& caller : callers) EXPECT_EQ(caller.get().value().reveal(), "once");
    // The token text would be the same after four sign-ins; the count is what shows that the
    // waiting callers took the first one's token.
    EXPECT_EQ(token_requests(), 1U);
}

// A scan signs in once per service it reaches; each sign-in opening a client of its own shook
// hands with the sign-in host every time.
TEST(EntraSignInConnection, SignInsOneAfterAnotherShareOneConnectionToTheSignInHost) {
    // This test has no fixture, so it clears the cache itself; a token left by another test would
    // save a sign-in and upset the counts.
    clear_entra_token_cache();
    const platform::testing::TestCertificates certificates;
    ASSERT_TRUE(certificates.valid());
    ::setenv("RUVEK_TEST_CA_FILE", certificates.ca_file().c_str(), 1);
    // Only https has handshakes to count; the certificates have to outlive the server that is
    // given them.
    ReplayServer server(ReplayServer::Scheme::https, &certificates);
    server.script("/t/oauth2/v2.0/token", {.body = R"({"access_token":"a","expires_in":3600})"});
    const EntraEndpoints endpoints = local_endpoints(server);
    for (const char* resource : {"https://management.azure.com", "https://api.loganalytics.io", "https://third"})
        EXPECT_EQ(entra_access_token(secret_principal("s"), resource, endpoints).value().reveal(), "a");
    // A second principal is a sign-in of its own, on the same connection.
    EXPECT_TRUE(entra_access_token(secret_principal("t"), "https://third", endpoints).has_value());
    // Three resources for one principal and one for the second make four cache misses and four
    // requests, over a single handshake.
    EXPECT_EQ(server.requests().size(), 4U);
    EXPECT_EQ(server.handshakes(), 1);
    clear_entra_token_cache();
    ::unsetenv("RUVEK_TEST_CA_FILE");
}

TEST_F(EntraTokenCacheTest, IdsAreCheckedBeforeAnythingIsSent) {
    struct Case {
        EntraAuth auth;
        const char* message;
    };
    // One row each for a missing tenant, a client id with a space, a tenant one character over the
    // limit of 100, and a managed identity whose id has a space.
    Case cases[] = {
        {{EntraAuth::ServicePrincipalSecret{.tenant = "", .client_id = "c", .secret = base::Secret(std::string("s"))}},
         "Tenant id is missing or not valid"},
        {{EntraAuth::ServicePrincipalSecret{.tenant = "t", .client_id = "c d", .secret = base::Secret(std::string("s"))}},
         "Client id is missing or not valid"},
        {{EntraAuth::ServicePrincipalSecret{
             .tenant = std::string(101, 'a'), .client_id = "c", .secret = base::Secret(std::string("s"))}},
         "Tenant id is missing or not valid"},
        {{EntraAuth::ManagedIdentity{.client_id = "a b"}}, "Client id is missing or not valid"},
    };
    // The server is ready to grant a token, so a failure below comes from the check and not from
    // the answer.
    server_.script("/t/oauth2/v2.0/token", {.body = R"({"access_token":"a"})"});
    for (auto& item : cases) {
        SCOPED_TRACE(item.message);
        // Emptied for each row, so the check for no requests speaks for that row alone.
        server_.clear_log();
        const auto result = entra_access_token(item.auth, "https://r", endpoints_);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(fmt_core_error(result.error()), item.message);
        EXPECT_TRUE(server_.requests().empty());
    }
    // The longest id accepted, the counterpart of the 101 characters refused above.
    EXPECT_TRUE(require_entra_id(std::string(100, 'a'), "Tenant id").has_value());
}

} // namespace
} // namespace quav::app::connectors
