#include "app/connectors/entra/entra_sign_in.hpp"

#include "app/connectors/entra/entra_test_support.hpp"
#include "base/json/parse.hpp"

namespace quav::app::connectors {
namespace {

using core::connectors::EntraAuth;
using core::model::fmt_core_error;
using namespace testing;

TEST(ReadTokenResponse, TokensLifetimesAndMessages) {
    struct Case {
        const char* answer;
        const char* expected; // the token, or the whole error text
        std::uint64_t expires_in;
    };
    const Case cases[] = {
        {R"({"access_token":"a","expires_in":3599})", "a", 3599},
        {R"({"access_token":"a","expires_in":"3599"})", "a", 3599},
        {R"({"access_token":"a","expires_in":"+12"})", "a", 12},
        {R"({"access_token":"a","expires_in":-5})", "a", 3000},
        {R"({"access_token":"a","expires_in":1.5})", "a", 3000},
        {R"({"access_token":"a","expires_in":"-5"})", "a", 3000},
        {R"({"access_token":"a","expires_in":"12a"})", "a", 3000},
        {R"({"access_token":"a","expires_in":"99999999999999999999"})", "a", 3000},
        {R"({"access_token":"a"})", "a", 3000},
        {R"({"error":"invalid_grant","error_description":"AADSTS1: first\r\nsecond"})",
         "sign-in failed: Label: AADSTS1: first", 0},
        {R"({"error":"invalid_grant","error_description":7})", "sign-in failed: Label: invalid_grant", 0},
        {R"({"access_token":5})", "sign-in failed: Label: no access token returned", 0},
        {R"([1])", "sign-in failed: Label: no access token returned", 0},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.answer);
        const auto result = read_token_response(base::json::parse(item.answer).value(), "Label");
        if (result) {
            EXPECT_EQ(result->access_token.reveal(), item.expected);
            EXPECT_EQ(result->expires_in, item.expires_in);
        } else {
            EXPECT_EQ(fmt_core_error(result.error()), item.expected);
        }
    }
}

TEST(RandomUrlsafeText, LengthsAndAlphabet) {
    EXPECT_EQ(random_urlsafe_text(48).size(), 64U);
    EXPECT_EQ(random_urlsafe_text(16).size(), 22U);
    EXPECT_NE(random_urlsafe_text(16), random_urlsafe_text(16));
    EXPECT_EQ(random_urlsafe_text(300).find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
}

TEST(JwtSecondsLeft, ReadsTheExpiryClaim) {
    EXPECT_NEAR(static_cast<double>(jwt_seconds_left(token_expiring_in(3000)).value()), 3000.0, 5.0);
    EXPECT_EQ(jwt_seconds_left(token_expiring_in(-100)), 0U);
    EXPECT_EQ(jwt_seconds_left("opaque-token"), std::nullopt);
    EXPECT_EQ(jwt_seconds_left("a.%%%.c"), std::nullopt);
    EXPECT_EQ(jwt_seconds_left("a." + base64url(R"({"exp":"soon"})") + ".c"), std::nullopt);
}

class EntraToolSignIn : public ::testing::Test {
protected:
    void SetUp() override { clear_entra_token_cache(); }
    void TearDown() override { clear_entra_token_cache(); }
    FakeTools tools_;
    EntraEndpoints endpoints_{.authority = "https://login.example", .device_login = {}, .instance_metadata = {}};
};

TEST_F(EntraToolSignIn, AzureCliAsksByScopeOrResourceAndKeepsTheTokenUntilItsExpiry) {
    const std::string token = token_expiring_in(3600);
    tools_.tool("az", "echo '" + token + "'\n");
    EXPECT_EQ(entra_access_token({EntraAuth::AzureCli{}}, "https://management.azure.com", endpoints_)->reveal(), token);
    EXPECT_EQ(tools_.arguments("az"),
              (std::vector<std::string>{"account", "get-access-token", "--resource", "https://management.azure.com/",
                                        "--query", "accessToken", "-o", "tsv"}));
    EXPECT_TRUE(entra_access_token({EntraAuth::AzureCli{}}, "https://management.azure.com/", endpoints_).has_value());
    EXPECT_TRUE(tools_.arguments("az").empty());
    EXPECT_TRUE(entra_access_token({EntraAuth::AzureCli{}}, "api://app", endpoints_).has_value());
    EXPECT_EQ(tools_.arguments("az"), (std::vector<std::string>{"account", "get-access-token", "--scope", "api://app",
                                                                "--query", "accessToken", "-o", "tsv"}));
    // A tool token about to die is not kept for a fixed half hour: the next request asks again.
    tools_.tool("az", "echo '" + token_expiring_in(60) + "'\n");
    EXPECT_TRUE(entra_access_token({EntraAuth::AzureCli{}}, "https://short", endpoints_).has_value());
    EXPECT_TRUE(entra_access_token({EntraAuth::AzureCli{}}, "https://short", endpoints_).has_value());
    EXPECT_EQ(tools_.arguments("az").size(), 16U);
}

TEST_F(EntraToolSignIn, ToolFailuresCarryTheToolsOwnMessage) {
    tools_.tool("az", "echo \"ERROR: Please run 'az login' to setup account.\" >&2; exit 1\n");
    EXPECT_EQ(fmt_core_error(entra_access_token({EntraAuth::AzureCli{}}, "https://r", endpoints_).error()),
              "sign-in failed: Azure CLI: ERROR: Please run 'az login' to setup account. Run `az login` first.");
    tools_.tool("azd", "echo 'not logged in, run `azd auth login` to login' >&2; exit 1\n");
    EXPECT_EQ(fmt_core_error(entra_access_token({EntraAuth::AzureDeveloperCli{}}, "https://r", endpoints_).error()),
              "sign-in failed: Azure Developer CLI: not logged in, run `azd auth login` to login. Run `azd auth login` "
              "first.");
    tools_.tool("azd", "echo 'not json'\n");
    EXPECT_TRUE(fmt_core_error(entra_access_token({EntraAuth::AzureDeveloperCli{}}, "https://r", endpoints_).error())
                    .starts_with("unexpected response: "));
    tools_.tool("azd", "echo '{\"expiresOn\":\"2030-01-01\"}'\n");
    EXPECT_EQ(entra_access_token({EntraAuth::AzureDeveloperCli{}}, "https://r", endpoints_)->reveal(), "");
    EXPECT_EQ(tools_.arguments("azd").back(), "https://r/.default");
}

TEST_F(EntraToolSignIn, PowerShellReadsTheResourceFromItsEnvironment) {
    // pwsh missing or failing: powershell is tried, and only its failure is reported.
    tools_.tool("pwsh", "echo 'pwsh broke' >&2; exit 1\n");
    tools_.tool("powershell", "printf '%s' \"$RUVEK_AZ_RESOURCE\" > '" + tools_.folder().string() +
                                  "/resource'\necho\necho '  Run Connect-AzAccount to login.  ' >&2; exit 1\n");
    const auto failed = entra_access_token({EntraAuth::AzurePowershell{}}, "https://o'brien.example//", endpoints_);
    EXPECT_EQ(fmt_core_error(failed.error()),
              "sign-in failed: Azure PowerShell: Run Connect-AzAccount to login. Run Connect-AzAccount first.");
    const auto script = tools_.arguments("powershell");
    ASSERT_EQ(script.size(), 4U);
    EXPECT_EQ(script[2], "-Command");
    EXPECT_EQ(script[3].find("brien"), std::string::npos);
    std::ifstream resource(tools_.folder() / "resource");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(resource), {}), "https://obrien.example");

    tools_.tool("pwsh", "exit 3\n");
    tools_.tool("powershell", "echo '  tok  '\n");
    EXPECT_EQ(entra_access_token({EntraAuth::AzurePowershell{}}, "https://r", endpoints_)->reveal(), "tok");
}

TEST(EntraManagedIdentity, AsksTheIdentityEndpointWithTheMetadataHeader) {
    clear_entra_token_cache();
    ReplayServer server(ReplayServer::Scheme::http);
    server.script("/metadata/identity/oauth2/token", {.body = R"({"access_token":"mi","expires_in":"86399"})"});
    const auto endpoints = local_endpoints(server);
    EXPECT_EQ(entra_access_token({EntraAuth::ManagedIdentity{.client_id = " "}}, "https://r", endpoints)->reveal(), "mi");
    EXPECT_EQ(entra_access_token({EntraAuth::ManagedIdentity{.client_id = " id-1 "}}, "https://r", endpoints)->reveal(),
              "mi");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].target, "/metadata/identity/oauth2/token?api-version=2018-02-01&resource=https%3A%2F%2Fr%2F");
    EXPECT_EQ(requests[1].target,
              "/metadata/identity/oauth2/token?api-version=2018-02-01&resource=https%3A%2F%2Fr%2F&client_id=id-1");
    EXPECT_EQ(requests[0].headers.at("metadata"), "true");

    // Nothing listening: the machine has no identity.
    const EntraEndpoints nowhere{.authority = {}, .device_login = {}, .instance_metadata = "http://127.0.0.1:1"};
    EXPECT_EQ(fmt_core_error(entra_access_token({EntraAuth::ManagedIdentity{}}, "https://q", nowhere).error()),
              "sign-in failed: no managed identity here: this only works on an Azure VM, Dev Box or Cloud PC with an "
              "identity");
    clear_entra_token_cache();
}

} // namespace
} // namespace quav::app::connectors
