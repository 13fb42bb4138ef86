/*
 * Pins that a profile is looked up by its exact name and that the first match wins.
 */
#include "core/connectors/connection_state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::connectors {
namespace {

TEST(ConnectionState, FindByNameIsExact) {
    struct Profile {
        std::string name;
        std::string host;
    };
    const std::vector<Profile> profiles{{"dev", "a"}, {"DEV", "b"}, {"dev", "c"}};
    // The list goes in by value, so this look-up moves out of a copy.
    EXPECT_EQ(find_by_name(profiles, "dev")->host, "a");
    EXPECT_EQ(find_by_name(profiles, "DEV")->host, "b");
    EXPECT_FALSE(find_by_name(profiles, "Dev").has_value());
}

} // namespace
} // namespace quav::core::connectors
