// The two ways every schedule reader takes a text apart: fields split on Unicode white space,
// and the number rule (an unsigned 32-bit value, optional leading "+", digits only, no
// overflow). Shared by the cron, time-of-day and weekday readers so they agree on both.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quav::core::schedule {

// The non-empty runs between runs of white space; views into `text`.
[[nodiscard]] std::vector<std::string_view> split_white_space(std::string_view text);

// None for empty text, a sign other than one leading "+", any non-digit, or overflow.
[[nodiscard]] std::optional<std::uint32_t> read_number(std::string_view text);

// `text` cut at its first `separator`; none when the separator is absent.
struct Cut {
    std::string_view before;
    std::string_view after;
};
[[nodiscard]] std::optional<Cut> cut_at_first(std::string_view text, char separator);

} // namespace quav::core::schedule
