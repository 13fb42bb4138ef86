// Reading the generated-model request names "stress:{tables}:{columns}" that the stress-test
// dialog sends. A name that cannot be read is still a request: bad numbers read as 0 (which the
// generator raises to its smallest size), so loading never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quav::core::sample {

inline constexpr std::string_view kStressPrefix = "stress:";
inline constexpr std::uint64_t kDefaultStressColumns = 8;

struct StressRequest {
    std::uint64_t tables = 0;
    std::uint64_t columns = kDefaultStressColumns;
    friend bool operator==(const StressRequest&, const StressRequest&) = default;
};

// None when `name` does not begin "stress:". Split at ":", the second part is the table count and
// the third the column count (8 when absent, capped at 60); further parts are ignored.
[[nodiscard]] std::optional<StressRequest> parse_stress_name(std::string_view name);

// An unsigned 64-bit decimal number with at most one leading "+"; 0 for anything else, an empty
// text or a value beyond the 64-bit range included.
[[nodiscard]] std::uint64_t read_stress_count(std::string_view text);

} // namespace quav::core::sample
