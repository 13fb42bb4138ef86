/*
 * Scans a model once for a given day and collects alerts about its elements and drafts, then
 * orders them by severity. Links are counted and owners indexed before the scan, because the rules
 * for deprecated and critical elements look beyond the element itself. The rules run
 * independently, so one element can raise several alerts. Dates are compared as text, which works
 * because normalize_date and findings_horizon write them in the same padded form; `today` has to
 * arrive in that form as well.
 */
#include "core/portfolio/portfolio_findings.hpp"

#include "base/json/writer.hpp"
#include "base/unicode_text.hpp"
#include "core/model/portfolio_property_keys.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/portfolio/normalize_date.hpp"
#include "core/portfolio/portfolio_summary.hpp"
#include "core/portfolio/property_readers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>

namespace quav::core::portfolio {

namespace {

using vocabulary::RelKind;

constexpr int kHorizonDays = 90;

// Absent and empty differ: a key with an empty value returns an empty view, not none, and some
// rules depend on that. The view points into the element's properties.
std::optional<std::string_view> property(const model::Element& element, std::string_view key) {
    const auto found = element.properties.find(key);
    if (found == element.properties.end()) return std::nullopt;
    return found->second;
}

// Compares byte for byte, so "Retired" is not "retired"; an absent property equals nothing, not
// even an empty value.
bool property_is(const model::Element& element, std::string_view key, std::string_view value) {
    auto text = property(element, key);
    return text.has_value() && *text == value;
}

// Characters `from` to `from + count` (counted by bytes: a date is ASCII, and anything else
// simply fails to read) as a decimal with an optional sign.
std::optional<std::int64_t> date_part(std::string_view text, std::size_t from, std::size_t count) {
    // A text too short for the whole part counts as unreadable: "2024" has no bytes 5 and 6, so
    // its month is none. The same check makes part.front() below valid, since the callers ask for
    // 2 or 4 bytes.
    if (text.size() < from + count) return std::nullopt;
    std::string_view part = text.substr(from, count);
    bool negative = false;
    if (part.front() == '+' || part.front() == '-') {
        negative = part.front() == '-';
        part.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Digits followed by anything else are refused, so "20xx" gives none rather than 20.
    if (part.empty() || error != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return negative ? -value : value;
}

// A lower rank sorts first; a level other than "critical" and "warning" shares the last rank.
int level_rank(std::string_view level) {
    if (level == "critical") return 0;
    if (level == "warning") return 1;
    return 2;
}

} // namespace

std::string findings_horizon(std::string_view today) {
    using namespace std::chrono;
    const std::int64_t year = date_part(today, 0, 4).value_or(2026);
    const std::int64_t month = date_part(today, 5, 2).value_or(1);
    const std::int64_t day = date_part(today, 8, 2).value_or(1);
    // Months and days outside the calendar carry over, as a proleptic day count makes them do.
    const std::int64_t months = year * 12 + (month - 1);
    // Division rounds toward zero, so a negative count with a remainder needs one year less, and
    // the remainder is shifted back into 0 to 11.
    const year_month_day first{std::chrono::year(static_cast<int>(months / 12 - (months % 12 < 0))),
                               std::chrono::month(static_cast<unsigned>(((months % 12) + 12) % 12 + 1)),
                               std::chrono::day(1)};
    // The day is added as a count, not placed in the month: 2024-02-31 is 1 February plus 30 + 90
    // days, which is 2024-05-31.
    const sys_days horizon = sys_days(first) + days(day - 1 + kHorizonDays);
    const year_month_day result(horizon);
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(result.year()), static_cast<unsigned>(result.month()),
                       static_cast<unsigned>(result.day()));
}

std::vector<PortfolioAlert> portfolio_findings(const model::Model& model, std::string_view today) {
    const std::string horizon = findings_horizon(today);
    std::unordered_map<std::string_view, std::uint64_t> usage;
    for (const auto& relationship : model.relationships) {
        const RelKind kind = relationship->kind;
        // Only the target of such a link counts as used; its source does not, and other kinds of
        // link are ignored.
        if (kind == RelKind::uses || kind == RelKind::calls || kind == RelKind::data_flow || kind == RelKind::reads)
            ++usage[relationship->target];
    }
    const OwnerIndex owners(model);

    std::vector<PortfolioAlert> alerts;
    for (const auto& shared : model.elements) {
        const model::Element& element = *shared;
        auto retire_text = property(element, model::kLifecycleRetire);
        auto lifecycle = property(element, model::kLifecycle);
        if (retire_text.has_value()) {
            // A whole period is due on its last day, so "2024" is not overdue before 2025-01-01. A
            // text that names no date raises neither retirement alert.
            if (const auto retire = normalize_date(*retire_text, PeriodDay::last)) {
                // The comparison is strict: an element retiring today is not overdue and falls to
                // the warning below, as does one retiring on the horizon day itself.
                if (*retire < today) {
                    if (!property_is(element, model::kLifecycle, "retired")) {
                        const std::string state =
                            !lifecycle || lifecycle->empty() ? std::string("in the model") : std::string(*lifecycle);
                        push_alert(
                            alerts, "critical", "past-retirement", &element,
                            fmt::format("{} was due to retire on {} but is still {}.", element.name, *retire, state));
                    }
                } else if (*retire <= horizon) {
                    push_alert(alerts, "warning", "end-of-life", &element,
                               fmt::format("{} retires on {}: check what still depends on it.", element.name, *retire));
                }
            }
        }
        if (property_is(element, model::kHealthStatus, "failed")) {
            auto last_run = property(element, model::kHealthLastRun);
            const std::string detail = !last_run ? std::string() : fmt::format(" ({})", *last_run);
            push_alert(alerts, "critical", "failed-run", &element,
                       fmt::format("{}: the last run failed{}.", element.name, detail));
        }
        if (property_is(element, model::kCertification, "deprecated") && usage.contains(element.id))
            push_alert(alerts, "warning", "deprecated-in-use", &element,
                       fmt::format("{} is deprecated but still used.", element.name));
        if (is_application_like(element.kind)) {
            if (const auto criticality = property(element, model::kApmCriticality)) {
                const std::string lower = base::to_lower(*criticality);
                // The level is matched in lower case, but the message quotes it as recorded.
                if ((lower == "high" || lower == "mission critical" || lower == "mission-critical") &&
                    element_owner(owners, element).empty())
                    push_alert(alerts, "warning", "critical-without-owner", &element,
                               fmt::format("{} is {} but has no owner.", element.name, *criticality));
            }
        }
        // Only the exact text "0" counts as unread; a missing count says nothing about use.
        if (property_is(element, model::kUsageReads, "0")) {
            if (const auto cost = property(element, model::kCostAnnual)) {
                const auto amount = parse_amount(*cost);
                // A cost that cannot be read, or is zero or less, raises nothing.
                if (amount && *amount > 0) {
                    auto window = property(element, model::kUsageWindowDays);
                    push_alert(alerts, "info", "unused-with-cost", &element,
                               fmt::format("{} costs {} a year but nothing read it in the last {} days.", element.name,
                                           *cost, !window ? std::string("?") : *window));
                }
            }
        }
        // Tests whether a retirement text is present, not whether it can be read: "soon" or an
        // empty value is enough to silence this rule.
        if (const auto time = property(element, model::kApmTime);
            time.has_value() && base::to_lower(*time) == "eliminate" &&
            !property_is(element, model::kLifecycle, "retired") && !property_is(element, model::kLifecycle, "sunset") &&
            !retire_text)
            push_alert(alerts, "info", "eliminate-without-date", &element,
                       fmt::format("{} is marked to eliminate but has no retirement date.", element.name));
    }
    for (const auto& draft : model.drafts) {
        if (!draft->target) continue;
        const auto due = normalize_date(*draft->target, PeriodDay::last);
        if (due && *due < today)
            push_alert(alerts, "info", "draft-overdue", nullptr,
                       fmt::format("The draft \u201c{}\u201d was due on {}.", draft->name, *due));
    }
    // The sort must be stable to keep the order found within a level, with elements in model order
    // and drafts after them.
    std::ranges::stable_sort(alerts, {}, [](const PortfolioAlert& alert) { return level_rank(alert.level); });
    return alerts;
}

std::string to_json_alert_list(const std::vector<PortfolioAlert>& alerts) {
    base::json::Writer writer(base::json::Layout::compact, 64 + 200 * alerts.size());
    writer.begin_array();
    for (const PortfolioAlert& alert : alerts) {
        writer.begin_object();
        writer.member("key", alert.key);
        writer.member("level", alert.level);
        writer.member("rule", alert.rule);
        // The key is written either way, so an alert without an element still has the member, as
        // null.
        writer.key("element");
        if (alert.element) writer.string(*alert.element);
        else writer.null();
        writer.member("text", alert.text);
        writer.end_object();
    }
    writer.end_array();
    return writer.take();
}

} // namespace quav::core::portfolio
