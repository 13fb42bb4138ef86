/*
 * Runs parse_stress_name over a table of names, which exercises read_stress_count in both number
 * positions.
 */
#include "core/sample/stress_name.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace quav::core::sample {
namespace {

TEST(StressName, ReadsTheTableAndColumnCounts) {
    // The largest value that fits is kept as it is; the name one above it reads as 0, not as a
    // clamped maximum.
    constexpr std::uint64_t kMax = UINT64_MAX;
    struct Case {
        std::string_view name;
        std::optional<StressRequest> expected;
    };
    // The default of 8 columns applies only where no colon follows the table count. A refused
    // number becomes 0 before the cap of 60 is applied, so a column count too long for 64 bits
    // gives 0, where 99 gives 60.
    const Case cases[] = {
        {"stress:2500:8", StressRequest{2500, 8}},
        {"stress:500", StressRequest{500, 8}},
        {"stress:1000:99", StressRequest{1000, 60}},
        {"stress:1000:60", StressRequest{1000, 60}},
        {"stress:", StressRequest{0, 8}},
        {"stress:abc:5", StressRequest{0, 5}},
        {"stress:many", StressRequest{0, 8}},
        {"stress:10:", StressRequest{10, 0}},
        {"stress:10:abc", StressRequest{10, 0}},
        {"stress:10:20:ignored:too", StressRequest{10, 20}},
        {"stress:+7:+3", StressRequest{7, 3}},
        {"stress:007:08", StressRequest{7, 8}},
        {"stress:+", StressRequest{0, 8}},
        {"stress:-", StressRequest{0, 8}},
        {"stress:-5:-5", StressRequest{0, 0}},
        {"stress:++5", StressRequest{0, 8}},
        {"stress: 5", StressRequest{0, 8}},
        {"stress:5x", StressRequest{0, 8}},
        {"stress:18446744073709551615", StressRequest{kMax, 8}},
        {"stress:18446744073709551616", StressRequest{0, 8}},
        {"stress:1:99999999999999999999999", StressRequest{1, 0}},
        {"stress", std::nullopt},
        {"Stress:10", std::nullopt},
        {"hr-vault", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_stress_name(c.name), c.expected) << c.name;
    }
}

} // namespace
} // namespace quav::core::sample
