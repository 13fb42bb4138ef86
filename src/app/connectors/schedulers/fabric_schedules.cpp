/*
 * Walks the Fabric workspaces, then the items in each, and builds one scheduler job for an item
 * that has a readable schedule or at least one run. All requests go through a single session,
 * whose warnings are handed over once the walk is done. Failing to open the session or to list the
 * workspaces fails the import, while a later failed request costs just that workspace's items,
 * that schedule or those runs. Configurations become schedule text in fabric_schedule_text, which
 * needs no session.
 */
#include "app/connectors/schedulers/fabric_schedules.hpp"

#include "app/connectors/reply_fields.hpp"
#include "app/connectors/sources/fabric_source.hpp"
#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/try.hpp"
#include "core/connectors/list_collection.hpp"
#include "core/model/schedulers_property_keys.hpp"
#include "core/schedule/observed_schedule.hpp"
#include "core/schedule/weekday.hpp"
#include "core/schedule/weekly_times.hpp"
#include "core/schedulers/scheduler_model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace quav::app::connectors::schedulers {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
namespace sched = core::schedulers;

// The type is compared with an item's "type", job_type becomes a path segment of the schedules
// request, and technology is the label put on the job.
struct RunnableType {
    std::string_view type;
    std::string_view job_type;
    std::string_view technology;
};

// An item whose type has no row here is skipped before any request is made for it. A "Lakehouse"
// item, for example, is asked for .../jobs/TableMaintenance/schedules.
constexpr auto kRunnable = std::to_array<RunnableType>({
    {"Notebook", "RunNotebook", "Fabric notebook"},
    {"SparkJobDefinition", "sparkjob", "Fabric Spark job"},
    {"DataPipeline", "Pipeline", "Fabric pipeline"},
    {"Lakehouse", "TableMaintenance", "Fabric item"},
});
constexpr std::size_t kRuns = 20;

// Takes the first kRuns instances in the order of the reply, without sorting them.
std::vector<sched::JobRun> job_runs(const std::vector<Value>& instances) {
    std::vector<sched::JobRun> runs;
    for (const Value& instance : instances) {
        if (runs.size() == kRuns) break;
        const std::string status = json_text_or_empty(instance, "status");
        // Stays empty for a status other than the three below, so a run with no final result
        // counts neither as a success nor as a failure.
        std::optional<bool> ok;
        if (status == "Completed") ok = true;
        if (status == "Failed" || status == "Cancelled") ok = false;
        runs.push_back({.started = core::schedule::parse_timestamp(json_text_or_empty(instance, "startTimeUtc")),
                        .ended = core::schedule::parse_timestamp(json_text_or_empty(instance, "endTimeUtc")),
                        .ok = ok});
    }
    return runs;
}

} // namespace

std::optional<core::schedule::Schedule> fabric_schedule_text(const Value& configuration) {
    const Value& zone = member_or_null(configuration, "localTimeZoneId");
    const std::string tz = zone.is_string() ? zone.get<std::string>() : "UTC";
    const std::vector<std::string> times =
        core::connectors::collect_json_strings(member_or_null(configuration, "times"));
    const std::string type = json_text_or_empty(configuration, "type");
    if (type == "Weekly") {
        std::vector<std::uint64_t> days;
        // A day name that parse_weekday does not accept is left out and the remaining days still
        // count.
        for (const std::string& day : core::connectors::collect_json_strings(member_or_null(configuration, "weekdays")))
            if (auto weekday = core::schedule::parse_weekday(day)) days.push_back(*weekday);
        return core::schedule::describe_weekly_times(times, days, tz);
    }
    if (type == "Daily") return core::schedule::describe_weekly_times(times, {}, tz);
    if (type == "Cron") {
        const Value& interval = member_or_null(configuration, "interval");
        std::int64_t minutes = 0;
        // A fraction type such as 90.0 is not an integer to the JSON library, so it leaves minutes
        // at 0, just like a missing interval.
        if (interval.is_number_integer()) {
            if (interval.is_number_unsigned()) {
                const auto value = interval.get<std::uint64_t>();
                // A value above INT64_MAX would turn negative in the cast, so it becomes 0
                // instead.
                minutes = value > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(value);
            } else {
                minutes = interval.get<std::int64_t>();
            }
        }
        return sched::interval_schedule(minutes);
    }
    return std::nullopt;
}

core::model::CoreResult<sched::SchedulerRead> import_fabric_schedules(const sched::Source::Fabric& source,
                                                                      const Progress& progress) {
    sources::FabricSession session = TRY(sources::fabric_session(source.auth));
    progress("Reading Fabric workspaces\u2026");
    const std::vector<Value> workspaces = TRY(session.list("/workspaces", "value"));
    sched::SchedulerRead read;
    read.import.tool = "fabric";
    read.import.label = "Microsoft Fabric";
    read.import.system = "app.fabric.microsoft.com";
    for (const Value& workspace : workspaces) {
        const std::string workspace_id = json_text_or_empty(workspace, "id");
        // The id is pasted into request paths below, so one that fails the check must not get that
        // far.
        if (!sources::is_fabric_id(workspace_id)) continue;
        const std::string workspace_name = json_text_or_empty(workspace, "displayName");
        progress(fmt::format("Reading schedules in {}\u2026", workspace_name));
        auto items = session.list(fmt::format("/workspaces/{}/items", workspace_id), "value");
        if (!items) continue;
        for (const Value& item : *items) {
            const std::string type = json_text_or_empty(item, "type");
            const auto runnable = std::ranges::find(kRunnable, type, &RunnableType::type);
            const std::string item_id = json_text_or_empty(item, "id");
            if (runnable == kRunnable.end() || !sources::is_fabric_id(item_id)) continue;
            const std::string item_path = fmt::format("/workspaces/{}/items/{}/jobs", workspace_id, item_id);
            // The first entry whose "enabled" is exactly true decides. The loop ends there even if
            // its type gives no schedule, so a "Monthly" entry followed by an enabled "Daily" one
            // leaves this empty.
            std::optional<core::schedule::Schedule> schedule;
            if (auto schedules = session.get(fmt::format("{}/{}/schedules", item_path, runnable->job_type))) {
                for (const Value& entry : array_member(*schedules, "value")) {
                    const Value& enabled = member_or_null(entry, "enabled");
                    if (!enabled.is_boolean() || !enabled.get<bool>()) continue;
                    schedule = fabric_schedule_text(member_or_null(entry, "configuration"));
                    break;
                }
            }
            std::vector<sched::JobRun> runs;
            if (auto instances = session.get(item_path + "/instances")) {
                const Value& list = array_member(*instances, "value");
                runs = job_runs(std::vector<Value>(list.begin(), list.end()));
            }
            // An unscheduled item is still kept when it has runs, for instance one started by
            // hand.
            if (!schedule && runs.empty()) continue;
            sched::SchedulerJob job;
            job.key = item_id;
            job.name = json_text_or_empty(item, "displayName");
            job.technology = std::string(runnable->technology);
            job.description = json_text_or_empty(item, "description");
            job.runs = std::move(runs);
            job.schedule = std::move(schedule);
            job.properties.insert_or_assign(std::string(core::model::kFabricWorkspace), workspace_name);
            read.import.jobs.push_back(std::move(job));
        }
    }
    // Moved out only here, after the last request, because the session is in use throughout the
    // loops.
    read.warnings = std::move(session.warnings);
    return read;
}

} // namespace quav::app::connectors::schedulers
