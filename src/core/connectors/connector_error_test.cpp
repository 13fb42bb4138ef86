/*
 * Pins the text shown for each connector error built below. Most kinds put a fixed lead-in before
 * the detail, while api and input show the detail alone.
 */
#include "core/connectors/connector_error.hpp"

#include <gtest/gtest.h>

namespace quav::core::connectors {
namespace {

TEST(ConnectorError, EachKindReadsAsThePagesShowIt) {
    // The unreadable case takes two details, a path and a reason, and sets the path inside the
    // lead-in: "could not read /tmp/repos: " and then "Permission denied".
    const std::pair<ConnectorError, std::string_view> cases[] = {
        {ConnectorError::sql_server("Login failed for user 'sa'."), "SQL Server: Login failed for user 'sa'."},
        {ConnectorError::unreachable("Connection refused (os error 111)"),
         "could not reach the server: Connection refused (os error 111)"},
        {ConnectorError::unreadable("/tmp/repos", "Permission denied"), "could not read /tmp/repos: Permission denied"},
        {ConnectorError::http("api.github.com: Timeout was reached"),
         "could not reach the service: api.github.com: Timeout was reached"},
        {ConnectorError::api("the webhook answered 500 Internal Server Error"),
         "the webhook answered 500 Internal Server Error"},
        {ConnectorError::sign_in("no access token returned"), "sign-in failed: no access token returned"},
        {ConnectorError::input("enter the host, database and user"), "enter the host, database and user"},
        {ConnectorError::json("expected value at line 1 column 1"),
         "unexpected response: expected value at line 1 column 1"},
    };
    // EXPECT_EQ carries on after a mismatch, so one run reports each wording that changed.
    for (const auto& [error, shown] : cases) EXPECT_EQ(fmt_connector_error(error), shown);
}

} // namespace
} // namespace quav::core::connectors
