// Room core/schedulers: jobs read from schedulers, orchestrators, ELT tools, schedule files and
// the OpenLineage events they send, and the one model every such source ends in.
//
// Every scheduler source fills these records and nothing else; `build_scheduler_model` turns
// them into one application per scheduler instance, one pipeline per job, the data flows to what
// each job reads and loads, "then runs" links between jobs, schedule and run-health properties,
// and one lineage view.
#pragma once

#include "core/services/service_settings.hpp"

#include "base/json/record.hpp"
#include "core/merge/import_accumulator.hpp"
#include "core/merge/import_result.hpp"
#include "core/schedule/schedule.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quav::core::schedulers {

struct JobRun {
    std::optional<std::int64_t> started; // seconds since 1970-01-01 UTC
    std::optional<std::int64_t> ended;
    // Absent for a run that is queued, running, cancelled or of unknown outcome: not finished.
    std::optional<bool> ok;
};

struct WarehouseTarget {
    std::string server;
    std::string technology; // the product, "Snowflake"
    std::string database;
    std::string schema;
};
struct UnityCatalogTarget {
    std::string catalog;
    std::string schema;
};
struct BigQueryTarget {
    std::string project;
    std::string dataset;
};
// Where an ELT job loads.
using LoadTarget = std::variant<WarehouseTarget, UnityCatalogTarget, BigQueryTarget>;

// An outside application a job extracts from.
struct FeedSystem {
    std::string key;
    std::string name;
    std::string technology;
};

struct SchedulerJob {
    // The usual run time in minutes, not the interval between runs.
    std::optional<double> minutes;
    std::string key; // natural key in its system; other jobs' `after` name it
    std::string name;
    std::string technology; // empty: "{label} job"
    std::string description;
    std::vector<JobRun> runs;
    std::vector<std::string> reads;  // dataset references
    std::vector<std::string> writes; // dataset references
    std::vector<LoadTarget> loads;
    std::vector<FeedSystem> systems;
    std::vector<std::string> after; // keys of jobs that run before this one
    std::optional<schedule::Schedule> schedule;
    base::json::TextMap properties;
};

struct SchedulerImport {
    std::string tool;   // the source's wire word: ids, "{tool}.job", the result's source
    std::string label;  // display name: names, technologies, notes
    std::string system; // the scheduler instance, as written
    std::string default_namespace;
    std::vector<SchedulerJob> jobs; // source order: the view's and the "then runs" pass's order
};

// The host every BigQuery reader files tables under, so that their identity keys meet.
inline constexpr std::string_view kBigQueryHost = services::BIGQUERY_SERVER;

// Never fails.
[[nodiscard]] merge::ImportResult build_scheduler_model(SchedulerImport source);

// The id of the dataset a `reads` or `writes` entry names, added when needed; none only for a
// blank reference.
[[nodiscard]] std::optional<std::string> resolve_dataset_reference(merge::ImportAccumulator& accumulator,
                                                                   std::string_view reference,
                                                                   std::string_view default_namespace);

// A schedule of whole minutes: "Manual", "Every day", "Every 3 hours", "Every 15 minutes".
[[nodiscard]] schedule::Schedule interval_schedule(std::int64_t minutes);

// Every input that is also an output removed, all its occurrences, the rest in order: a dataset
// a job both reads and writes counts as written only, so no job becomes its own upstream.
void drop_outputs_from_inputs(std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

} // namespace quav::core::schedulers
