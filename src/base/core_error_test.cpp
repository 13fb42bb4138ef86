/*
 * Checks the wording of every error kind against a table, in the user's form and in the diagnostic
 * form. Each row builds its error through a public factory, so the kind that factory sets is
 * tested along with the text.
 */
#include "base/core_error.hpp"

#include <gtest/gtest.h>

namespace quav::base {
namespace {

TEST(CoreError, EachKindShowsItsOwnText) {
    struct Case {
        CoreError error;
        std::string shown;
        std::string diagnostic;
    };
    const Case cases[] = {
        {CoreError::not_found("element 'x'"), "element 'x' not found", R"(NotFound("element 'x'"))"},
        {CoreError::invalid("an element cannot be nested inside itself"), "an element cannot be nested inside itself",
         R"(Invalid("an element cannot be nested inside itself"))"},
        {CoreError::io(std::make_error_code(std::errc::no_such_file_or_directory)), "No such file or directory",
         R"(Io("No such file or directory"))"},
        {CoreError::json_error(Error{"missing field `name`", 1, 2}),
         "invalid model file: missing field `name` at line 1 column 2",
         R"(Json("missing field `name` at line 1 column 2"))"},
        {CoreError::sql_server("Login failed for user 'sa'."), "SQL Server: Login failed for user 'sa'.",
         R"(SqlServer("Login failed for user 'sa'."))"},
        {CoreError::unreachable("Connection refused"), "could not reach the server: Connection refused",
         R"(Unreachable("Connection refused"))"},
        {CoreError::unreadable("/tmp/repos", "Permission denied"), "could not read /tmp/repos: Permission denied",
         R"(Unreachable("Permission denied"))"},
        {CoreError::http("Timeout was reached"), "could not reach the service: Timeout was reached",
         R"(Http("Timeout was reached"))"},
        {CoreError::api("the webhook answered 500"), "the webhook answered 500", R"(Api("the webhook answered 500"))"},
        {CoreError::sign_in("no access token returned"), "sign-in failed: no access token returned",
         R"(SignIn("no access token returned"))"},
        {CoreError::input("enter the host"), "enter the host", R"(Input("enter the host"))"},
        {CoreError::json("expected value"), "unexpected response: expected value", R"(Response("expected value"))"},
        {CoreError::http("Databricks", "Timeout was reached"), "could not reach Databricks: Timeout was reached",
         R"(Http("Timeout was reached"))"},
        {CoreError::api("Databricks", 403, "no access"), "Databricks returned 403: no access", R"(Api("no access"))"},
        {CoreError::sql("syntax error"), "SQL failed: syntax error", R"(Sql("syntax error"))"},
        {CoreError::csv("unclosed quote"), "could not read CSV: unclosed quote", R"(Csv("unclosed quote"))"},
    };
    for (const Case& c : cases) {
        // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row.
        EXPECT_EQ(fmt_core_error(c.error), c.shown);
        // The member must give the same text as the free function it forwards to.
        EXPECT_EQ(c.error.text(), c.shown);
        EXPECT_EQ(debug_core_error(c.error), c.diagnostic);
    }
}

} // namespace
} // namespace quav::base
