/*
 * Imports jobs from Prefect and Dagster into the same scheduler model. Prefect takes several POST
 * requests, for deployments, flows and runs, which prefect_deployment_jobs then joins by id.
 * Dagster takes one GraphQL request, and map_dagster_repositories folds its jobs, schedules,
 * sensors, assets and runs together by job name. Both importers check the address first, and check
 * the transport before a key or token is sent. Both also add a warning when the number of runs
 * reaches the limit asked for.
 */
#include "app/connectors/schedulers/orchestrators.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/reply_fields.hpp"
#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/api_records.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/schedule/cron.hpp"
#include "core/schedule/observed_schedule.hpp"
#include "core/connectors/address_checks.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

namespace quav::app::connectors::schedulers {
namespace {

using base::json::json_text_or_empty;
using base::json::json_value_text;
using base::json::member_or_null;
using base::json::Value;
using core::model::CoreError;
using core::model::CoreResult;
namespace sched = core::schedulers;

// Used for deployments and flows alike, and a reply with fewer entries than this is taken as the
// last page.
constexpr std::size_t kPrefectPage = 200;
// Tested after a whole page has been added: with full pages of 200, reading stops after the 15th,
// at 3000.
constexpr std::size_t kMaxDeployments = 3000;
// At 200 flows a page this allows 10,000 flows.
constexpr std::size_t kMaxFlowPages = 50;
// One limit for all deployments together, not for each of them.
constexpr std::size_t kPrefectRuns = 200;
// Has to equal the limit written out in kDagsterQuery. If only the query were lowered, the count
// would never reach this value and the warning about older runs would not appear.
constexpr std::size_t kDagsterRuns = 300;
constexpr std::size_t kDescriptionChars = 400;

// The field names are read back by map_dagster_repositories and dagster_run, so they change
// together. If an "OrError" field resolves to another type than the one named in its fragment, the
// reply carries no "nodes" or "results" there.
constexpr std::string_view kDagsterQuery =
    "{\n"
    "  repositoriesOrError { ... on RepositoryConnection { nodes {\n"
    "    name location { name }\n"
    "    schedules { name cronSchedule executionTimezone pipelineName scheduleState { status } }\n"
    "    sensors { name targets { pipelineName } sensorState { status } }\n"
    "    jobs { name description }\n"
    "  } } }\n"
    "  assetNodes { assetKey { path } dependencyKeys { path } jobNames }\n"
    "  runsOrError(limit: 300) { ... on Runs { results { jobName status startTime endTime } } }\n"
    "}";

// Shared by all Prefect requests of one import. An empty key means that no Authorization header is
// sent.
struct PrefectClient {
    platform::HttpClient http;
    std::string base;
    std::string key;
};

// The path is appended to the base as it is, so it must start with a slash.
CoreResult<Value> prefect_request(PrefectClient& client, std::string_view path, const Value& body) {
    platform::HttpRequest request;
    request.method = platform::HttpMethod::post;
    request.url = client.base + std::string(path);
    request.headers.emplace_back("Content-Type", "application/json");
    if (!client.key.empty()) request.headers.emplace_back("Authorization", "Bearer " + client.key);
    request.body = body.dump();
    return send_for_json(client.http, std::move(request), "Prefect");
}

// Rounds to the nearest minute with halves going away from zero: 5400 seconds give 90, 90 seconds
// give 2 and 29 seconds give 0. Values outside the 64-bit range are clamped to its ends.
std::int64_t rounded_minutes(double seconds) {
    const double minutes = std::round(seconds / 60.0);
    // NaN compares false with both limits below and would reach the cast, where converting it is
    // undefined behaviour.
    if (std::isnan(minutes)) return 0;
    // The constant is 2^63, one above the largest int64. That largest value has no exact double,
    // so the test must be "at least 2^63" for the cast to stay in range.
    if (minutes >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (minutes <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(minutes);
}

// States other than the three tested here leave ok empty, so an unfinished run is not counted as a
// failure.
sched::JobRun prefect_run(const Value& item) {
    sched::JobRun run;
    run.started = core::schedule::parse_timestamp(json_text_or_empty(item, "start_time"));
    run.ended = core::schedule::parse_timestamp(json_text_or_empty(item, "end_time"));
    const std::string state = json_text_or_empty(item, "state_type");
    if (state == "COMPLETED") run.ok = true;
    else if (state == "FAILED" || state == "CRASHED") run.ok = false;
    return run;
}

// Unlike Prefect's timestamps, which are parsed from text, these times are read with
// whole_seconds. A cancelled run counts as not ok, and statuses not tested here leave ok empty.
sched::JobRun dagster_run(const Value& item) {
    sched::JobRun run;
    run.started = whole_seconds(member_or_null(item, "startTime"));
    run.ended = whole_seconds(member_or_null(item, "endTime"));
    const std::string status = json_text_or_empty(item, "status");
    if (status == "SUCCESS") run.ok = true;
    else if (status == "FAILURE" || status == "CANCELED") run.ok = false;
    return run;
}

// The status sits one level down, in the object under state_key. Anything but exactly "RUNNING"
// makes the caller mark the schedule or sensor as stopped.
bool is_running(const Value& object, std::string_view state_key) {
    return json_text_or_empty(member_or_null(object, state_key), "status") == "RUNNING";
}

} // namespace

// Accepts two shapes of deployment: a "schedules" list, or a single "schedule" object that is used
// when the list is missing or empty. One entry is put into words, and the others show up only as a
// count.
std::optional<core::schedule::Schedule> prefect_deployment_schedule(const Value& deployment) {
    std::vector<Value> entries;
    const Value& schedules = member_or_null(deployment, "schedules");
    if (schedules.is_array() && !schedules.empty()) {
        entries = schedules.get<std::vector<Value>>();
    } else if (const Value& single = member_or_null(deployment, "schedule"); single.is_object()) {
        // Wrapped to look like an entry of the list, so the code below has one shape to deal with.
        entries.push_back(Value{{"schedule", single}, {"active", member_or_null(deployment, "is_schedule_active")}});
    }
    if (entries.empty()) return std::nullopt;
    // Only an explicit false switches an entry off; a missing or non-boolean flag counts as
    // active.
    const auto active = [](const Value& entry) {
        const Value& flag = member_or_null(entry, "active");
        return !(flag.is_boolean() && !flag.get<bool>());
    };
    const auto active_count = static_cast<std::size_t>(std::ranges::count_if(entries, active));
    const auto chosen_at = std::ranges::find_if(entries, active);
    // With no active entry the first one is still described, and the zero count marks it as paused
    // further down.
    const Value& chosen = chosen_at == entries.end() ? entries.front() : *chosen_at;
    const Value& schedule = member_or_null(chosen, "schedule");

    core::schedule::Schedule result;
    if (const Value& cron = member_or_null(schedule, "cron"); cron.is_string()) {
        const Value& zone = member_or_null(schedule, "timezone");
        result = core::schedule::describe_cron(cron.get<std::string>(),
                                               zone.is_string() ? zone.get<std::string>() : std::string("UTC"));
    } else if (const Value& interval = member_or_null(schedule, "interval"); interval.is_number()) {
        // The interval arrives in seconds, so 3600 is described as 60 minutes.
        result = sched::interval_schedule(rounded_minutes(interval.get<double>()));
    } else if (const Value& rule = member_or_null(schedule, "rrule"); rule.is_string()) {
        result = core::schedule::text_schedule("RRule " + rule.get<std::string>());
    } else {
        return std::nullopt;
    }
    const Value& paused = member_or_null(deployment, "paused");
    // Either cause is enough: no active entry, or the whole deployment paused.
    if (active_count == 0 || (paused.is_boolean() && paused.get<bool>())) result.text += ", paused";
    // Counts active entries only, less the one described. Three active entries on a paused
    // deployment end in ", paused (and 2 more schedules)".
    if (active_count > 1) result.text += fmt::format(" (and {} more schedules)", active_count - 1);
    return result;
}

CoreResult<sched::SchedulerRead> import_prefect(const sched::Source::Prefect& source, const Progress& progress) {
    std::string base = TRY(core::connectors::check_http_url(source.url, ""));
    PrefectClient client{.http = TRY(connector_http_client(std::chrono::seconds(60))), .base = std::move(base), .key = {}};
    client.key = std::string(base::trim_white_space(source.key.reveal()));
    // Must come before the first request, because the key goes out with every one of them.
    if (!client.key.empty()) TRY(check_credentials_transport(client.base, "Prefect"));

    progress("Reading Prefect deployments\u2026");
    std::vector<Value> deployments;
    core::connectors::PageGuard deployment_pages("Prefect deployments");
    for (;;) {
        // The offset is the number of deployments gathered so far. A failure here ends the import,
        // whereas failed flow or run requests below only leave out names or run history.
        const Value page = TRY(prefect_request(client, "/deployments/filter",
                                                Value{{"limit", kPrefectPage}, {"offset", deployments.size()}}));
        // A reply that is not an array counts as an empty page and so ends the loop.
        const std::size_t count = page.is_array() ? page.size() : 0;
        if (page.is_array())
            for (const Value& item : page) deployments.push_back(item);
        // The guard comes last, so it is asked only when another page is really wanted. Its
        // warning is collected further down.
        if (count < kPrefectPage || deployments.size() > kMaxDeployments - 1 || !deployment_pages.follow(count)) break;
    }

    // Flows come in pages too: a workspace with more than one page still names every deployment.
    core::connectors::TextMap flows;
    std::size_t flows_read = 0;
    core::connectors::PageGuard flow_pages("Prefect flows");
    for (std::size_t page = 0; page < kMaxFlowPages; ++page) {
        const auto answer =
            prefect_request(client, "/flows/filter", Value{{"limit", kPrefectPage}, {"offset", flows_read}});
        // The names read so far are kept, and a deployment without a known flow is shown under its
        // own name.
        if (!answer || !answer->is_array()) break;
        core::connectors::prefect_flow_names(*answer, flows);
        // Advances by the entries received, not by the size of the flows map, since the server's
        // offset counts entries and the map holds one for each distinct id.
        flows_read += answer->size();
        if (answer->size() < kPrefectPage || !flow_pages.follow(answer->size())) break;
    }

    progress("Reading flow runs\u2026");
    Value ids = Value::array();
    // Ids go through json_value_text here, in the run grouping and in the job key, because the
    // joins compare that text.
    for (const Value& deployment : deployments) ids.push_back(json_value_text(member_or_null(deployment, "id")));
    PrefectRuns runs;
    sched::SchedulerRead result;
    if (auto warning = deployment_pages.warning()) result.warnings.push_back(std::move(*warning));
    // Newest first, so when the limit cuts the reply short it is the oldest runs that are missing.
    // A deployment that runs very often can fill most of the 200 places.
    const Value run_filter{{"flow_runs", {{"deployment_id", {{"any_", std::move(ids)}}}}},
                           {"sort", "START_TIME_DESC"},
                           {"limit", kPrefectRuns}};
    if (const auto answer = prefect_request(client, "/flow_runs/filter", run_filter); answer && answer->is_array()) {
        for (const Value& item : *answer)
            runs[json_value_text(member_or_null(item, "deployment_id"))].push_back(prefect_run(item));
        // Exactly 200 runs also triggers the warning, as the reply does not tell whether there
        // were more.
        if (answer->size() >= kPrefectRuns)
            result.warnings.push_back(fmt::format(
                "Only the latest {} flow runs were read; older runs are left out of run health.", kPrefectRuns));
    }

    result.import.tool = "prefect";
    result.import.label = "Prefect";
    result.import.system = core::connectors::url_host_key(client.base);
    result.import.jobs = prefect_deployment_jobs(deployments, flows, runs);
    return result;
}

// Gives one job for each deployment, in the order received. The runs map is used up along the way,
// so the caller should not count on its content afterwards.
std::vector<sched::SchedulerJob> prefect_deployment_jobs(const std::vector<Value>& deployments,
                                                         const core::connectors::TextMap& flow_names,
                                                         PrefectRuns& runs) {
    std::vector<sched::SchedulerJob> jobs;
    jobs.reserve(deployments.size());
    for (const Value& deployment : deployments) {
        sched::SchedulerJob job;
        job.key = json_value_text(member_or_null(deployment, "id"));
        const std::string name = json_text_or_empty(deployment, "name");
        const auto flow = flow_names.find(json_value_text(member_or_null(deployment, "flow_id")));
        // A flow "etl" with a deployment "nightly" becomes "etl / nightly"; without a flow name it
        // is just "nightly".
        job.name =
            flow != flow_names.end() && !flow->second.empty() ? fmt::format("{} / {}", flow->second, name) : name;
        job.technology = "Prefect deployment";
        job.description = first_chars(json_text_or_empty(deployment, "description"), kDescriptionChars);
        if (const auto found = runs.find(job.key); found != runs.end()) {
            // Moved and then erased, so a second deployment with the same id gets no runs instead
            // of a moved-from list.
            job.runs = std::move(found->second);
            runs.erase(found);
        }
        job.schedule = prefect_deployment_schedule(deployment);
        jobs.push_back(std::move(job));
    }
    return jobs;
}

std::string_view dagster_query() { return kDagsterQuery; }

std::string dagster_asset_id(std::string_view system, const Value& asset_key) {
    std::string path;
    // A flag instead of a test for an empty path, so that an empty first piece still gets its
    // slash: ["", "a"] gives "/a".
    bool first = true;
    for (const Value& piece : array_member(asset_key, "path")) {
        if (!piece.is_string()) continue;
        if (!first) path += '/';
        first = false;
        path += piece.get_ref<const std::string&>();
    }
    return fmt::format("dagster://{}|{}", system, path);
}

// Works in stages that depend on each other: jobs first, then schedules and sensors that look them
// up by name, then assets, and runs last. The ordered map means the result is sorted by job name.
std::vector<sched::SchedulerJob> map_dagster_repositories(const Value& data, std::string_view system) {
    std::map<std::string, sched::SchedulerJob, std::less<>> jobs;
    const auto named = [&](const Value& object, std::string_view key) -> sched::SchedulerJob* {
        const auto found = jobs.find(json_text_or_empty(object, key));
        return found == jobs.end() ? nullptr : &found->second;
    };
    for (const Value& repository : array_member(member_or_null(data, "repositoriesOrError"), "nodes")) {
        for (const Value& item : array_member(repository, "jobs")) {
            const std::string name = json_text_or_empty(item, "name");
            // Names starting with two underscores are Dagster's internal jobs. For a name found in
            // several repositories the first job is kept, and later schedules for that name attach
            // to it.
            if ((name.size() >= 2 && name.starts_with("__")) || jobs.contains(name)) continue;
            sched::SchedulerJob job;
            job.key = name;
            job.name = name;
            job.technology = "Dagster job";
            job.description = first_chars(json_text_or_empty(item, "description"), kDescriptionChars);
            jobs.emplace(name, std::move(job));
        }
        for (const Value& item : array_member(repository, "schedules")) {
            const Value& zone = member_or_null(item, "executionTimezone");
            auto schedule = core::schedule::describe_cron(json_text_or_empty(item, "cronSchedule"),
                                                          zone.is_string() ? zone.get<std::string>() : "UTC");
            if (!is_running(item, "scheduleState")) schedule.text += ", stopped";
            // Assigned without looking at what is there, so when several schedules target one job
            // the last one stays.
            if (auto* job = named(item, "pipelineName")) job->schedule = std::move(schedule);
        }
        for (const Value& item : array_member(repository, "sensors")) {
            const std::string suffix = is_running(item, "sensorState") ? "" : ", stopped";
            for (const Value& target : array_member(item, "targets")) {
                auto* job = named(target, "pipelineName");
                // A sensor only fills a gap, which is why schedules are handled first. Among
                // several sensors for one job the first wins.
                if (job == nullptr || job->schedule) continue;
                job->schedule = core::schedule::text_schedule(
                    fmt::format("When sensor {} fires{}", json_text_or_empty(item, "name"), suffix));
            }
        }
    }
    for (const Value& asset : array_member(data, "assetNodes")) {
        const std::string id = dagster_asset_id(system, member_or_null(asset, "assetKey"));
        for (const Value& job_name : array_member(asset, "jobNames")) {
            if (!job_name.is_string()) continue;
            const auto found = jobs.find(job_name.get_ref<const std::string&>());
            if (found == jobs.end()) continue;
            sched::SchedulerJob& job = found->second;
            job.writes.push_back(id);
            for (const Value& dependency : array_member(asset, "dependencyKeys")) {
                std::string read = dagster_asset_id(system, dependency);
                // Skips inputs already listed and those the job is known to write. An asset listed
                // later may still turn out to be an output, so reads and writes are compared once
                // more after this loop.
                if (std::ranges::find(job.writes, read) == job.writes.end() &&
                    std::ranges::find(job.reads, read) == job.reads.end())
                    job.reads.push_back(std::move(read));
            }
        }
    }
    std::vector<sched::SchedulerJob> list;
    for (auto& [name, job] : jobs) {
        sched::drop_outputs_from_inputs(job.reads, job.writes);
        list.push_back(std::move(job));
    }
    const Value& results = array_member(member_or_null(data, "runsOrError"), "results");
    std::unordered_map<std::string, std::size_t> index;
    // Built once the list is complete, so the positions stay valid. Runs of jobs that were left
    // out above find no entry and are dropped.
    for (std::size_t at = 0; at < list.size(); ++at) index.emplace(list[at].key, at);
    for (const Value& item : results)
        if (const auto found = index.find(json_text_or_empty(item, "jobName")); found != index.end())
            list[found->second].runs.push_back(dagster_run(item));
    return list;
}

CoreResult<sched::SchedulerRead> import_dagster(const sched::Source::Dagster& source, const Progress& progress) {
    std::string endpoint = TRY(core::connectors::check_http_url(source.url, ""));
    if (!endpoint.ends_with("/graphql")) endpoint += "/graphql";
    auto http = TRY(connector_http_client(std::chrono::seconds(90)));
    const std::string token(base::trim_white_space(source.token.reveal()));
    platform::HttpRequest request;
    request.method = platform::HttpMethod::post;
    request.url = endpoint;
    request.headers.emplace_back("Content-Type", "application/json");
    if (!token.empty()) {
        TRY(check_credentials_transport(endpoint, "Dagster"));
        request.headers.emplace_back("Dagster-Cloud-Api-Token", token);
    }
    request.body = Value{{"query", kDagsterQuery}}.dump();

    progress("Reading Dagster schedules, sensors and assets\u2026");
    const Value answer = TRY(send_for_json(http, std::move(request), "Dagster"));
    // GraphQL can report a failed query inside an otherwise successful HTTP reply, so the list has
    // to be checked here. Only the first message is passed on.
    if (const Value& errors = member_or_null(answer, "errors"); errors.is_array() && !errors.empty())
        return std::unexpected(
            CoreError::api(fmt::format("Dagster: {}", json_text_or_empty(errors.front(), "message"))));
    const Value& data = member_or_null(answer, "data");
    sched::SchedulerRead result;
    result.import.tool = "dagster";
    result.import.label = "Dagster";
    // Set before the mapping, which builds the asset ids from it.
    result.import.system = core::connectors::url_host_key(endpoint);
    result.import.jobs = map_dagster_repositories(data, result.import.system);
    // Counts the runs as received, including those whose job was left out, because that is what
    // the query's limit applies to.
    if (array_member(member_or_null(data, "runsOrError"), "results").size() >= kDagsterRuns)
        result.warnings.push_back(
            fmt::format("Only the latest {} runs were read; older runs are left out of run health.", kDagsterRuns));
    return result;
}

} // namespace quav::app::connectors::schedulers
