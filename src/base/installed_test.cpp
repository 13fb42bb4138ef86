/*
 * Covers `Installed::get` on an empty slot and on a filled one.
 */
#include "base/installed.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quav::base {
namespace {

TEST(Installed, ReadingBeforeAnythingWasInstalledStopsTheProgramNamingTheValue) {
    const Installed<std::string> nothing{"the table of tests"};
    // The read runs in a child process, so its abort leaves the test run going.
    EXPECT_DEATH((void)nothing.get(), "the table of tests was read before it was installed");
}

TEST(Installed, GivesWhatWasInstalled) {
    Installed<std::string> slot{"the table of tests"};
    slot.install("every test");
    EXPECT_EQ(slot.get(), "every test");
}

} // namespace
} // namespace quav::base
