// The two records the portfolio's lists are built from, a dated notification and a lifecycle
// phase, with the one way each is appended; and the day check of the date reader.
#pragma once

#include "core/model/element.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::portfolio {

// One notification: `key` is the rule, ":" and the element id, so the pages can remember a
// dismissed one across sessions.
struct PortfolioAlert {
    std::string key;
    std::string level; // "critical", "warning" or "info"
    std::string rule;
    std::optional<std::string> element;
    std::string text;

    friend bool operator==(const PortfolioAlert&, const PortfolioAlert&) = default;
};

struct RoadmapPhase {
    std::string state; // "building", "live" or "phasing out"
    std::string start;
    std::string end;

    friend bool operator==(const RoadmapPhase&, const RoadmapPhase&) = default;
};

void push_alert(std::vector<PortfolioAlert>& alerts, std::string_view level, std::string_view rule,
                const model::Element* element, std::string text);

// Appends the phase only when both dates are there and `start` is not after `end`, compared
// byte by byte (calendar order for YYYY-MM-DD).
void push_phase(std::vector<RoadmapPhase>& phases, std::string_view state, const std::optional<std::string>& start,
                const std::optional<std::string>& end);

// Whether `day` exists in `month` (1 to 12) of `year`, once the parts were `parsed` at all.
[[nodiscard]] bool is_valid_day(bool parsed, std::uint32_t day, std::int32_t year, std::uint32_t month);

} // namespace quav::core::portfolio
