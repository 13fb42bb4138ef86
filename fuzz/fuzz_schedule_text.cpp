// Bytes as the texts people and schedulers write into schedules and portfolio properties: a
// schedule expression, a timestamp, a day, an amount and a score. Every reader must take any
// text without overflowing or reading past it, and what they return must keep its promises:
// a start time is HH:MM, a date is YYYY-MM-DD, an amount is finite and not negative.
#include "core/portfolio/normalize_date.hpp"
#include "core/portfolio/portfolio_findings.hpp"
#include "core/portfolio/property_readers.hpp"
#include "core/schedule/observed_schedule.hpp"
#include "core/schedule/schedule_expression.hpp"
#include "fuzz_record.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::require;
namespace portfolio = quav::core::portfolio;
namespace schedule = quav::core::schedule;

namespace {

bool is_clock(std::string_view text) {
    return text.size() == 5 && text[2] == ':' && text[0] >= '0' && text[0] <= '2' && text[3] >= '0' && text[3] <= '5';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const schedule::Schedule described = schedule::describe_schedule_expression(text, text.substr(0, 8));
    if (described.at) require(is_clock(*described.at), "a start time that is not HH:MM");
    for (const auto& time : described.times) require(is_clock(time), "a listed time that is not HH:MM");
    for (const auto day : schedule::find_weekdays(text)) require(day <= 6, "a weekday beyond Saturday");

    if (const auto instant = schedule::parse_timestamp(text)) {
        const std::int64_t runs[] = {*instant, *instant / 2, -*instant / 3};
        const auto observed = schedule::describe_observed_schedule(runs);
        require(observed.has_value(), "three runs gave no schedule");
        if (observed->at) require(is_clock(*observed->at), "an observed start that is not HH:MM");
    }

    for (const auto day : {portfolio::PeriodDay::first, portfolio::PeriodDay::last}) {
        if (const auto date = portfolio::normalize_date(text, day))
            require(date->size() == 10 && (*date)[4] == '-' && (*date)[7] == '-', "a day that is not YYYY-MM-DD");
    }
    if (const auto amount = portfolio::parse_amount(text))
        require(std::isfinite(*amount) && *amount >= 0, "an amount that is not finite and positive");
    const std::string horizon = portfolio::findings_horizon(text);
    require(horizon.size() >= 10, "a horizon shorter than a day");
    return 0;
}
