/*
 * Turns Power BI refresh and data source JSON into properties and model elements.
 * powerbi_datasource_details adds the server, database or path behind a data source to the import
 * and returns its id. powerbi_refresh_health condenses a refresh history into counts, times, an
 * error text and a status. The schedule comes in two steps that share the property map:
 * write_configured_schedule records what was set up, then powerbi_refresh_schedule fills in a
 * pattern observed from the history if no start time is there yet.
 */
#include "core/powerbi/refresh_health.hpp"

#include "base/json/json_texts.hpp"
#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/list_collection.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/model/powerbi_property_keys.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/powerbi/scan_fields.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/schedule/observed_schedule.hpp"
#include "core/connectors/address_checks.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <numeric>

namespace quav::core::powerbi {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::TextMap;
using base::json::Value;
using model::ElementKind;

struct DatabaseType {
    std::string_view type;
    ElementKind server_kind;
    std::string_view server_technology; // empty: the type itself
};

// The type texts must be lower case, because the lookup compares them with a lowered
// datasourceType. An empty technology falls back to that lowered text, so "MySql" is shown as
// "mysql".
constexpr auto kDatabaseTypes = std::to_array<DatabaseType>({
    {"sql", ElementKind::server, "SQL Server"},
    {"db2", ElementKind::server, ""},
    {"mysql", ElementKind::server, ""},
    {"oracle", ElementKind::server, ""},
    {"sybase", ElementKind::server, ""},
    {"teradata", ElementKind::server, ""},
    {"postgresql", ElementKind::server, ""},
    {"snowflake", ElementKind::data_warehouse, "Snowflake"},
});

// A dotted IPv4 address: its first label ("192") names nothing.
bool is_ip_address(std::string_view host) {
    // all_of holds for an empty range, so the empty host has to be excluded separately.
    return !host.empty() && std::ranges::all_of(host, [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// Starts from the name host_element gives and replaces it in two cases: a numeric address is shown
// whole, and under short_name_rule a name of at most two characters, such as "db", gives way to
// the full server text as passed in.
std::string add_server(merge::ImportAccumulator& accumulator, std::string_view server, ElementKind kind,
                       std::string_view technology, bool short_name_rule) {
    model::Element host = connectors::host_element(server, kind, technology);
    const std::string normalised = connectors::normalize_server(server);
    if (is_ip_address(normalised)) host.name = normalised;
    else if (short_name_rule && base::char_count(host.name) <= 2) host.name = std::string(server);
    return merge::add_element(accumulator, std::move(host));
}

} // namespace

// Chooses by precedence: a known database type with a server, then Analysis Services, then a
// location, then a server of any other type. It returns the id of the most specific element added,
// or nullopt when the details hold neither server nor location.
std::optional<std::string> powerbi_datasource_details(merge::ImportAccumulator& accumulator, const Value& instance) {
    const std::string declared_type = json_text_or_empty(instance, "datasourceType");
    const std::string type = base::to_lower(declared_type);
    const Value& details = member_or_null(instance, "connectionDetails");
    const std::string server = json_text_or_empty(details, "server");
    const std::string database = json_text_or_empty(details, "database");
    std::string location;
    // The order of the keys is a ranking: the first one with text wins and the rest are ignored.
    for (const std::string_view key : {"url", "path", "account", "domain"}) {
        location = json_text_or_empty(details, key);
        if (!location.empty()) break;
    }

    if (!server.empty()) {
        const auto known = std::ranges::find(kDatabaseTypes, type, &DatabaseType::type);
        if (known != kDatabaseTypes.end()) {
            const std::string technology =
                known->server_technology.empty() ? type : std::string(known->server_technology);
            // The server is added even when the database's id is returned, so an instance with
            // both names puts two elements into the import.
            std::string host_id = add_server(accumulator, server, known->server_kind, technology, true);
            if (database.empty()) return host_id;
            return merge::add_element(accumulator, connectors::sql_database_element(
                                                       server, database, fmt::format("{} database", technology)));
        }
        if (type == "analysisservices")
            return add_server(accumulator, server, ElementKind::server, "Analysis Services", false);
    }
    if (!location.empty()) {
        model::Element path = connectors::path_element(location);
        // The kind that path_element chose is overridden, since here the location stands for data
        // that is read.
        path.kind = ElementKind::dataset;
        path.technology = declared_type;
        return merge::add_element(accumulator, std::move(path));
    }
    // Reached only for a type outside the table with no location; the declared type then serves as
    // technology in its original letter case.
    if (!server.empty()) return add_server(accumulator, server, ElementKind::server, declared_type, false);
    return std::nullopt;
}

// Keeps the date, hour and minute: "2024-03-10T14:30:00Z" becomes "2024-03-10 14:30", which is 16
// characters. The time zone is cut off, not converted.
std::string short_time(std::string_view timestamp) {
    std::string text(timestamp);
    std::ranges::replace(text, 'T', ' ');
    return std::string(interchange::first_chars(text, 16));
}

namespace {

// Prefers the description, then the error code, then the raw text, so the result is empty only if
// serviceExceptionJson gave no text.
std::string failure_message(const Value& refresh) {
    const std::string raw = json_text_or_empty(refresh, "serviceExceptionJson");
    auto parsed = base::json::parse(raw);
    // Text that is not JSON becomes an empty object, which makes both lookups below come up empty
    // and leads to the raw text.
    const Value exception = parsed ? std::move(*parsed) : Value::object();
    if (std::string description = json_text_or_empty(exception, "errorDescription"); !description.empty())
        return description;
    if (std::string code = json_text_or_empty(exception, "errorCode"); !code.empty()) return code;
    return raw;
}

} // namespace

// Takes the first entry as the latest one, so the history has to be ordered newest first. A value
// that is no array, or an empty one, leaves the properties untouched.
void powerbi_refresh_health(model::BoxedTextMap& properties, const Value& history) {
    if (!history.is_array() || history.empty()) return;
    const std::vector<const Value*> finished = finished_refreshes(history);
    const auto failures = std::ranges::count_if(
        finished, [](const Value* refresh) { return connectors::run_status_word(*refresh) == "FAILED"; });
    properties.insert_or_assign(std::string(model::kHealthRuns), std::to_string(finished.size()));
    properties.insert_or_assign(std::string(model::kHealthFailures), std::to_string(failures));
    // Looks at the history itself, not at the finished refreshes on which the counts are based.
    if (connectors::run_status_word(history.front()) == "RUNNING")
        properties.insert_or_assign(std::string(model::kHealthRunning), "refreshing now");
    if (!finished.empty()) {
        const Value& latest = *finished.front();
        const std::string_view word = connectors::run_status_word(latest);
        properties.insert_or_assign(std::string(model::kHealthLastState), std::string(word));
        std::string when = json_text_or_empty(latest, "endTime");
        // A run without an end time is dated by its start.
        if (when.empty()) when = json_text_or_empty(latest, "startTime");
        if (!when.empty()) properties.insert_or_assign(std::string(model::kHealthLastRun), short_time(when));
        if (word == "FAILED") {
            if (const std::string message = failure_message(latest); !message.empty())
                properties.insert_or_assign(std::string(model::kHealthError),
                                            std::string(interchange::first_chars(message, 240)));
        }
    }
    // The check for an empty list also guards the division. Minutes of 2, 3 and 3 give a mean of
    // 2.666…, written as "2.7".
    if (const std::vector<double> minutes = refresh_minutes(finished); !minutes.empty()) {
        const double mean = std::accumulate(minutes.begin(), minutes.end(), 0.0) / static_cast<double>(minutes.size());
        properties.insert_or_assign(std::string(model::kHealthAvgMinutes), fmt::format("{:.1f}", mean));
    }
    // The status below reads finished.front(), which needs at least one entry. A history with no
    // finished refresh therefore keeps its zero counts but gets no status.
    if (finished.empty()) return;
    // This is the first success in the list, which may be older than the latest run; after a
    // failed refresh the updated time thus lies behind the last run time.
    const auto success = std::ranges::find_if(
        finished, [](const Value* refresh) { return connectors::run_status_word(*refresh) == "SUCCEEDED"; });
    if (success != finished.end()) {
        if (const std::string end = json_text_or_empty(**success, "endTime"); !end.empty())
            properties.insert_or_assign(std::string(model::kHealthUpdated), short_time(end));
    }
    // Only the latest run can make the status "failed". A success followed by an older failure
    // gives "warning", while a failure followed by older successes gives "failed".
    const char* status = "ok";
    if (connectors::run_status_word(*finished.front()) == "FAILED") status = "failed";
    else if (failures > 0) status = "warning";
    properties.insert_or_assign(std::string(model::kHealthStatus), status);
}

namespace {

// Cuts each day to three characters, "Monday" to "Mon". No days at all counts as daily, just like
// seven, and the weekday range is recognised only when the five days come in order from Monday.
std::string day_phrase(const Value& days) {
    std::vector<std::string> short_days;
    for (const std::string& day : connectors::collect_json_strings(days))
        short_days.emplace_back(interchange::first_chars(day, 3));
    if (short_days.empty() || short_days.size() == 7) return "Daily";
    if (short_days == std::vector<std::string>{"Mon", "Tue", "Wed", "Thu", "Fri"}) return "Mon\u2013Fri";
    return fmt::format("{}", fmt::join(short_days, ", "));
}

// An absent or non-boolean member is not false, so a schedule counts as on unless "enabled" is
// explicitly false.
bool is_false(const Value& value) { return value.is_boolean() && !value.get<bool>(); }

} // namespace

void write_configured_schedule(model::BoxedTextMap& properties, const Value& refresh_schedule) {
    const Value& times_member = member_or_null(refresh_schedule, "times");
    if (!times_member.is_array()) return;
    std::vector<std::string> times = connectors::collect_json_strings(times_member);
    const bool off = is_false(member_or_null(refresh_schedule, "enabled"));
    schedule::Schedule configured;
    if (off) {
        configured.text = "Scheduled refresh off";
    } else {
        // An active schedule without times says nothing and writes nothing, whereas one switched
        // off is recorded even if its list is empty.
        if (times.empty()) return;
        const std::string days = day_phrase(member_or_null(refresh_schedule, "days"));
        // Sorting as text puts zero-padded times such as "06:00" and "18:00" in clock order, and
        // the uses of front() below need the earliest first.
        std::ranges::sort(times);
        // Up to four times are listed, as in "Daily at 06:00, 18:00"; six times starting at 06:00
        // shorten to "Daily, 6 times from 06:00".
        configured.text = times.size() >= 5 ? fmt::format("{}, {} times from {}", days, times.size(), times.front())
                                            : fmt::format("{} at {}", days, fmt::join(times, ", "));
        configured.at = times.front();
        std::string zone = json_text_or_empty(refresh_schedule, "localTimeZoneId");
        configured.tz = zone.empty() ? std::string("UTC") : std::move(zone);
    }
    schedule::write_schedule_properties(configured, properties);
    // configured.at holds only the first time and the text may be shortened, so the full list is
    // kept here once there are two or more.
    if (!off && times.size() >= 2)
        properties.insert_or_assign(std::string(model::kScheduleTimes), fmt::format("{}", fmt::join(times, ",")));
}

// Must run after write_configured_schedule: a start time already in the properties ends it at
// once, and the text for a schedule switched off is picked up from there.
void powerbi_refresh_schedule(model::BoxedTextMap& properties, const Value& history) {
    if (properties.contains(model::kScheduleAt)) return;
    // Wraps the one history in a span of length one without copying it.
    const std::vector<std::int64_t> starts = refresh_start_times(std::span<const Value>(&history, 1));
    const auto observed = schedule::describe_observed_schedule(starts);
    if (!observed) return;
    const auto current = properties.find(model::kSchedule);
    // Read before the observed schedule is written to the same properties. The text must stay
    // identical to the one write_configured_schedule sets, or the switched-off case is no longer
    // noticed.
    const bool switched_off = current != properties.end() && current->second == "Scheduled refresh off";
    schedule::write_schedule_properties(*observed, properties);
    if (switched_off)
        properties.insert_or_assign(std::string(model::kSchedule),
                                    fmt::format("{} (scheduled refresh off: started by a pipeline or by hand)",
                                                properties.at(std::string(model::kSchedule))));
    // Marks the schedule as inferred from past starts, not configured.
    properties.insert_or_assign(std::string(model::kScheduleObserved), "true");
}

} // namespace quav::core::powerbi
