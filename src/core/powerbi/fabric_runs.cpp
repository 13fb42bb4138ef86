/*
 * Maps a JSON array of job instances to at most twenty RunEntry values in the order given, reading
 * each outcome from the status text and each time from a timestamp that may fail to parse.
 */
#include "core/powerbi/fabric_runs.hpp"

#include "base/json/full_value.hpp"
#include "core/connectors/json_texts.hpp"
#include "core/schedule/observed_schedule.hpp"

#include <string>

namespace quav::core::powerbi {

using base::json::Value;
using connectors::json_array_or_empty;
using connectors::json_text_or_empty;

std::vector<RunEntry> fabric_job_runs(const Value& instances) {
    constexpr std::size_t kRuns = 20;
    std::vector<RunEntry> runs;
    for (const Value& instance : json_array_or_empty(instances)) {
        // Nothing is sorted here, so the input order decides which twenty are kept.
        if (runs.size() == kRuns) break;
        const std::string status = json_text_or_empty(instance, "status");
        RunOutcome outcome = RunOutcome::other;
        if (status == "Completed") outcome = RunOutcome::succeeded;
        // Both comparisons are case-sensitive; "InProgress" or an absent status stays other.
        if (status == "Failed" || status == "Cancelled") outcome = RunOutcome::failed;
        runs.push_back({.start = schedule::parse_timestamp(json_text_or_empty(instance, "startTimeUtc")),
                        .end = schedule::parse_timestamp(json_text_or_empty(instance, "endTimeUtc")),
                        .outcome = outcome});
    }
    return runs;
}

} // namespace quav::core::powerbi
