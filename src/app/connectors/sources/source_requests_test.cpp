/*
 * Checks the request builders and the path check by comparing the exact addresses and headers they
 * produce, without sending anything. Tokens and secrets often carry outer blanks, so the expected
 * texts show which builders trim and which pass the value on as it stands.
 */
#include "app/connectors/sources/source_requests.hpp"

#include "base/base64.hpp"

#include <gtest/gtest.h>

namespace quav::app::connectors::sources {
namespace {

std::string header(const platform::HttpRequest& request, std::string_view name) {
    for (const auto& [key, value] : request.headers)
        if (key == name) return value;
    return "<none>";
}

std::string basic(std::string_view pair) { return "Basic " + base::encode_base64(pair); }

TEST(SourceRequests, ArmPaths) {
    // The accepted cases include the bare prefix. "/subscriptions" falls one character short of
    // it, "/subscription/abc/def" is long enough but starts differently, and the two bytes of é
    // lie outside the ASCII set.
    const std::vector<std::pair<std::string, bool>> cases{
        {"/subscriptions/0000/resourceGroups/rg-1/providers/Microsoft.EventHub/namespaces/ns_1", true},
        {"/subscriptions/", true},
        {"/subscriptions/a/../b", false},
        {"/subscriptions/a b", false},
        {"/subscriptions/a%2F", false},
        {"/subscriptions/a?x=1", false},
        {"/subscriptions/\xc3\xa9", false},
        {"/subscription/abc/def", false},
        {"/subscriptions", false},
        {"/subscriptions/a/(b)", true},
    };
    for (const auto& [path, safe] : cases) EXPECT_EQ(is_safe_arm_path(path), safe) << path;
}

TEST(SourceRequests, ServiceBuilders) {
    const base::Secret token(std::string(" tok "));
    const auto arm = arm_request(token, "/subscriptions/s/providers/Microsoft.EventHub/namespaces");
    EXPECT_TRUE(arm.request.url.ends_with("/subscriptions/s/providers/Microsoft.EventHub/namespaces?api-version=2024-01-01"));
    // Two blanks follow Bearer: one from the header format and one from the token, which
    // arm_request does not trim.
    EXPECT_EQ(header(arm.request, "Authorization"), "Bearer  tok ");
    EXPECT_EQ(arm.label, "Azure Resource Manager");
    EXPECT_TRUE(arm_request(token, "/subscriptions/s?$top=5").request.url.ends_with("?$top=5&api-version=2024-01-01"));

    const auto looker = looker_request("https://l.example", token, "/dashboards?fields=id");
    EXPECT_EQ(looker.request.url, "https://l.example/api/4.0/dashboards?fields=id");
    EXPECT_EQ(header(looker.request, "Authorization"), "token  tok ");
    EXPECT_EQ(looker.label, "Looker");

    const auto alation = alation_request("https://a.example", token, "/integration/v2/lineage/",
                                         {{"otype", "table"}, {"key", "1.s t&x"}});
    EXPECT_EQ(alation.request.url, "https://a.example/integration/v2/lineage/?otype=table&key=1.s+t%26x");
    EXPECT_EQ(header(alation.request, "TOKEN"), "tok");

    // The key is blanks only, so no Authorization header may appear although a secret is given.
    const auto registry = schema_registry_request("https://r.example", "  ", base::Secret(std::string("s")), "/subjects");
    EXPECT_EQ(header(registry.request, "Authorization"), "<none>");
    EXPECT_EQ(header(registry.request, "Accept"), "application/vnd.schemaregistry.v1+json, application/json");
    const auto keyed = schema_registry_request("https://r.example", " k ", base::Secret(std::string(" s ")), "/subjects");
    EXPECT_EQ(header(keyed.request, "Authorization"), basic("k:s"));
}

TEST(SourceRequests, SigningWithAUserOrAToken) {
    struct Case {
        std::string user;
        std::string secret;
        std::string basic_or_bearer;
        std::string user_token;
    };
    // The first row separates the two functions: with a user, one keeps the secret's blanks and
    // the other drops them. A blank user sends both to Bearer, and an empty secret still yields a
    // header, ending after the blank.
    const std::vector<Case> cases{
        {" ann ", " pw ", basic("ann: pw "), basic("ann:pw")},
        {"   ", " tok ", "Bearer tok", "Bearer tok"},
        {"", "", "Bearer ", "Bearer "},
    };
    for (const Case& c : cases) {
        platform::HttpRequest first;
        auth_basic_or_bearer(first, c.user, base::Secret(std::string(c.secret)));
        EXPECT_EQ(header(first, "Authorization"), c.basic_or_bearer) << c.user;
        platform::HttpRequest second;
        auth_user_token(second, c.user, base::Secret(std::string(c.secret)));
        EXPECT_EQ(header(second, "Authorization"), c.user_token) << c.user;
    }
}

} // namespace
} // namespace quav::app::connectors::sources
