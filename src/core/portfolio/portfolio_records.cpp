/*
 * Appends alerts and phases to the caller's lists and checks a day against the length of its
 * month; nothing is kept between calls.
 */
#include "core/portfolio/portfolio_records.hpp"

namespace quav::core::portfolio {

void push_alert(std::vector<PortfolioAlert>& alerts, std::string_view level, std::string_view rule,
                const model::Element* element, std::string text) {
    // A null `element` leaves the id empty, so the key ends at the colon, as in "draft-overdue:".
    const std::string id = element == nullptr ? std::string() : element->id;
    alerts.push_back(PortfolioAlert{
        .key = std::string(rule) + ":" + id,
        .level = std::string(level),
        .rule = std::string(rule),
        .element = element == nullptr ? std::nullopt : std::optional<std::string>(id),
        .text = std::move(text),
    });
}

void push_phase(std::vector<RoadmapPhase>& phases, std::string_view state, const std::optional<std::string>& start,
                const std::optional<std::string>& end) {
    if (!start || !end || *start > *end) return;
    phases.push_back(RoadmapPhase{.state = std::string(state), .start = *start, .end = *end});
}

bool is_valid_day(bool parsed, std::uint32_t day, std::int32_t year, std::uint32_t month) {
    // Day 0 is refused here because the upper bound at the end would accept it.
    if (!parsed || day < 1) return false;
    // 1900 divides by 100 but not by 400, so its February has 28 days; 2000 has 29.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    std::uint32_t length = 31;
    if (month == 4 || month == 6 || month == 9 || month == 11) length = 30;
    if (month == 2) length = leap ? 29 : 28;
    return day <= length;
}

} // namespace quav::core::portfolio
