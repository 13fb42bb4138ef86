// OpenLineage run events made into the model: each job a pipeline between the datasets it reads
// and writes (on the platform each dataset's namespace names), column lineage as properties of
// the written datasets, and the job's runs as run health and an observed schedule.
//
// Event files come as one event, an array of events, an object with an "events" array, or one
// event per line with other lines mixed in; all four give the same events. The import takes the
// events one at a time, so a reader can hand over each as it is read instead of holding a whole
// file's events at once.
#pragma once

#include "base/json/value.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/import_result.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::schedulers {

// Whether a value is a run event: its member "job" is an object.
[[nodiscard]] bool is_openlineage_event(const base::json::Value& value);

// Hands each event of one file's text to `visit`, in order: the whole text as one array, one
// event or an object with an "events" array, else line by line. Only values whose "job" is an
// object are events, whatever the shape, so every shape counts the same events. Never fails.
// `passed_over`, when given, counts the items and lines that are no such event (a dataset event,
// a line that is not JSON).
void for_each_openlineage_event(std::string_view text, const std::function<void(base::json::Value)>& visit,
                                std::size_t* passed_over = nullptr);

// The events of one file's text, in order (`for_each_openlineage_event` collected).
[[nodiscard]] std::vector<base::json::Value> parse_openlineage_file(std::string_view text);

// One run of one job: the earliest START, and the last terminal event in input order.
struct OlRun {
    std::optional<std::int64_t> start;
    std::optional<std::int64_t> end;
    std::string state; // "COMPLETE", "FAIL" or "ABORT"; empty while the run has not finished
};

// The runs whose state is exactly COMPLETE, FAIL or ABORT, in order.
[[nodiscard]] std::vector<OlRun> finished_runs(std::span<const OlRun> runs);
// (end - start) / 60 of each COMPLETE run with both times, in order; negative ones dropped.
[[nodiscard]] std::vector<double> completed_run_minutes(std::span<const OlRun> runs);
// The start times of the runs that have one, in order.
[[nodiscard]] std::vector<std::int64_t> run_start_times(std::span<const OlRun> runs);

// One import of events: `add` each event in order, then `finish` once.
class OpenLineageImport {
public:
    OpenLineageImport();

    // Events without a job name are skipped; what else cannot be used is left out.
    void add(const base::json::Value& event);
    // The import with run health, observed schedules and the one lineage view.
    [[nodiscard]] merge::ImportResult finish() &&;

private:
    void add_column_lineage(const std::string& output_id, const base::json::Value& output);

    merge::ImportAccumulator accumulator_;
    // Job id -> run id -> run.
    std::map<std::string, std::map<std::string, OlRun, std::less<>>, std::less<>> runs_;
    std::set<std::string, std::less<>> view_ids_;
};

// All events of all files, in order, as one import.
[[nodiscard]] merge::ImportResult import_openlineage_events(std::span<const base::json::Value> events);

} // namespace quav::core::schedulers
