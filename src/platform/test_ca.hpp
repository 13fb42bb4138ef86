// The certificate authority the tests' local servers are signed by. Every TLS client of the
// program (HTTP, PostgreSQL, SQL Server) trusts the file RUVEK_TEST_CA_FILE names beside the
// system's roots: the page tests run the shipped program itself against those servers, so the
// switch cannot live in a test build alone. Whoever sets it must see it, though: the program
// says so when it starts and at the start of every connector run.
#pragma once

#include <optional>
#include <string>

namespace quav::platform {

// The file RUVEK_TEST_CA_FILE names now; empty when it is unset or empty.
[[nodiscard]] std::string test_ca_file();

// One line naming the file, while one is set.
[[nodiscard]] std::optional<std::string> test_ca_notice();

} // namespace quav::platform
