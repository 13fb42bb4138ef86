/*
 * Turns a SchedulerImport into model elements, relationships and one view. A first pass over the
 * jobs adds each job under the scheduler's own element and links it to the data it reads, writes
 * and loads and to outside systems. A second pass links jobs to those that run after them, because
 * a job may name one that comes later in the list. Everything goes into one accumulator, and the
 * ids it returns are used for parents, links and the view. Dataset references in their various
 * spellings are resolved to elements on the way.
 */
#include "core/schedulers/scheduler_model.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/element_builders.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/schedulers/openlineage_dataset.hpp"
#include "core/schedule/observed_schedule.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_set>

namespace quav::core::schedulers {
namespace {

using model::ElementKind;
using vocabulary::RelKind;

// The view of a large scheduler stays drawable; every element is still imported.
constexpr std::size_t kViewLimit = 800;

// For these schemes the path of a URL is a database name whose parts are joined by dots. The list
// is in lower case, so a scheme must be lowered before it is looked up.
constexpr std::array<std::string_view, 9> kDatabaseSchemes{"postgresql", "postgres", "databricks",
                                                           "sqlserver",  "snowflake", "mysql",
                                                           "mssql",      "redshift",  "bigquery"};

// to_chars without a precision gives the shortest text that reads back as the same value, whatever
// the locale: 7.5 gives "7.5" and 20.0 gives "20".
std::string shortest_number(double value) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return error == std::errc() ? std::string(buffer.data(), end) : std::string();
}

// Sums up the runs whose outcome is known. Runs without one are skipped entirely, so they neither
// count nor become the latest.
void write_run_health(const SchedulerJob& job, model::BoxedTextMap& properties) {
    std::uint64_t finished = 0;
    std::uint64_t failures = 0;
    double total_minutes = 0;
    std::uint64_t timed = 0;
    const JobRun* latest = nullptr;
    std::optional<std::int64_t> latest_key;
    for (const JobRun& run : job.runs) {
        if (!run.ok) continue;
        ++finished;
        if (!*run.ok) ++failures;
        // The average covers successful runs with both times in order; a failure that stopped
        // early would distort it. Times are in seconds, so a run from 0 to 450 adds 7.5 minutes.
        if (*run.ok && run.started && run.ended && *run.ended >= *run.started) {
            total_minutes += static_cast<double>(*run.ended - *run.started) / 60.0;
            ++timed;
        }
        // A run without times ranks below every run with one; on a tie the later run wins.
        const std::optional<std::int64_t> key = run.ended ? run.ended : run.started;
        // The key is the end time, or the start when there is no end, so a run that only started
        // at 300 outranks one that ended at 200. The pointer refers into job.runs, which must not
        // change while it is in use.
        if (latest == nullptr || (key && (!latest_key || *key >= *latest_key)) || (!key && !latest_key)) {
            latest = &run;
            latest_key = key;
        }
    }
    // Without a finished run nothing is written, so a missing count means "not known" and not
    // zero.
    if (finished > 0) {
        properties.insert_or_assign(std::string(model::kHealthRuns), fmt::format("{}", finished));
        properties.insert_or_assign(std::string(model::kHealthFailures), fmt::format("{}", failures));
    }
    // Counted apart from the finished runs: if they all failed, timed is 0 and the division would
    // have no meaning.
    if (timed > 0)
        properties.insert_or_assign(std::string(model::kHealthAvgMinutes),
                                    fmt::format("{:.1f}", total_minutes / static_cast<double>(timed)));
    if (latest != nullptr) {
        // The outcome can be read without a check, because runs that lack one never become the
        // latest.
        properties.insert_or_assign(std::string(model::kHealthLastState), *latest->ok ? "SUCCEEDED" : "FAILED");
        properties.insert_or_assign(std::string(model::kHealthStatus), *latest->ok ? "ok" : "failed");
    }
}

// Derives a schedule from when the job actually started. It takes start times from runs of any
// outcome, including those still without one, and leaves the properties alone when no pattern is
// described.
void write_observed_schedule(const SchedulerJob& job, model::BoxedTextMap& properties) {
    std::vector<std::int64_t> starts;
    for (const JobRun& run : job.runs)
        if (run.started) starts.push_back(*run.started);
    if (const auto observed = schedule::describe_observed_schedule(starts)) {
        schedule::write_schedule_properties(*observed, properties);
        // Marks the schedule as inferred from runs, to tell it from one the scheduler declared.
        properties.insert_or_assign(std::string(model::kScheduleObserved), "true");
    }
}

// Adds the chain from the outermost element down to the schema and returns the id of the schema,
// which is what a job's load is linked to.
std::string load_target_schema(merge::ImportAccumulator& accumulator, const LoadTarget& target) {
    const auto warehouse = [&](std::string_view server, std::string_view technology, std::string_view database,
                               std::string_view schema) {
        merge::add_element(accumulator, connectors::host_element(server, ElementKind::data_warehouse, technology));
        merge::add_element(accumulator,
                           connectors::sql_database_element(server, database, fmt::format("{} database", technology)));
        return merge::add_element(accumulator, connectors::sql_schema_element(server, database, schema));
    };
    if (const auto* place = std::get_if<WarehouseTarget>(&target))
        return warehouse(place->server, place->technology, place->database, place->schema);
    if (const auto* place = std::get_if<BigQueryTarget>(&target)) {
        merge::add_element(accumulator,
                           connectors::host_element(kBigQueryHost, ElementKind::data_warehouse, "BigQuery"));
        merge::add_element(accumulator,
                           connectors::sql_database_element(kBigQueryHost, place->project, "BigQuery project"));
        return merge::add_element(accumulator,
                                  connectors::sql_schema_element(kBigQueryHost, place->project, place->dataset));
    }
    // The last kind is taken without a test, so a kind added to LoadTarget without a branch above
    // would throw here.
    const auto& place = std::get<UnityCatalogTarget>(target);
    // Lowered because these names form the ids: "Main.Sales" and "main.sales" both give
    // "uc:main.sales".
    const std::string catalog = base::to_lower(place.catalog);
    const std::string schema = base::to_lower(place.schema);
    auto catalog_element = model::new_element("uc:" + catalog, ElementKind::catalog, catalog);
    catalog_element.technology = "Unity Catalog";
    catalog_element.icon = "brand:databricks";
    catalog_element.properties[std::string(model::kUcFullName)] = catalog;
    // The catalog goes in first, since the id returned here becomes the parent of the schema.
    const std::string catalog_id = merge::add_element(accumulator, std::move(catalog_element));
    const std::string full_name = catalog + "." + schema;
    auto schema_element = model::new_element("uc:" + full_name, ElementKind::schema, schema);
    schema_element.parent = catalog_id;
    schema_element.technology = "Unity Catalog schema";
    schema_element.properties[std::string(model::kUcFullName)] = full_name;
    return merge::add_element(accumulator, std::move(schema_element));
}

} // namespace

// Removes each input that is also an output, repeats included, and keeps the order of the rest.
// The comparison is exact, so a difference in case keeps both: inputs a, B, a with outputs a, b
// leave B.
void drop_outputs_from_inputs(std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
    std::erase_if(inputs, [&](const std::string& input) { return std::ranges::find(outputs, input) != outputs.end(); });
}

// Describes an interval in the largest unit that divides it evenly: 2880 gives "Every 2 days", 120
// "Every 2 hours" and 90 "Every 90 minutes". Zero and negative values mean there is no interval.
schedule::Schedule interval_schedule(std::int64_t minutes) {
    if (minutes <= 0) return schedule::text_schedule("Manual");
    if (minutes == 1440) return schedule::text_schedule("Every day");
    // Days are tested before hours because each multiple of 1440 is also a multiple of 60. The
    // single day and hour are handled first to avoid "Every 1 days".
    if (minutes % 1440 == 0) return schedule::text_schedule(fmt::format("Every {} days", minutes / 1440));
    if (minutes == 60) return schedule::text_schedule("Every hour");
    if (minutes % 60 == 0) return schedule::text_schedule(fmt::format("Every {} hours", minutes / 60));
    return schedule::text_schedule(fmt::format("Every {} minutes", minutes));
}

// Accepts "namespace|name", a URL, or a bare name that falls back on the default namespace. Only a
// blank reference gives nullopt; otherwise the result is the id of an element for the dataset.
std::optional<std::string> resolve_dataset_reference(merge::ImportAccumulator& accumulator,
                                                     std::string_view reference,
                                                     std::string_view default_namespace) {
    const std::string_view text = base::trim_white_space(reference);
    if (text.empty()) return std::nullopt;
    std::string name_space;
    std::string name;
    const std::size_t scheme_end = text.find("://");
    if (const std::size_t bar = text.find('|'); bar != text.npos) {
        name_space = base::trim_white_space(text.substr(0, bar));
        name = base::trim_white_space(text.substr(bar + 1));
    } else if (scheme_end != text.npos) {
        const std::string_view scheme = text.substr(0, scheme_end);
        const std::string lower_scheme = base::to_lower(scheme);
        const std::string_view after = text.substr(scheme_end + 3);
        const std::size_t slash = after.find('/');
        const bool database = std::ranges::find(kDatabaseSchemes, lower_scheme) != kDatabaseSchemes.end();
        if (database && slash != after.npos && slash + 1 < after.size()) {
            name_space = fmt::format("{}://{}", scheme, after.substr(0, slash));
            name = after.substr(slash + 1);
            std::ranges::replace(name, '/', '.');
        } else {
            name = text;
        }
    } else {
        name_space = base::trim_white_space(default_namespace);
        name = text;
    }
    // True only when neither the reference nor the default supplied a namespace and the text has
    // no scheme. A storage path is accepted as the answer in the other cases.
    const bool plain = name_space.empty() && scheme_end == text.npos;
    const base::json::Value dataset{{"namespace", name_space}, {"name", name}};
    const std::optional<std::string> id = openlineage_dataset_platform(accumulator, dataset);
    if (id && !(plain && id->starts_with("path:"))) return id;
    // A bare name on no known platform is a dataset of its own, not a storage path.
    auto element = model::new_element("dataset:" + base::to_lower(text), ElementKind::dataset, std::string(text));
    element.technology = "Dataset";
    return merge::add_element(accumulator, std::move(element));
}

// Takes the import by value because it is emptied on the way: descriptions, technologies and
// properties are moved out of the jobs. Their keys, names and "after" lists must stay intact for
// the later steps.
merge::ImportResult build_scheduler_model(SchedulerImport source) {
    merge::ImportAccumulator accumulator(source.label);
    const std::string system_key = base::to_lower(source.system);
    // The id depends on the tool and the lowered system name, not on the label, so a changed label
    // leaves it the same.
    auto system = model::new_element(fmt::format("sched:{}:{}", source.tool, system_key), ElementKind::application,
                                     fmt::format("{} ({})", source.label, source.system));
    system.technology = source.label;
    system.description = fmt::format("Jobs scheduled in {} ({}).", source.label, source.system);
    const std::string system_id = merge::add_element(accumulator, std::move(system));
    // A job's id is this prefix plus its lowered key. The dependency pass builds the same id
    // again, so both places must change together.
    const std::string job_prefix = system_id + "/";
    const std::string job_key_property = source.tool + ".job";

    std::vector<std::string> view_ids{system_id};
    // The limit counts the scheduler itself and also repeats, so a dataset shared by two jobs
    // takes two places. Ids past the limit are left out of the view only.
    const auto show = [&](const std::string& id) {
        if (view_ids.size() < kViewLimit) view_ids.push_back(id);
    };
    // Runs parallel to source.jobs: the second pass finds a job's id by its index.
    std::vector<std::string> job_ids;
    job_ids.reserve(source.jobs.size());

    for (SchedulerJob& job : source.jobs) {
        auto element = model::new_element(job_prefix + base::to_lower(job.key), ElementKind::pipeline, job.name);
        element.description = std::move(job.description);
        element.technology = job.technology.empty() ? fmt::format("{} job", source.label) : std::move(job.technology);
        element.parent = system_id;
        element.properties = std::move(job.properties);
        // Written after the reader's properties are moved in, so this value and those below
        // replace any of the same name.
        element.properties.insert_or_assign(job_key_property, job.key);
        if (job.schedule) schedule::write_schedule_properties(*job.schedule, element.properties);
        // A duration of zero or less is left out instead of being shown as a real length.
        if (job.minutes && *job.minutes > 0)
            element.properties.insert_or_assign(std::string(model::kScheduleMinutes), shortest_number(*job.minutes));
        if (!job.runs.empty()) {
            write_run_health(job, element.properties);
            // Run times are consulted only when no schedule was declared, so an inferred one
            // cannot replace it.
            if (!job.schedule) write_observed_schedule(job, element.properties);
        }
        const std::string job_id = merge::add_element(accumulator, std::move(element));
        show(job_id);
        job_ids.push_back(job_id);

        const std::string note = fmt::format("{} {}", source.label, job.name);
        for (const std::string& reference : job.reads) {
            // Blank references resolve to nothing and are skipped. Data flows from the dataset to
            // the job here and from the job to the dataset in the loop over writes.
            if (const auto id = resolve_dataset_reference(accumulator, reference, source.default_namespace)) {
                merge::add_relationship_str(accumulator, RelKind::data_flow, *id, job_id, "", note);
                show(*id);
            }
        }
        for (const std::string& reference : job.writes) {
            if (const auto id = resolve_dataset_reference(accumulator, reference, source.default_namespace)) {
                merge::add_relationship_str(accumulator, RelKind::data_flow, job_id, *id, "", note);
                show(*id);
            }
        }
        for (const LoadTarget& target : job.loads) {
            const std::string schema_id = load_target_schema(accumulator, target);
            merge::add_relationship_str(accumulator, RelKind::data_flow, job_id, schema_id, "loads", note);
            show(schema_id);
        }
        for (const FeedSystem& feed : job.systems) {
            // The id comes from the feed's key alone, so jobs fed by the same system refer to one
            // id, whatever the case of the key.
            auto outside = model::new_element("system:" + base::to_lower(feed.key), ElementKind::software_system,
                                              feed.name);
            outside.technology = feed.technology;
            const std::string outside_id = merge::add_element(accumulator, std::move(outside));
            merge::add_relationship_str(accumulator, RelKind::data_flow, outside_id, job_id, "", note);
            show(outside_id);
        }
    }

    std::unordered_set<std::string> keys;
    keys.reserve(source.jobs.size());
    // The full set of keys must exist before the dependency loop, or a job could not be linked to
    // one listed after it.
    for (const SchedulerJob& job : source.jobs) keys.insert(base::to_lower(job.key));
    const std::string dependency_note = fmt::format("{} dependency", source.label);
    for (std::size_t at = 0; at < source.jobs.size(); ++at) {
        for (const std::string& before : source.jobs[at].after) {
            std::string key = base::to_lower(before);
            // A dependency may name a job outside this import. Skipping it avoids a link from an
            // id that has no element.
            if (!keys.contains(key)) continue;
            // The link runs from the earlier job to the later one: if load lists extract in
            // "after", extract triggers load.
            merge::add_relationship_str(accumulator, RelKind::triggers, job_prefix + key, job_ids[at], "then runs",
                                        dependency_note);
        }
    }

    merge::ImportViewSpec view{
        .id = fmt::format("sched-view:{}:{}", source.tool, system_key),
        .name = fmt::format("{} jobs: {}", source.label, source.system),
        .description =
            fmt::format("Jobs in {} with when they run, what they read and load, and what runs after what.", source.label),
        .viewpoint = vocabulary::Viewpoint::data_lineage,
        .element_ids = std::move(view_ids),
    };
    std::vector<merge::ImportViewSpec> views;
    // Moved in with push_back because an initializer list would copy the view and its list of ids.
    views.push_back(std::move(view));
    // The tool name is given up only here, after its last use in the id of the view.
    return merge::finish_import(std::move(accumulator), std::move(source.tool), {system_id}, std::move(views));
}

} // namespace quav::core::schedulers
