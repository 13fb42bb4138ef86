#include "base/json/full_value.hpp"
#include "core/repo/repo_auth.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::repo {
namespace {

namespace json = base::json;

// "read <method> <token>" or the refusal.
std::string outcome(std::string_view text, json::TagForm form = json::TagForm::name_only) {
    auto value = json::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    auto auth = deserialize_repo_auth(value.value_or(json::Value()), form);
    if (!auth) return auth.error().message;
    static constexpr std::string_view kNames[] = {"git", "token", "azure_cli", "github_cli"};
    return "read " + std::string(kNames[static_cast<int>(auth->method())]) + " " + std::string(auth->token());
}

TEST(RepoAuth, ReadsEachWayInOrRefuses) {
    const std::string all = "one of `git`, `token`, `azure_cli`, `github_cli`";
    struct Case {
        const char* text;
        std::string outcome;
    };
    const Case cases[] = {
        {R"({"method":"git"})", "read git "},
        {R"({"method":"token","token":" T1 "})", "read token  T1 "},
        {R"({"method":"token","token":""})", "read token "},
        {R"({"token":"t","method":"token"})", "read token t"},
        {R"({"method":"github_cli","token":"left-over"})", "read github_cli "},
        {R"({"method":"azure_cli"})", "read azure_cli "},
        {R"(["token","t"])", "read token t"},
        {R"(["git"])", "read git "},
        {R"({"method":"token"})", "missing field `token`"},
        {R"({"method":"gitlab"})", "unknown variant, expected " + all},
        {R"({"method":"Git"})", "unknown variant, expected " + all},
        {R"({})", "missing field `method`"},
        {R"({"token":"t"})", "missing field `method`"},
        {R"(["token"])", "invalid length 0, expected struct variant Auth::Token with 1 element"},
        {R"(["git","x"])", "invalid length 1, expected 0 elements in sequence"},
        {R"(["token","t","x"])", "invalid length 2, expected 1 element in sequence"},
        {R"({"method":1,"token":"t"})", "invalid type: an integer, expected variant identifier"},
        {R"("git")", "invalid type: a string, expected internally tagged enum Auth"},
        {R"(null)", "invalid type: null, expected internally tagged enum Auth"},
        {R"({"method":"token","token":null})", "invalid type: null, expected a string"},
        {R"({"method":"token","token":7})", "invalid type: an integer, expected a string"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.outcome) << c.text;
}

// Where the keys were set aside first, the method may be the way's number.
TEST(RepoAuth, SetAsideKeysTakeTheMethodsNumber) {
    EXPECT_EQ(outcome(R"({"method":1,"token":"t"})", json::TagForm::name_or_index), "read token t");
    EXPECT_EQ(outcome(R"({"method":3})", json::TagForm::name_or_index), "read github_cli ");
    EXPECT_EQ(outcome(R"({"method":4})", json::TagForm::name_or_index),
              "invalid value: an integer, expected variant index 0 <= i < 4");
}

// A token typed into the wrong place is never quoted back.
TEST(RepoAuth, RefusalsHoldNoToken) {
    const char* texts[] = {
        R"({"method":"ghp_Secret1"})",
        R"({"method":"token","token":["ghp_Secret1"]})",
        R"({"method":"token","token":{"ghp_Secret1":1}})",
        R"(["ghp_Secret1"])",
        R"("ghp_Secret1")",
    };
    for (const char* text : texts) EXPECT_EQ(outcome(text).find("Secret1"), std::string::npos) << text;
}

TEST(RepoAuth, CopiesAreApart) {
    const Auth typed = Auth::of(AuthMethod::token, "tok");
    const Auth copy = typed.copy();
    EXPECT_EQ(copy.method(), AuthMethod::token);
    EXPECT_EQ(copy.token(), "tok");
    EXPECT_NE(copy.token().data(), typed.token().data());
    EXPECT_EQ(Auth{}.method(), AuthMethod::git);
}

} // namespace
} // namespace quav::core::repo
