/*
 * Checks which JSON texts are read as a SQL Server sign-in and what the refusals say. The outcome
 * helper reduces each reading to one string, so accepted and refused inputs share a table. A
 * second test makes sure that a connection string put in the wrong place does not come back in an
 * error message.
 */
#include "base/json/full_value.hpp"
#include "core/sqlserver/sql_auth.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::sqlserver {
namespace {

namespace json = base::json;

// A success gives the position in the variant, so "read 3" means ConnectionString. The parse
// result is dereferenced unchecked, so the text must be valid JSON. With name_only the outer tag
// must be a name, which is why {"method":4} is refused.
std::string outcome(std::string_view text) {
    auto read = json::read_union<SqlAuth>(*json::parse(text), json::TagForm::name_only);
    return read ? "read " + std::to_string(read->variant.index()) : read.error().message;
}

TEST(SqlAuth, ReadsOrRefuses) {
    struct Case {
        const char* json;
        const char* outcome;
    };
    // A stray field is ignored, as "user" is for windows, and an empty password counts as given.
    // In the array form the tag is not counted: ["sql_login","sa"] has length 1 where 2 are
    // expected.
    const Case cases[] = {
        {R"({"method":"windows","user":5})", "read 0"},
        {R"({"method":"sql_login","user":"sa","password":""})", "read 1"},
        {R"({"method":"sql_login","user":"sa"})", "missing field `password`"},
        {R"({"method":"connection_string","value":"Server=x;Password=pw#1"})", "read 3"},
        {R"(["connection_string"])",
         "invalid length 0, expected struct variant SqlAuth::ConnectionString with 1 element"},
        {R"(["sql_login","sa"])", "invalid length 1, expected struct variant SqlAuth::SqlLogin with 2 elements"},
        // The nested sign-in is required, and its tag may be a number; the outer tag may not.
        {R"({"method":"entra"})", "missing field `auth`"},
        {R"(["entra"])", "invalid length 0, expected struct variant SqlAuth::Entra with 1 element"},
        {R"({"method":"entra","auth":{"method":0}})", "read 4"},
        {R"({"method":"entra","auth":{"method":9}})", "invalid value: an integer, expected variant index 0 <= i < 9"},
        {R"({"method":4})", "invalid type: an integer, expected variant identifier"},
        {R"({"method":"entra","auth":{"method":"service_principal_secret","tenant":"t"}})",
         "missing field `client_id`"},
        {R"({"method":"password"})",
         "unknown variant, expected one of `windows`, `sql_login`, `azure_cli`, `connection_string`, `entra`"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.json), c.outcome) << c.json;
}

// A connection string pasted as the whole sign-in, or as the wrong field, is never echoed.
TEST(SqlAuth, ConnectionStringsNeverEchoed) {
    // The secret stands in turn as the whole sign-in, as the tag, inside a field of the wrong type
    // and as an object key where a text belongs.
    const char* texts[] = {
        R"("Server=x;Password=pw#1")",
        R"({"method":"Server=x;Password=pw#1"})",
        R"({"method":"sql_login","user":["Server=x;Password=pw#1"],"password":"p"})",
        R"({"method":"connection_string","value":{"Server=x;Password=pw#1":1}})",
    };
    for (const char* text : texts) {
        const std::string message = outcome(text);
        // An accepted text would yield only "read" and a number, and the search below would then
        // pass without testing any message.
        EXPECT_FALSE(message.starts_with("read")) << text;
        EXPECT_EQ(message.find("pw#1"), std::string::npos) << message;
    }
    auto read = json::read_union<SqlAuth>(
        *json::parse(R"({"method":"connection_string","value":"Server=x;Password=pw#1"})"), json::TagForm::name_only);
    ASSERT_TRUE(read.has_value());
    // Only messages hide the value: a successful reading must keep the connection string whole,
    // because the sign-in is taken from it.
    EXPECT_EQ(std::get<SqlAuth::ConnectionString>(read->variant).value.reveal(), "Server=x;Password=pw#1");
}

} // namespace
} // namespace quav::core::sqlserver
