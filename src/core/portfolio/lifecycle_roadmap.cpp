/*
 * Turns the dates in a model into one timeline and writes it as JSON. A first pass over the
 * elements builds rows with phases, a second adds decision dates, and a third adds draft targets;
 * all of them widen one shared min and max. Only then are the rows sorted, the end year worked out
 * from max, and phases still marked "open" closed at that end. Dates are compared as text
 * throughout, which relies on their being written year first.
 */
#include "core/portfolio/lifecycle_roadmap.hpp"

#include "base/json/writer.hpp"
#include "base/unicode_text.hpp"
#include "core/model/portfolio_property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/portfolio/normalize_date.hpp"
#include "core/portfolio/property_readers.hpp"
#include "core/vocabulary/domain.hpp"
#include "core/vocabulary/element_kind.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>

#include <fmt/format.h>

namespace quav::core::portfolio {

namespace {

constexpr std::string_view kOpen = "open";

// A missing property and a value that normalize_date turns down both give nullopt, so callers
// treat an unreadable date as one that was not set.
std::optional<std::string> date_of(const model::Element& element, std::string_view key, PeriodDay day) {
    const auto found = element.properties.find(key);
    if (found == element.properties.end()) return std::nullopt;
    return normalize_date(found->second, day);
}

// The calendar year of `now` in UTC. Counting mean Gregorian years instead puts the first
// hours of a new year (2024-01-01 among them) still in the old one.
std::int64_t utc_year(std::int64_t now) {
    using namespace std::chrono;
    // Instants before the epoch count as 1970. Otherwise the time is floored to whole days:
    // 1704067199 still falls in 2023, and 1704067200 is the first second of 2024.
    if (now < 0) return 1970;
    const year_month_day day{sys_days(floor<days>(seconds(now)))};
    return static_cast<int>(day.year());
}

// An open end must not reach max, since "open" sorts above the digits and would hide the real
// dates. The start is therefore tried against max as well: an open phase from 2025-03-01 moves
// both bounds to that day.
void widen(std::string& min, std::string& max, const std::string& start, std::string_view end) {
    if (start < min) min = start;
    if (end != kOpen && end >= max) max = std::string(end);
    if (start >= max) max = start;
}

void widen_to(std::string& min, std::string& max, const std::string& date) {
    if (date < min) min = date;
    if (date >= max) max = date;
}

// Each milestone becomes a two-element array, not an object, as in [["2026-12-31","Retired"]].
// Rows and the roadmap as a whole share this form.
void write_milestones(base::json::Writer& writer, const std::vector<Milestone>& milestones) {
    writer.begin_array();
    for (const auto& [date, label] : milestones) {
        writer.begin_array();
        writer.string(date);
        writer.string(label);
        writer.end_array();
    }
    writer.end_array();
}

} // namespace

Roadmap lifecycle_roadmap(const model::Model& model) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return lifecycle_roadmap(model, now);
}

Roadmap lifecycle_roadmap(const model::Model& model, std::int64_t now) {
    Roadmap roadmap;
    // Sorts above dates of earlier years, so the first one seen replaces it; the empty max sorts
    // below them all.
    std::string min = "9999";
    std::string max;
    // Built once before the loop, because element_owner consults it for each row.
    const OwnerIndex owners(model);
    for (const auto& shared : model.elements) {
        const model::Element& element = *shared;
        const auto plan = date_of(element, model::kLifecyclePlan, PeriodDay::first);
        const auto live = date_of(element, model::kLifecycleLive, PeriodDay::first);
        const auto sunset = date_of(element, model::kLifecycleSunset, PeriodDay::first);
        const auto retire = date_of(element, model::kLifecycleRetire, PeriodDay::last);
        // One usable date is enough for a row, even if no phase comes of it.
        if (!plan && !live && !sunset && !retire) continue;
        RoadmapRow row;
        row.id = element.id;
        row.name = element.name;
        row.kind = std::string(vocabulary::name(element.kind));
        push_phase(row.phases, "building", plan, live);
        // Live runs to the sunset, else to the retirement, else stays open. With live 2024-01-01,
        // sunset 2026-01-01 and retire 2026-12-31 it ends on 2026-01-01, and "phasing out" covers
        // the rest.
        const std::optional<std::string> live_end = sunset ? sunset : retire ? retire : std::string(kOpen);
        // The open marker compares above every date, so a live phase without an end is kept.
        push_phase(row.phases, "live", live, live_end);
        push_phase(row.phases, "phasing out", sunset, retire);
        if (retire) row.milestones.emplace_back(*retire, "Retired");
        for (const RoadmapPhase& phase : row.phases) widen(min, max, phase.start, phase.end);
        // Counted apart from the phases, so the span takes in the "Retired" milestone whatever
        // phases the row has.
        if (retire) widen_to(min, max, *retire);
        row.lane = element_owner(owners, element);
        // Elements without an owner are grouped under the label of their kind's domain.
        if (row.lane.empty())
            row.lane =
                std::string(vocabulary::domain_descriptor(vocabulary::kind_descriptor(element.kind).domain).label);
        roadmap.rows.push_back(std::move(row));
    }
    // Decision dates become milestones of the whole roadmap, not of a row. A decision that also
    // has lifecycle dates appears in both places.
    for (const auto& element : model.elements) {
        if (element->kind != vocabulary::ElementKind::decision) continue;
        if (const auto date = date_of(*element, model::kAdrDate, PeriodDay::first)) {
            widen_to(min, max, *date);
            roadmap.milestones.emplace_back(*date, element->name);
        }
    }
    for (const auto& draft : model.drafts) {
        if (!draft->target) continue;
        if (const auto date = normalize_date(*draft->target, PeriodDay::last)) {
            widen_to(min, max, *date);
            roadmap.milestones.emplace_back(*date, "Draft: " + draft->name);
        }
    }
    // Sorting small keys lowercases each lane once and moves each row once. Lanes that differ only
    // in case are treated as one, and full ties keep the model's order.
    if (roadmap.rows.size() >= 2) {
        struct Keyed {
            std::string lane;
            std::size_t at;
        };
        std::vector<Keyed> keys;
        for (std::size_t at = 0; at < roadmap.rows.size(); ++at)
            keys.push_back({base::to_lower(roadmap.rows[at].lane), at});
        const auto first_start = [&](const Keyed& key) -> const std::string* {
            const auto& phases = roadmap.rows[key.at].phases;
            return phases.empty() ? nullptr : &phases.front().start;
        };
        std::ranges::stable_sort(keys, [&](const Keyed& a, const Keyed& b) {
            if (a.lane != b.lane) return a.lane < b.lane;
            const std::string* start_a = first_start(a);
            const std::string* start_b = first_start(b);
            // Rows without phases come first in their lane. Two such rows compare as equal, which
            // the sort needs for a consistent order.
            if (start_a == nullptr || start_b == nullptr) return start_a == nullptr && start_b != nullptr;
            return *start_a < *start_b;
        });
        std::vector<RoadmapRow> sorted;
        sorted.reserve(keys.size());
        // The keys' positions refer to the unsorted rows, so rows may be moved out only after the
        // sort is done.
        for (const Keyed& key : keys) sorted.push_back(std::move(roadmap.rows[key.at]));
        roadmap.rows = std::move(sorted);
    }
    // Pairs compare by date first and then by label.
    std::ranges::stable_sort(roadmap.milestones);
    // Every phase moves `max`, so an empty one means there is no phase to close either.
    if (max.empty()) return roadmap;
    std::int64_t latest = 2026;
    const std::string_view year_text = std::string_view(max).substr(0, 4);
    if (std::from_chars(year_text.data(), year_text.data() + year_text.size(), latest).ec != std::errc()) latest = 2026;
    // One year past the later of the last date and the present: max 2027-06-30 seen in 2025 gives
    // 2028-12-31, while max 2020-05-01 gives 2026-12-31. Padding to four digits keeps the text
    // comparable with other dates.
    roadmap.end = fmt::format("{:04}-12-31", std::max(latest, utc_year(now)) + 1);
    // Has to wait until now, as the end depends on the dates of all rows, decisions and drafts.
    for (RoadmapRow& row : roadmap.rows)
        for (RoadmapPhase& phase : row.phases)
            if (phase.end == kOpen) phase.end = roadmap.end;
    roadmap.start = min;
    return roadmap;
}

// Keys are written in a fixed order and empty values are kept: a default Roadmap gives
// {"start":"","end":"","rows":[],"milestones":[]}. Each key call must be followed by its value,
// and each begin needs its matching end.
std::string to_json_roadmap(const Roadmap& roadmap) {
    base::json::Writer writer(base::json::Layout::compact, 128 + 200 * roadmap.rows.size());
    writer.begin_object();
    writer.member("start", roadmap.start);
    writer.member("end", roadmap.end);
    writer.key("rows");
    writer.begin_array();
    for (const RoadmapRow& row : roadmap.rows) {
        writer.begin_object();
        writer.member("id", row.id);
        writer.member("name", row.name);
        writer.member("kind", row.kind);
        writer.member("lane", row.lane);
        writer.key("phases");
        writer.begin_array();
        for (const RoadmapPhase& phase : row.phases) {
            writer.begin_object();
            writer.member("state", phase.state);
            writer.member("start", phase.start);
            writer.member("end", phase.end);
            writer.end_object();
        }
        writer.end_array();
        writer.key("milestones");
        write_milestones(writer, row.milestones);
        writer.end_object();
    }
    writer.end_array();
    writer.key("milestones");
    write_milestones(writer, roadmap.milestones);
    writer.end_object();
    return writer.take();
}

} // namespace quav::core::portfolio
