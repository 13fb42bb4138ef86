/*
 * Runs the TRY macros through small functions whose results show which step failed. `described`
 * chains two steps, one with a value and one without; `mapped` converts the error type on the way;
 * `unboxed` needs a move-only value to come through.
 */
#include "base/try.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::expected<int, std::string> doubled(int value) {
    if (value < 0) return std::unexpected(std::string("negative"));
    return value * 2;
}

std::expected<void, std::string> checked(int value) {
    if (value > 100) return std::unexpected(std::string("too large"));
    return {};
}

std::expected<std::string, std::string> described(int value) {
    const int twice = TRY(doubled(value));
    TRY(checked(twice));
    return std::to_string(twice);
}

struct Code {
    int number;
};

std::expected<int, Code> coded(int value) {
    if (value < 0) return std::unexpected(Code{value});
    return value;
}

std::string code_text(Code code) { return "code " + std::to_string(code.number); }

// On failure the macro returns from `mapped` itself, so the + 1 applies to a value alone.
std::expected<int, std::string> mapped(int value) { return TRY_MAP(coded(value), code_text) + 1; }

std::expected<std::unique_ptr<int>, std::string> boxed(int value) { return std::make_unique<int>(value); }

std::expected<int, std::string> unboxed(int value) {
    std::unique_ptr<int> box = TRY(boxed(value));
    return *box;
}

TEST(Try, YieldsTheValueOrReturnsTheFirstFailure) {
    EXPECT_EQ(described(3).value(), "6");
    EXPECT_EQ(described(-1).error(), "negative");
    // 60 doubles to 120, past the limit of 100, so the failure comes from the second TRY, whose
    // value type is void.
    EXPECT_EQ(described(60).error(), "too large");
}

TEST(Try, MapsTheFailureOnTheWayUp) {
    EXPECT_EQ(mapped(4).value(), 5);
    EXPECT_EQ(mapped(-7).error(), "code -7");
}

TEST(Try, MovesAValueThatCannotBeCopied) { EXPECT_EQ(unboxed(9).value(), 9); }

} // namespace
