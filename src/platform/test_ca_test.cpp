/*
 * Sets, empties and unsets the real environment variable, checking the notice after each change,
 * and puts an earlier value back at the end.
 */
#include "platform/test_ca.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quav::platform {
namespace {

TEST(TestCa, TheNoticeNamesTheFileWhileOneIsSet) {
    const char* before = std::getenv("RUVEK_TEST_CA_FILE");
    // Copied before the first setenv, which may invalidate the text getenv pointed to; later
    // `before` only tells whether the variable was set.
    const std::string saved = before ? before : "";
    ::setenv("RUVEK_TEST_CA_FILE", "/tmp/ca dir/test-ca.pem", 1);
    EXPECT_EQ(test_ca_file(), "/tmp/ca dir/test-ca.pem");
    EXPECT_EQ(test_ca_notice(),
              "Trusting the test certificate authority in /tmp/ca dir/test-ca.pem (RUVEK_TEST_CA_FILE) beside the "
              "system's roots");
    ::setenv("RUVEK_TEST_CA_FILE", "", 1);
    EXPECT_EQ(test_ca_notice(), std::nullopt);
    ::unsetenv("RUVEK_TEST_CA_FILE");
    EXPECT_EQ(test_ca_notice(), std::nullopt);
    if (before) ::setenv("RUVEK_TEST_CA_FILE", saved.c_str(), 1);
}

} // namespace
} // namespace quav::platform
