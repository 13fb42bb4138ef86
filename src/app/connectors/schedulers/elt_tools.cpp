/*
 * Reads Fivetran and Airbyte over their web interfaces and turns each connection into one
 * scheduler job with its source system, schedule, runs and, where known, the warehouse namespace
 * it loads. Both imports check the settings, set up a client with its credentials, page through
 * the listings under a page guard, then build jobs from the parsed JSON. Failures of the main
 * listings end the import, while a destination, source or run history that cannot be read leaves
 * the job less complete. The schedule and duration helpers work on JSON or text alone and send no
 * request.
 */
#include "app/connectors/schedulers/elt_tools.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/reply_fields.hpp"
#include "base/base64.hpp"
#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/connectors/shared_routines.hpp"
#include "core/model/schedulers_property_keys.hpp"
#include "core/schedule/cron.hpp"
#include "core/schedule/observed_schedule.hpp"
#include "core/schedule/weekly_times.hpp"
#include "core/connectors/address_checks.hpp"
#include "core/schedulers/elt_destination.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>

namespace quav::app::connectors::schedulers {
namespace {

using base::json::json_text_or_empty;
using base::json::json_value_text;
using base::json::member_or_null;
using base::json::Value;
using core::model::CoreError;
using core::model::CoreResult;
namespace sched = core::schedulers;

// The fixed name of the Fivetran service in ids; the service itself moves only for tests.
constexpr std::string_view kFivetranSystem = "fivetran.com";
// Used both as the requested limit and to recognise the last page, which is the first with fewer
// items.
constexpr std::size_t kAirbytePage = 100;
constexpr std::size_t kMaxAirbyteConnections = 2000;

// ---- Fivetran ----

struct FivetranClient {
    platform::HttpClient http;
    std::string base;
    std::string authorization;
};

CoreResult<Value> fivetran_request(FivetranClient& client, const std::string& path) {
    platform::HttpRequest request;
    request.url = client.base + path;
    request.headers.emplace_back("Authorization", client.authorization);
    return send_for_json(client.http, std::move(request), "Fivetran");
}

// A page's cursor as a query part; services hand back opaque cursors, so any text is sent,
// percent-encoded.
std::string cursor_part(const std::string& cursor) {
    return cursor.empty() ? std::string() : "&cursor=" + core::connectors::percent_encode(cursor);
}

// The service and config describe the destination of the whole group. When that could not be read
// they are empty and null, and the job is built without a link to a warehouse.
sched::SchedulerJob fivetran_job(const Value& connection, const Value& group, const std::string& service,
                                 const Value& config) {
    const std::string kind = json_text_or_empty(connection, "service");
    const std::string schema = json_text_or_empty(connection, "schema");
    const std::string words = sched::split_words_join(kind);
    sched::SchedulerJob job;
    job.key = json_text_or_empty(connection, "id");
    job.name = schema.empty() ? words : schema;
    job.technology = fmt::format("Fivetran {} connector", words);
    // These two timestamps are the only trace of past syncs used here, so a job gets at most two
    // runs, each with equal start and end. A missing or unreadable timestamp adds no run.
    for (const std::string_view field : {"succeeded_at", "failed_at"}) {
        if (const auto at = core::schedule::parse_timestamp(json_text_or_empty(connection, field)))
            job.runs.push_back({.started = at, .ended = at, .ok = field == "succeeded_at"});
    }
    if (auto target = sched::elt_destination_namespace(service, config, schema)) job.loads.push_back(std::move(*target));
    job.systems.push_back({.key = kind, .name = words, .technology = "Source system"});
    job.schedule = fivetran_schedule(connection);
    job.properties.insert_or_assign(std::string(core::model::kFivetranGroup), json_text_or_empty(group, "name"));
    if (const Value& state = at_pointer(connection, "/status/setup_state"); state.is_string())
        job.properties.insert_or_assign(std::string(core::model::kFivetranSetupState), state.get<std::string>());
    return job;
}

// ---- Airbyte ----

struct AirbyteClient {
    platform::HttpClient http;
    std::string base;
    // Empty means that requests go out without an Authorization header, for servers that ask for
    // no sign-in.
    std::string token;
};

CoreResult<Value> airbyte_request(AirbyteClient& client, const std::string& path) {
    platform::HttpRequest request;
    request.url = client.base + path;
    if (!client.token.empty()) request.headers.emplace_back("Authorization", "Bearer " + client.token);
    return send_for_json(client.http, std::move(request), "Airbyte");
}

// Ids that pass are put into paths and queries as they stand. For others the callers send no
// request.
bool airbyte_safe_id(std::string_view id) { return only_safe_chars(id, "-"); }

// Looks up one source or destination and remembers the answer, so fifty connections to one
// destination cost one request. A failed request is remembered as null and not tried again. The
// key is the id alone, which is why each kind needs a map of its own. The reference stays valid
// while the map lives, as later insertions into a std::map do not move its entries.
const Value& cached(AirbyteClient& client, std::map<std::string, Value, std::less<>>& cache, std::string_view kind,
                    const std::string& id) {
    static const Value null;
    if (!airbyte_safe_id(id)) return null;
    if (const auto found = cache.find(id); found != cache.end()) return found->second;
    auto answer = airbyte_request(client, fmt::format("/{}/{}", kind, id));
    return cache.emplace(id, answer ? std::move(*answer) : Value()).first->second;
}

sched::JobRun airbyte_run(const Value& item) {
    sched::JobRun run;
    run.started = core::schedule::parse_timestamp(json_text_or_empty(item, "startTime"));
    // An end needs both a start and a readable duration; if one of them is missing, it is left
    // unset.
    if (const auto minutes = airbyte_duration_minutes(json_text_or_empty(item, "duration")); minutes && run.started) {
        const double seconds = std::trunc(*minutes * 60.0);
        std::int64_t whole = 0;
        // Converting a double beyond the range of std::int64_t is undefined, so not-a-number and
        // anything from 2 to the power of 63 upwards are caught before the cast.
        if (std::isnan(seconds)) whole = 0;
        else if (seconds >= 9.2233720368547758e18) whole = std::numeric_limits<std::int64_t>::max();
        else whole = static_cast<std::int64_t>(seconds);
        std::int64_t ended = 0;
        // Adding the duration can overflow as well; the end then stays at the largest value
        // instead of wrapping to a time before the start.
        run.ended = __builtin_add_overflow(*run.started, whole, &ended) ? std::numeric_limits<std::int64_t>::max()
                                                                        : ended;
    }
    const std::string status = json_text_or_empty(item, "status");
    // The result is set for these finished states only; another status, such as running, leaves it
    // at its default.
    if (status == "succeeded") run.ok = true;
    else if (status == "failed" || status == "cancelled") run.ok = false;
    return run;
}

// Takes the first usable name, with the connection's own format ahead of the destination's
// settings. A candidate with a ${ placeholder has no fixed value: with the format
// ${SOURCE_NAMESPACE} and the schema raw, the answer is raw. Empty when none fits.
std::string airbyte_namespace(const Value& connection, const Value& destination) {
    const Value& configuration = member_or_null(destination, "configuration");
    for (const std::string& candidate : {json_text_or_empty(connection, "namespaceFormat"),
                                         json_text_or_empty(configuration, "schema"),
                                         json_text_or_empty(configuration, "dataset_id")})
        if (!candidate.empty() && candidate.find("${") == std::string::npos) return candidate;
    return {};
}

} // namespace

std::string fivetran_base() { return platform::service_base_url("FIVETRAN", "https://api.fivetran.com/v1"); }

std::string airbyte_base() { return platform::service_base_url("AIRBYTE", "https://api.airbyte.com/v1"); }

core::schedule::Schedule fivetran_schedule(const Value& connection) {
    core::schedule::Schedule schedule;
    if (json_text_or_empty(connection, "schedule_type") == "manual") {
        schedule = core::schedule::text_schedule("Manual syncs only");
    } else {
        const Value& frequency = member_or_null(connection, "sync_frequency");
        std::int64_t minutes = 0;
        // The JSON library counts unsigned numbers as integers too, so this branch takes the
        // signed ones, and the next accepts unsigned ones up to the std::int64_t limit. Missing,
        // fractional or larger values leave 0.
        if (frequency.is_number_integer() && !frequency.is_number_unsigned()) minutes = frequency.get<std::int64_t>();
        else if (frequency.is_number_unsigned() &&
                 frequency.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            minutes = static_cast<std::int64_t>(frequency.get<std::uint64_t>());
        const std::string at = json_text_or_empty(connection, "daily_sync_time");
        // 1440 minutes are one day. A sync time of 14:00 then gives a daily entry at that hour,
        // while 1440 without a time, or 360 with one, goes to the interval branch.
        if (minutes == 1440 && !at.empty()) {
            const std::vector<std::string> times{at};
            schedule = core::schedule::describe_weekly_times(times, {}, "UTC");
        } else {
            schedule = sched::interval_schedule(minutes);
        }
    }
    if (const Value& paused = member_or_null(connection, "paused"); paused.is_boolean() && paused.get<bool>())
        schedule.text += ", paused";
    return schedule;
}

CoreResult<sched::SchedulerRead> import_fivetran(const sched::Source::Fivetran& source, const Progress& progress) {
    return import_fivetran_at(fivetran_base(), source, progress);
}

CoreResult<sched::SchedulerRead> import_fivetran_at(std::string_view base, const sched::Source::Fivetran& source,
                                                    const Progress& progress) {
    const std::string_view key = base::trim_white_space(source.key.reveal());
    const std::string_view secret = base::trim_white_space(source.secret.reveal());
    if (key.empty() || secret.empty()) return std::unexpected(CoreError::input("Fivetran needs an API key and secret"));
    // Checked before the client exists, so a base refused here is not sent the key and secret.
    TRY(check_credentials_transport(base, "Fivetran"));
    FivetranClient client{
        .http = TRY(connector_http_client(std::chrono::seconds(60))), .base = std::string(base), .authorization = {}};
    // Basic sign-in encodes key and secret joined by a colon: k and s give k:s, which encodes to
    // azpz. The plain pair is wiped as soon as it is encoded.
    std::string pair = std::string(key) + ":" + std::string(secret);
    client.authorization = "Basic " + base::encode_base64(pair);
    base::wipe(pair);

    progress("Reading Fivetran groups\u2026");
    // Groups come in pages like connections; an account with more than one page keeps them all.
    std::vector<Value> groups;
    std::string cursor;
    sched::SchedulerRead result;
    core::connectors::PageGuard group_pages("Fivetran groups");
    for (;;) {
        const Value answer = TRY(fivetran_request(client, "/groups?limit=1000" + cursor_part(cursor)));
        const Value& items = array_member(at_pointer(answer, "/data"), "items");
        for (const Value& group : items) groups.push_back(group);
        const Value& next = at_pointer(answer, "/data/next_cursor");
        cursor = next.is_string() ? next.get<std::string>() : std::string();
        if (cursor.empty() || !group_pages.follow(items.size(), cursor)) break;
    }
    if (auto warning = group_pages.warning()) result.warnings.push_back(std::move(*warning));

    result.import.tool = "fivetran";
    result.import.label = "Fivetran";
    result.import.system = std::string(kFivetranSystem);
    for (const Value& group : groups) {
        const std::string id = json_text_or_empty(group, "id");
        const std::string encoded = core::connectors::percent_encode(id);
        std::string service;
        Value config;
        // Not wrapped in TRY: without a destination the connections are still worth reading, and
        // the gap is reported after them.
        const auto destination = fivetran_request(client, "/destinations/" + encoded);
        if (destination) {
            const Value& data = member_or_null(*destination, "data");
            service = json_text_or_empty(data, "service");
            config = member_or_null(data, "config");
        }
        const std::string name = json_text_or_empty(group, "name");
        progress(fmt::format("Reading connections in {}\u2026", name));
        // The variable is shared by all the listings. If the guard ended the last one, a cursor is
        // still in it and would start this group on the wrong page.
        cursor.clear();
        core::connectors::PageGuard connection_pages(fmt::format("Fivetran connections in {}", name));
        for (;;) {
            auto answer = fivetran_request(
                client, fmt::format("/connections?group_id={}&limit=1000{}", encoded, cursor_part(cursor)));
            // Falls back to the group's connectors path with the same cursor. The import ends only
            // when both requests fail, and every page tries the first path anew.
            if (!answer)
                answer = TRY(fivetran_request(
                    client, fmt::format("/groups/{}/connectors?limit=1000{}", encoded, cursor_part(cursor))));
            const Value& items = array_member(at_pointer(*answer, "/data"), "items");
            for (const Value& connection : items)
                result.import.jobs.push_back(fivetran_job(connection, group, service, config));
            const Value& next = at_pointer(*answer, "/data/next_cursor");
            cursor = next.is_string() ? next.get<std::string>() : std::string();
            if (cursor.empty() || !connection_pages.follow(items.size(), cursor)) break;
        }
        if (auto warning = connection_pages.warning()) result.warnings.push_back(std::move(*warning));
        if (!destination)
            result.warnings.push_back(fmt::format(
                "Destination of group {} not read, so its loads are not linked to a warehouse.", name));
    }
    return result;
}

// Adds up an ISO 8601 time duration in minutes: PT1H30M gives 60 + 30 = 90, and PT90S gives 1.5.
// Other designators are refused, so P1D or PT1D gives no value and the run gets no end.
std::optional<double> airbyte_duration_minutes(std::string_view text) {
    if (text.size() < 2 || !text.starts_with("PT")) return std::nullopt;
    double total = 0;
    std::string buffer;
    for (const char c : text.substr(2)) {
        if ((c >= '0' && c <= '9') || c == '.') {
            buffer += c;
            continue;
        }
        double number = 0;
        // The number must use up the whole buffer: 1.2.3 stops after 1.2 and is refused, as is a
        // unit with no digits before it.
        const auto [end, error] = std::from_chars(buffer.data(), buffer.data() + buffer.size(), number);
        if (buffer.empty() || error != std::errc() || end != buffer.data() + buffer.size()) return std::nullopt;
        if (c == 'H') total += number * 60;
        else if (c == 'M') total += number;
        else if (c == 'S') total += number / 60;
        else return std::nullopt;
        buffer.clear();
    }
    return total;
}

core::schedule::Schedule airbyte_schedule(const Value& connection) {
    // The public interface nests the type in the schedule object beside its timing.
    const Value& schedule = member_or_null(connection, "schedule");
    const std::string type = json_text_or_empty(schedule, "scheduleType");
    core::schedule::Schedule result;
    // A basic timing is kept as the service words it, and a cron expression is read in UTC. Any
    // other type, including a missing schedule, counts as manual.
    if (type == "basic") result = core::schedule::text_schedule(json_text_or_empty(schedule, "basicTiming"));
    else if (type == "cron") result = core::schedule::describe_cron_times(json_text_or_empty(schedule, "cronExpression"), "UTC");
    else result = core::schedule::text_schedule("Manual syncs only");
    if (json_text_or_empty(connection, "status") == "inactive") result.text += ", inactive";
    return result;
}

CoreResult<sched::SchedulerRead> import_airbyte(const sched::Source::Airbyte& source, const Progress& progress) {
    std::string base = TRY(core::connectors::check_http_url(source.url, airbyte_base()));
    AirbyteClient client{.http = TRY(connector_http_client(std::chrono::seconds(60))), .base = std::move(base), .token = {}};
    const std::string_view client_id = base::trim_white_space(source.client_id);
    const std::string_view client_secret = base::trim_white_space(source.client_secret.reveal());
    if (!client_id.empty() && !client_secret.empty()) {
        // The client secret travels in the body of this request, so the transport is checked first
        // and not only before the token is sent.
        TRY(check_credentials_transport(client.base, "Airbyte sign-in"));
        platform::HttpRequest sign_in;
        sign_in.method = platform::HttpMethod::post;
        sign_in.url = client.base + "/applications/token";
        sign_in.headers.emplace_back("Content-Type", "application/json");
        sign_in.body = Value{{"client_id", client_id}, {"client_secret", client_secret}}.dump();
        const auto answer = TRY(send_for_json(client.http, std::move(sign_in), "Airbyte sign-in"));
        client.token = json_text_or_empty(answer, "access_token");
    } else {
        client.token = std::string(base::trim_white_space(source.token.reveal()));
    }
    if (!client.token.empty()) TRY(check_credentials_transport(client.base, "Airbyte"));

    progress("Reading Airbyte connections\u2026");
    std::vector<Value> connections;
    core::connectors::PageGuard connection_pages("Airbyte connections");
    for (;;) {
        // The offset is the number of connections held so far: with 250 of them the requests use
        // 0, 100 and 200, and the third page, with 50 items, ends the loop.
        const Value page = TRY(airbyte_request(client, fmt::format("/connections?limit={}&offset={}", kAirbytePage,
                                                                    connections.size())));
        const Value& items = array_member(page, "data");
        for (const Value& item : items) connections.push_back(item);
        // A short page or the cap ends the loop before the guard is asked, so it judges only full
        // pages.
        if (items.size() < kAirbytePage || connections.size() >= kMaxAirbyteConnections ||
            !connection_pages.follow(items.size()))
            break;
    }

    sched::SchedulerRead result;
    if (auto warning = connection_pages.warning()) result.warnings.push_back(std::move(*warning));
    result.import.tool = "airbyte";
    result.import.label = "Airbyte";
    result.import.system = core::connectors::url_host_key(client.base);
    std::map<std::string, Value, std::less<>> sources;
    std::map<std::string, Value, std::less<>> destinations;
    for (std::size_t index = 0; index < connections.size(); ++index) {
        const Value& connection = connections[index];
        if (index % 10 == 0) progress(fmt::format("Reading connection {} of {}\u2026", index + 1, connections.size()));
        const Value& source_object = cached(client, sources, "sources", json_text_or_empty(connection, "sourceId"));
        const Value& destination =
            cached(client, destinations, "destinations", json_text_or_empty(connection, "destinationId"));
        sched::SchedulerJob job;
        job.key = json_value_text(member_or_null(connection, "connectionId"));
        job.name = json_text_or_empty(connection, "name");
        job.technology = "Airbyte connection";
        // The run history is optional: an id that fails the check or a failed request leaves the
        // job without runs. Otherwise the twenty newest are read, %7C being the encoded bar in
        // createdAt|DESC.
        if (airbyte_safe_id(job.key)) {
            if (const auto runs = airbyte_request(
                    client, fmt::format("/jobs?connectionId={}&limit=20&orderBy=createdAt%7CDESC", job.key)))
                for (const Value& item : array_member(*runs, "data")) job.runs.push_back(airbyte_run(item));
        }
        std::string kind = json_text_or_empty(source_object, "sourceType");
        // The source may be null here because it could not be read. The fallbacks end in a fixed
        // word, so the system key is not left empty.
        if (kind.empty()) kind = json_text_or_empty(source_object, "name");
        if (kind.empty()) kind = "source";
        if (auto target = sched::elt_destination_namespace(json_text_or_empty(destination, "destinationType"),
                                                           member_or_null(destination, "configuration"),
                                                           airbyte_namespace(connection, destination)))
            job.loads.push_back(std::move(*target));
        job.systems.push_back({.key = kind, .name = sched::split_words_join(kind), .technology = "Source system"});
        job.schedule = airbyte_schedule(connection);
        result.import.jobs.push_back(std::move(job));
    }
    return result;
}

} // namespace quav::app::connectors::schedulers
