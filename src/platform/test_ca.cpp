/*
 * Reads the variable afresh on each call, with unset and empty giving the same result.
 */
#include "platform/test_ca.hpp"

#include <cstdlib>

namespace quav::platform {

std::string test_ca_file() {
    const char* value = std::getenv("RUVEK_TEST_CA_FILE");
    // Constructing a std::string from a null pointer is undefined, hence the test.
    return value != nullptr ? std::string(value) : std::string();
}

std::optional<std::string> test_ca_notice() {
    const std::string file = test_ca_file();
    if (file.empty()) return std::nullopt;
    return "Trusting the test certificate authority in " + file + " (RUVEK_TEST_CA_FILE) beside the system's roots";
}

} // namespace quav::platform
