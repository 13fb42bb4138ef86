/*
 * Checks wiping by reading raw buffers through pointers taken beforehand, then checks that copies
 * are separate and that moves empty their source. The reads work only while the buffer is still
 * allocated.
 */
#include "base/secret.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quav::base {
namespace {

bool all_zero(const char* bytes, std::size_t size) {
    return std::all_of(bytes, bytes + size, [](char c) { return c == 0; });
}

TEST(Secret, WipesWhatItTookAndWhatItHeld) {
    std::string given = "tok-9f-0123456789-abcdefghijklmnop"; // past the short-text buffer
    const char* given_bytes = given.data();
    const std::size_t size = given.size();
    Secret secret(std::move(given));
    EXPECT_TRUE(all_zero(given_bytes, size)); // the caller's buffer, still its own
    EXPECT_EQ(secret.reveal(), "tok-9f-0123456789-abcdefghijklmnop");

    // `clear` wipes but does not free, so this pointer can still be read after it.
    const char* held = secret.reveal().data();
    secret.clear();
    EXPECT_TRUE(all_zero(held, size));
    EXPECT_TRUE(secret.empty());
}

TEST(Secret, CopiesOnlyOnRequestAndMovesLeaveNothing) {
    Secret a(std::string("pat-1"));
    Secret b = a.copy();
    EXPECT_EQ(a, b);
    // Different addresses show a deep copy: wiping one leaves the other whole.
    EXPECT_NE(a.reveal().data(), b.reveal().data());
    Secret c = std::move(a);
    EXPECT_TRUE(a.empty()); // NOLINT(bugprone-use-after-move): a moved-from secret holds nothing
    EXPECT_EQ(c.reveal(), "pat-1");
    // Assigning over a held value takes the path that clears the old buffer before adopting the
    // new one.
    c = Secret(std::string("pat-2"));
    EXPECT_EQ(c.reveal(), "pat-2");
    EXPECT_FALSE(c == b);
    static_assert(!std::is_copy_constructible_v<Secret>);
    static_assert(!std::is_copy_assignable_v<Secret>);
}

} // namespace
} // namespace quav::base
