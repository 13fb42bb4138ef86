/*
 * Checks how credentials are read from JSON and how bad input is refused. Most cases go through
 * outcome(), which turns a text into one line, either the method with its fields or "error: " with
 * the message, so a table of texts can be compared by plain equality. The last test calls
 * read_credentials_arg instead, to see the wording a failed connect command returns around the
 * same inner messages.
 */
#include "base/json/full_value.hpp"
#include "core/databricks/credentials.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quav::core::databricks {
namespace {

// Parses, reads and flattens the result into one line. The token is revealed here so that a case
// can tell that it landed in the token field and not in the host.
std::string outcome(std::string_view text) {
    const auto value = base::json::parse(text);
    // This expectation does not stop the function, so value_or supplies a default value and a
    // mistyped case ends as a failed comparison, not as a read of an absent result.
    EXPECT_TRUE(value.has_value()) << text;
    const auto read = read_credentials(value.value_or(base::json::Value()));
    if (!read) return "error: " + read.error().text();
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            // The last branch takes whatever the first three do not, which today is DatabricksCli
            // alone. Another alternative would fall into it too, and would compile there if it had
            // a host and an optional profile.
            if constexpr (std::is_same_v<T, Credentials::Profile>) return "profile " + v.name;
            else if constexpr (std::is_same_v<T, Credentials::Token>)
                return "token " + v.host + " " + std::string(v.token.reveal());
            else if constexpr (std::is_same_v<T, Credentials::AzureCli>) return "azure_cli " + v.host;
            else return "databricks_cli " + v.host + " " + v.profile.value_or("(none)");
        },
        read->variant);
}

TEST(Credentials, ReadsEachMethodWithTheTagAnywhere) {
    struct Case {
        const char* json;
        const char* outcome;
    };
    // The object form may leave out profile or give null, and both read as none, while an empty
    // text stays a named but empty profile. The array form counts its elements after the method:
    // ["databricks_cli","h"] has length 1 and is refused, though the same fields as an object are
    // accepted. Method names are matched with their case, so "Token" is unknown.
    const Case cases[] = {
        {R"({"method":"profile","name":"dev"})", "profile dev"},
        {R"({"host":"h","token":"t","method":"token"})", "token h t"},
        {R"({"method":"token","host":"h","token":"t","profile":"ignored"})", "token h t"},
        {R"({"method":"azure_cli","host":"h"})", "azure_cli h"},
        {R"({"method":"databricks_cli","host":"h"})", "databricks_cli h (none)"},
        {R"({"method":"databricks_cli","host":"h","profile":null})", "databricks_cli h (none)"},
        {R"({"method":"databricks_cli","host":"h","profile":"p"})", "databricks_cli h p"},
        {R"(["token","h","t"])", "token h t"},
        {R"(["databricks_cli","h",null])", "databricks_cli h (none)"},
        {R"(["databricks_cli","h"])",
         "error: invalid length 1, expected struct variant Credentials::DatabricksCli with 2 elements"},
        {R"(["profile"])", "error: invalid length 0, expected struct variant Credentials::Profile with 1 element"},
        {R"({"method":"databricks_cli","host":"h","profile":""})", "databricks_cli h "},
        {R"({"method":"profile","host":"h"})", "error: missing field `name`"},
        {R"({"method":"token","host":"h"})", "error: missing field `token`"},
        {R"({"host":"h"})", "error: missing field `method`"},
        {R"([])", "error: missing field `method`"},
        {R"(["token","h"])", "error: invalid length 1, expected struct variant Credentials::Token with 2 elements"},
        {R"(["azure_cli","h","x"])", "error: invalid length 2, expected 1 element in sequence"},
        {R"({"method":"Token","host":"h","token":"t"})",
         "error: unknown variant, expected one of `profile`, `token`, `azure_cli`, `databricks_cli`"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.json), c.outcome) << c.json;
}

// A token that lands where it does not belong is refused by what kind of value it is; its text
// (short or long, as text or as a number) never reaches the message, which the pages show and
// a user may paste anywhere.
TEST(Credentials, RefusalsNeverQuoteTheValueGiven) {
    struct Case {
        const char* json;
        const char* secret;
        const char* outcome;
    };
    // Each row puts the secret somewhere else: as the whole value, in the method, in a field of
    // the wrong type, or in a good field beside a bad one. A number as method is refused by its
    // kind, even 1, which would be a valid index.
    const Case cases[] = {
        {R"("dapi42")", "dapi42", "error: invalid type: a string, expected internally tagged enum Credentials"},
        {R"({"method":"token","host":"h","token":90817})", "90817",
         "error: invalid type: an integer, expected a string"},
        {R"({"method":"token","host":"h","token":["dapi42"]})", "dapi42",
         "error: invalid type: sequence, expected a string"},
        {R"({"method":"token","host":"dapi42","token":null})", "dapi42",
         "error: invalid type: null, expected a string"},
        {R"({"method":"dapi42","host":"h"})", "dapi42",
         "error: unknown variant, expected one of `profile`, `token`, `azure_cli`, `databricks_cli`"},
        {R"({"method":4217,"token":"t"})", "4217", "error: invalid type: an integer, expected variant identifier"},
        {R"({"method":1,"host":"h","token":"t"})", "1", "error: invalid type: an integer, expected variant identifier"},
        {R"({"method":"profile","name":1.25})", "1.25",
         "error: invalid type: a floating point number, expected a string"},
        {R"(["token",true,"dapi42"])", "dapi42", "error: invalid type: a boolean, expected a string"},
    };
    for (const Case& c : cases) {
        const std::string got = outcome(c.json);
        EXPECT_EQ(got, c.outcome) << c.json;
        // The search covers the whole message, so a secret must not occur in the fixed wording
        // either: the row with secret "1" works because its expected text has no digit.
        EXPECT_EQ(got.find(c.secret), std::string::npos) << c.json;
    }
}

TEST(Credentials, TheConnectArgument) {
    auto absent = read_credentials_arg(*base::json::parse(R"({"other":{}})"));
    ASSERT_FALSE(absent.has_value());
    EXPECT_EQ(
        absent.error().text(),
        "invalid args `credentials` for command `dbx_connect`: command dbx_connect missing required key credentials");
    // The inner message is the same as for a direct read; the argument reader puts the argument
    // and command names in front of it. The token beside the unknown method "pat" is not
    // mentioned.
    auto wrong = read_credentials_arg(*base::json::parse(R"({"credentials":{"method":"pat","token":"dapi42"}})"));
    ASSERT_FALSE(wrong.has_value());
    EXPECT_EQ(wrong.error().text(),
              "invalid args `credentials` for command `dbx_connect`: unknown variant, expected one of "
              "`profile`, `token`, `azure_cli`, `databricks_cli`");
}

} // namespace
} // namespace quav::core::databricks
