/*
 * Builds errors through their factory functions and compares the displayed text with the exact
 * wording expected for each.
 */
#include "core/repo/connector_error.hpp"

#include <gtest/gtest.h>

namespace quav::core::repo {
namespace {

TEST(ConnectorError, EachKindReadsAsThePagesShowIt) {
    // The io row checks two steps: the factory joins path and reason with a colon, then display()
    // puts its lead-in before them.
    const std::pair<ConnectorError, std::string_view> cases[] = {
        {ConnectorError::io("/tmp/repos", "Permission denied"), "could not read /tmp/repos: Permission denied"},
        {ConnectorError::service("timed out"), "could not reach the service: timed out"},
        {ConnectorError::sign_in("Bad credentials"), "sign-in failed: Bad credentials"},
        {ConnectorError::unexpected_answer("<html>"), "unexpected response: <html>"},
        {ConnectorError::message("enter an owner"), "enter an owner"},
    };
    for (const auto& [error, shown] : cases) EXPECT_EQ(error.display(), shown);
}

} // namespace
} // namespace quav::core::repo
