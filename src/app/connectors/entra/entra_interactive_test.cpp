/*
 * Drives the interactive sign-ins from end to end against a local replay server, mostly through
 * entra_access_token. Each test scripts the server's answers, signs in, then checks the token or
 * error text, the prompts and the forms the server received. The token cache, the prompt list and
 * the BROWSER variable belong to the whole process, so the fixture resets them around each test. A
 * shell script plays the browser where a redirect is needed.
 */
#include "app/connectors/entra/entra_interactive.hpp"

#include "app/connectors/entra/entra_test_support.hpp"
#include "base/auth_prompt.hpp"

#include <openssl/evp.h>

#include <mutex>

namespace quav::app::connectors {
namespace {

using core::connectors::EntraAuth;
using core::model::fmt_core_error;
using namespace testing;

// The prompts the sign-ins sent, through the process-wide slot. The slot keeps its first sink
// for good; when another test of this program filled it first, the prompts cannot be seen here
// and only their absence-or-presence checks are left out (run alone, this suite checks them).
std::mutex prompts_mutex;
// Filled by the prompt sink and emptied by take_prompts, both under prompts_mutex.
std::vector<std::string> prompts;
bool prompts_visible = false;

// Hands over the prompts gathered since the last call and leaves the list empty, so each check
// sees only what came after the one before.
std::vector<std::string> take_prompts() {
    std::lock_guard lock(prompts_mutex);
    return std::exchange(prompts, {});
}

// When the prompts cannot be seen, the arguments are not evaluated either, so a take_prompts()
// passed in does not run. The do-while makes the macro one statement.
#define EXPECT_PROMPTS(taken, expected) \
    do {                                     \
        if (prompts_visible) {               \
            EXPECT_EQ(taken, expected);      \
        }                                    \
    } while (false)

class EntraInteractive : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The sink outlives this suite, so it touches nothing but globals; a capture of the
        // fixture would dangle.
        prompts_visible = base::auth_prompt_slot().install([](std::string_view text) {
            std::lock_guard lock(prompts_mutex);
            prompts.emplace_back(text);
        });
    }
    // A refresh token left by an earlier test would let the next one sign in without a prompt.
    // BROWSER is set to the command "true", which exits at once, so no real browser opens.
    void SetUp() override {
        clear_entra_token_cache();
        take_prompts();
        ::setenv("BROWSER", "true", 1);
    }
    void TearDown() override {
        clear_entra_token_cache();
        ::unsetenv("BROWSER");
    }
    // Keeps the token requests in the order the server lists them and leaves out the devicecode
    // ones, so forms[0] is the first poll or exchange.
    std::vector<std::map<std::string, std::string>> token_forms() const {
        std::vector<std::map<std::string, std::string>> forms;
        for (const auto& request : server_.requests())
            if (request.target.ends_with("/oauth2/v2.0/token")) forms.push_back(form_of(request.body));
        return forms;
    }
    // Declared before endpoints_, which is built from it; members are initialised in the order of
    // declaration.
    ReplayServer server_{ReplayServer::Scheme::http};
    EntraEndpoints endpoints_ = local_endpoints(server_);
};

TEST_F(EntraInteractive, DeviceCodePromptsPollsAndServesTheNextResourceByRefresh) {
    // An interval of 0 makes the polls follow each other without a pause.
    server_.script("/organizations/oauth2/v2.0/devicecode",
                   {.body = fmt::format(R"({{"device_code":"dc","user_code":"ABCD-1234","verification_uri":"{}",)"
                                        R"("interval":0,"expires_in":60}})",
                                        server_.url("/devicelogin"))});
    // Used up in order: the first poll is told to wait, the second gets the token and r1, and the
    // third answer is left for the refresh grant.
    server_.script_sequence(
        "/organizations/oauth2/v2.0/token",
        {{.status = 400, .body = R"({"error":"authorization_pending"})"},
         {.body = R"({"access_token":"first","refresh_token":"r1","expires_in":3600})"},
         {.body = R"({"access_token":"second","refresh_token":"r2","expires_in":3600})"}});
    // The blank tenant ends up as "organizations" in the scripted paths.
    const EntraAuth auth{EntraAuth::DeviceCode{.tenant = " ", .client_id = "app-1"}};
    EXPECT_EQ(entra_access_token(auth, "https://management.azure.com", endpoints_)->reveal(), "first");
    EXPECT_PROMPTS(take_prompts(), std::vector<std::string>{"Go to " + server_.url("/devicelogin") +
                                                             " and enter the code ABCD-1234"});
    // Another resource, same tenant and app: one refresh grant, no prompt.
    EXPECT_EQ(entra_access_token(auth, "https://graph.microsoft.com", endpoints_)->reveal(), "second");
    EXPECT_PROMPTS(take_prompts().size(), 0U);
    const auto forms = token_forms();
    // Two polls and one refresh grant; a second device-code round would add to this count.
    ASSERT_EQ(forms.size(), 3U);
    EXPECT_EQ(forms[0].at("grant_type"), "urn:ietf:params:oauth:grant-type:device_code");
    EXPECT_EQ(forms[0].at("device_code"), "dc");
    EXPECT_EQ(forms[2].at("grant_type"), "refresh_token");
    EXPECT_EQ(forms[2].at("refresh_token"), "r1");
    EXPECT_EQ(forms[2].at("scope"), "https://graph.microsoft.com/.default offline_access");

    // Forgetting drops the refresh token too: the person is asked again.
    clear_entra_token_cache();
    // This answer has neither a refresh token nor an expiry, and the sign-in still has to succeed.
    server_.script_sequence("/organizations/oauth2/v2.0/token", {{.body = R"({"access_token":"third"})"}});
    EXPECT_EQ(entra_access_token(auth, "https://graph.microsoft.com", endpoints_)->reveal(), "third");
    EXPECT_PROMPTS(take_prompts().size(), 1U);
    // One code from before the cache was cleared and one from after it; the refresh in between
    // asked for none.
    std::size_t device_codes = 0;
    for (const auto& request : server_.requests()) device_codes += request.target.ends_with("/devicecode") ? 1 : 0;
    EXPECT_EQ(device_codes, 2U);
}

TEST_F(EntraInteractive, DeviceCodeFailures) {
    // The bodies for the two endpoints and the full error text. A null expected text means that
    // only the start of the message is checked, as the rest is the JSON parser's wording.
    struct Case {
        const char* devicecode;
        const char* token;
        const char* expected;
    };
    // The first case pins that a refused device-code request reports its whole description, line
    // break included, while the fourth pins that a failed poll reports the first line only. In the
    // third, expires_in 0 ends the flow before any poll, so its token body is never fetched.
    const Case cases[] = {
        {R"({"error":"invalid_client","error_description":"AADSTS7000218: no public client.\nmore"})", "{}",
         "sign-in failed: device code: AADSTS7000218: no public client.\nmore"},
        {R"({"error":"invalid_client"})", "{}", "sign-in failed: device code: not allowed for this app registration"},
        {R"({"device_code":"d","user_code":"U","interval":0,"expires_in":0})", "{}",
         "sign-in failed: the device code expired before sign-in finished"},
        {R"({"device_code":"d","user_code":"U","interval":0})",
         R"({"error":"expired_token","error_description":"AADSTS70020: expired\r\ntrace"})",
         "sign-in failed: device code: AADSTS70020: expired"},
        {R"({"device_code":"d","user_code":"U","interval":0})", R"({"error":"access_denied"})",
         "sign-in failed: device code: sign-in failed"},
        {R"({"device_code":"d","user_code":"U","interval":0})", "not json", nullptr},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.devicecode);
        clear_entra_token_cache();
        // Status 400 goes with every body, even those that hold a device code: the flow decides by
        // the JSON and not by the status.
        server_.script("/t/oauth2/v2.0/devicecode", {.status = 400, .body = item.devicecode});
        server_.script("/t/oauth2/v2.0/token", {.status = 400, .body = item.token});
        const auto result = entra_access_token({EntraAuth::DeviceCode{.tenant = "t", .client_id = "c"}}, "https://r",
                                               endpoints_);
        ASSERT_FALSE(result.has_value());
        if (item.expected != nullptr) EXPECT_EQ(fmt_core_error(result.error()), item.expected);
        else EXPECT_TRUE(fmt_core_error(result.error()).starts_with("unexpected response: "));
    }
    // Ids are checked before any request is made. These are input errors, so the text lacks the
    // "sign-in failed" start.
    EXPECT_EQ(fmt_core_error(
                  entra_access_token({EntraAuth::DeviceCode{.tenant = "t", .client_id = ""}}, "https://r", endpoints_)
                      .error()),
              "Client id (app registration) is missing or not valid");
    // A slash would change the path of the request address, hence the refusal.
    EXPECT_EQ(fmt_core_error(
                  entra_access_token({EntraAuth::Browser{.tenant = "a/b", .client_id = "c"}}, "https://r", endpoints_)
                      .error()),
              "Tenant is missing or not valid");
}

// A browser stand-in: asks the redirect address for the favicon first, as browsers do, then
// for the redirect itself with the state it was given (or a wrong one).
void browser_script(const FakeTools& tools, const std::string& state_expression) {
    // The redirect address arrives percent-encoded, such as http%3A%2F%2Flocalhost%3A4000, so sed
    // turns %3A and %2F back. The state is made of URL-safe characters and needs no decoding.
    // state_expression lands inside double quotes in the script: "$state" is expanded by the
    // shell, while "forged" is sent as it is.
    tools.tool("fake-browser",
               "url=\"$1\"\n"
               "redirect=$(printf '%s' \"$url\" | sed -n 's/.*redirect_uri=\\([^&]*\\).*/\\1/p' | sed 's/%3A/:/g; "
               "s/%2F/\\//g')\n"
               "state=$(printf '%s' \"$url\" | sed -n 's/.*[?&]state=\\([^&]*\\).*/\\1/p')\n"
               "curl -s -o /dev/null \"$redirect/favicon.ico\"\n"
               "curl -s -o '" + tools.folder().string() + "/page.part' \"$redirect/?code=the-code&state=" +
                   state_expression + "\"\n"
               "mv '" + tools.folder().string() + "/page.part' '" + tools.folder().string() + "/page'\n");
    ::setenv("BROWSER", (tools.folder() / "fake-browser").c_str(), 1);
}

TEST_F(EntraInteractive, BrowserSignInWithPkceAfterAFaviconRequest) {
    FakeTools tools;
    // Passed with its dollar sign, so the script echoes the state it was given.
    browser_script(tools, "$state");
    server_.script("/t/oauth2/v2.0/token", {.body = R"({"access_token":"browser","refresh_token":"r"})"});
    const auto result =
        entra_access_token({EntraAuth::Browser{.tenant = "t", .client_id = "app"}}, "https://r", endpoints_);
    ASSERT_TRUE(result.has_value()) << fmt_core_error(result.error());
    EXPECT_EQ(result->reveal(), "browser");
    EXPECT_PROMPTS(take_prompts(), std::vector<std::string>{std::string(kBrowserPrompt)});
    const auto authorize = tools.arguments("fake-browser").at(0);
    EXPECT_TRUE(authorize.starts_with(server_.origin() + "/t/oauth2/v2.0/authorize?client_id=app&response_type=code"));
    const auto forms = token_forms();
    // Just the code exchange: the favicon request must not have ended the wait or led to a token
    // request.
    ASSERT_EQ(forms.size(), 1U);
    EXPECT_EQ(forms[0].at("grant_type"), "authorization_code");
    EXPECT_EQ(forms[0].at("code"), "the-code");
    // The verifier is what the challenge in the address was made from.
    const auto challenge_at = authorize.find("code_challenge=") + 15;
    // The 15 added above is the length of "code_challenge="; the equals sign keeps the search from
    // stopping at code_challenge_method.
    const std::string challenge = authorize.substr(challenge_at, authorize.find('&', challenge_at) - challenge_at);
    unsigned char digest[32];
    unsigned int length = 0;
    const std::string& verifier = forms[0].at("code_verifier");
    // 48 random bytes in base64url, without padding.
    EXPECT_EQ(verifier.size(), 64U);
    EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr);
    EXPECT_EQ(challenge, base64url(std::string_view(reinterpret_cast<char*>(digest), length)));
    // The sign-in returns once the redirect arrived; the browser may still be saving the page
    // it was answered, which it moves into place whole.
    const auto saved = tools.folder() / "page";
    // Looks every 20 milliseconds and gives up after 30 seconds, so a missing page fails the check
    // below instead of hanging the test.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !fs::exists(saved) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream page(saved);
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(page), {}).find("Signed in to Ruvek"), std::string::npos);
}

TEST_F(EntraInteractive, BrowserRedirectWithTheWrongStateFails) {
    FakeTools tools;
    browser_script(tools, "forged");
    const auto result =
        entra_access_token({EntraAuth::Browser{.tenant = "t", .client_id = "app"}}, "https://r", endpoints_);
    ASSERT_FALSE(result.has_value());
    // The redirect did carry a code, but with the wrong state it is treated as if none had come,
    // and without an error member this is the fallback text.
    EXPECT_EQ(fmt_core_error(result.error()), "sign-in failed: browser sign-in: no code returned");
    // The code must not be exchanged once the state has failed.
    EXPECT_TRUE(token_forms().empty());
}

TEST_F(EntraInteractive, BrowserThatNeverComesBackTimesOut) {
    auto client = platform::HttpClient::create().value();
    // Calls the flow directly because entra_sign_in leaves the waits at their defaults, which
    // would make this test last five minutes. The BROWSER command from SetUp exits without a
    // request, so per_connection is never used.
    const auto result =
        sign_in_interactive({EntraAuth::Browser{.tenant = "t", .client_id = "app"}}, "https://r/.default", client,
                            endpoints_, {.total = std::chrono::milliseconds(200), .per_connection = {}});
    EXPECT_EQ(fmt_core_error(result.error()), "sign-in failed: the browser sign-in was not finished within 5 minutes");
}

} // namespace
} // namespace quav::app::connectors
