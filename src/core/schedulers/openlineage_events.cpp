#include "core/schedulers/openlineage_events.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/json/parse.hpp"
#include "base/unicode_text.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/schedulers/openlineage_dataset.hpp"
#include "core/schedule/observed_schedule.hpp"
#include "core/schedule/schedule.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::core::schedulers {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;

// The view shows at most this many jobs and datasets; the import keeps all of them.
constexpr std::size_t kViewLimit = 600;

bool is_terminal(std::string_view state) { return state == "COMPLETE" || state == "FAIL" || state == "ABORT"; }

std::string ascii_upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// An input column that only steers the output (a join key, a filter) is read, not copied: its
// transformations, when listed, are all INDIRECT.
bool only_indirect(const Value& input_field) {
    const Value& transformations = member_or_null(input_field, "transformations");
    if (!transformations.is_array() || transformations.empty()) return false;
    return std::ranges::all_of(transformations, [](const Value& transformation) {
        return ascii_upper(json_text_or_empty(transformation, "type")) == "INDIRECT";
    });
}

void add_pair(std::string& pairs, const std::string& pair) {
    if (!pairs.empty()) {
        std::string_view rest = pairs;
        for (;;) {
            const std::size_t comma = rest.find(',');
            if (rest.substr(0, comma) == pair) return;
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        pairs += ',';
    }
    pairs += pair;
}

// Each line trimmed and parsed alone; each event handed over as soon as its line is read.
void each_event_line(std::string_view text, const std::function<void(Value)>& visit, std::size_t* passed_over) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = base::trim_white_space(text.substr(0, end));
        text.remove_prefix(end == text.npos ? text.size() : end + 1);
        if (line.empty()) continue;
        auto value = base::json::parse(line);
        if (value && is_openlineage_event(*value)) visit(std::move(*value));
        else if (passed_over != nullptr) ++*passed_over;
    }
}

void write_run_health(model::BoxedTextMap& properties, std::vector<OlRun> runs) {
    // Sorted by when each run began (its end when the start is unknown); runs with neither first.
    std::ranges::stable_sort(runs, [](const OlRun& a, const OlRun& b) {
        const auto a_time = a.start ? a.start : a.end;
        const auto b_time = b.start ? b.start : b.end;
        if (!a_time || !b_time) return !a_time && b_time;
        return *a_time < *b_time;
    });
    const std::vector<OlRun> finished = finished_runs(runs);
    if (!finished.empty()) {
        const auto failures = std::ranges::count_if(finished, [](const OlRun& run) { return run.state != "COMPLETE"; });
        properties.insert_or_assign(std::string(model::kHealthRuns), std::to_string(finished.size()));
        properties.insert_or_assign(std::string(model::kHealthFailures), std::to_string(failures));
    }
    const std::vector<double> minutes = completed_run_minutes(runs);
    if (!minutes.empty()) {
        double total = 0;
        for (const double value : minutes) total += value;
        properties.insert_or_assign(std::string(model::kHealthAvgMinutes),
                                    fmt::format("{:.1f}", total / static_cast<double>(minutes.size())));
    }
    if (!finished.empty()) {
        const bool succeeded = finished.back().state == "COMPLETE";
        properties.insert_or_assign(std::string(model::kHealthLastState), succeeded ? "SUCCEEDED" : "FAILED");
        properties.insert_or_assign(std::string(model::kHealthStatus), succeeded ? "ok" : "failed");
    }
    const std::vector<std::int64_t> starts = run_start_times(runs);
    if (properties.contains(model::kSchedule)) return;
    if (const auto observed = schedule::describe_observed_schedule(starts)) {
        schedule::write_schedule_properties(*observed, properties);
        properties.insert_or_assign(std::string(model::kScheduleObserved), "true");
    }
}

} // namespace

bool is_openlineage_event(const Value& value) { return member_or_null(value, "job").is_object(); }

void for_each_openlineage_event(std::string_view text, const std::function<void(Value)>& visit,
                                std::size_t* passed_over) {
    if (auto whole = base::json::parse(text)) {
        const auto each = [&](Value& items) {
            for (Value& item : items) {
                if (is_openlineage_event(item)) visit(std::move(item));
                else if (passed_over != nullptr) ++*passed_over;
            }
        };
        if (whole->is_array()) return each(*whole);
        if (is_openlineage_event(*whole)) return visit(std::move(*whole));
        if (whole->is_object())
            if (const auto found = whole->find("events"); found != whole->end() && found->is_array())
                return each(*found);
    }
    each_event_line(text, visit, passed_over);
}

std::vector<Value> parse_openlineage_file(std::string_view text) {
    std::vector<Value> events;
    for_each_openlineage_event(text, [&](Value event) { events.push_back(std::move(event)); });
    return events;
}

std::vector<OlRun> finished_runs(std::span<const OlRun> runs) {
    std::vector<OlRun> finished;
    for (const OlRun& run : runs)
        if (is_terminal(run.state)) finished.push_back(run);
    return finished;
}

std::vector<double> completed_run_minutes(std::span<const OlRun> runs) {
    std::vector<double> minutes;
    for (const OlRun& run : runs) {
        if (run.state != "COMPLETE" || !run.start || !run.end) continue;
        const double value = static_cast<double>(*run.end - *run.start) / 60.0;
        if (value >= 0) minutes.push_back(value);
    }
    return minutes;
}

std::vector<std::int64_t> run_start_times(std::span<const OlRun> runs) {
    std::vector<std::int64_t> starts;
    for (const OlRun& run : runs)
        if (run.start) starts.push_back(*run.start);
    return starts;
}

OpenLineageImport::OpenLineageImport() : accumulator_("OpenLineage") {}

void OpenLineageImport::add(const Value& event) {
    const Value& job = member_or_null(event, "job");
    const std::string job_name = json_text_or_empty(job, "name");
    if (job_name.empty()) return;
    const std::string job_namespace = json_text_or_empty(job, "namespace");
    const std::string job_id = fmt::format("ol:job:{}/{}", base::to_lower(job_namespace), base::to_lower(job_name));
    if (!accumulator_.elements.contains(job_id)) {
        auto element = model::new_element(job_id, model::ElementKind::pipeline, job_name);
        const std::string integration =
            json_text_or_empty(member_or_null(member_or_null(job, "facets"), "jobType"), "integration");
        element.technology = integration.empty() ? std::string("OpenLineage job") : integration + " job";
        if (!job_namespace.empty())
            element.properties.insert_or_assign(std::string(model::kOpenlineageNamespace), job_namespace);
        merge::add_element(accumulator_, std::move(element));
    }
    view_ids_.insert(job_id);

    const std::string event_time = json_text_or_empty(event, "eventTime");
    const std::string run_id = json_text_or_empty(member_or_null(event, "run"), "runId");
    if (!run_id.empty())
        if (const auto instant = schedule::parse_timestamp(event_time)) {
            OlRun& run = runs_[job_id][run_id];
            const std::string type = ascii_upper(json_text_or_empty(event, "eventType"));
            if (type == "START") {
                if (!run.start || *run.start > *instant) run.start = *instant;
            } else if (is_terminal(type)) {
                run.end = *instant;
                run.state = type;
            }
        }

    const std::string note = "OpenLineage " + event_time;
    if (const Value& inputs = member_or_null(event, "inputs"); inputs.is_array())
        for (const Value& input : inputs) {
            const auto id = openlineage_dataset_platform(accumulator_, input);
            if (!id) continue;
            merge::add_relationship_str(accumulator_, vocabulary::RelKind::data_flow, *id, job_id, "", note);
            view_ids_.insert(*id);
        }
    if (const Value& outputs = member_or_null(event, "outputs"); outputs.is_array())
        for (const Value& output : outputs) {
            const auto id = openlineage_dataset_platform(accumulator_, output);
            if (!id) continue;
            merge::add_relationship_str(accumulator_, vocabulary::RelKind::data_flow, job_id, *id, "", note);
            add_column_lineage(*id, output);
            view_ids_.insert(*id);
        }
}

void OpenLineageImport::add_column_lineage(const std::string& output_id, const Value& output) {
    const Value& fields = member_or_null(member_or_null(member_or_null(output, "facets"), "columnLineage"), "fields");
    if (!fields.is_object()) return;
    for (const auto& [column, lineage] : fields.items()) {
        const Value& input_fields = member_or_null(lineage, "inputFields");
        if (!input_fields.is_array()) continue;
        for (const Value& input_field : input_fields) {
            if (only_indirect(input_field)) continue;
            const auto input_id = openlineage_dataset_platform(accumulator_, input_field);
            if (!input_id) continue;
            const auto element = accumulator_.elements.find(output_id);
            if (element == accumulator_.elements.end()) continue;
            auto& properties = element->second.properties;
            const std::string key = fmt::format("lineage.columns.{}", *input_id);
            std::string pairs = properties[key];
            add_pair(pairs, fmt::format("{}>{}", json_text_or_empty(input_field, "field"), column));
            properties.insert_or_assign(key, pairs);
        }
    }
}

merge::ImportResult OpenLineageImport::finish() && {
    for (auto& [job_id, runs] : runs_) {
        const auto job = accumulator_.elements.find(job_id);
        if (job == accumulator_.elements.end()) continue;
        std::vector<OlRun> list;
        list.reserve(runs.size());
        for (auto& [run_id, run] : runs) list.push_back(std::move(run));
        write_run_health(job->second.properties, std::move(list));
    }
    merge::ImportViewSpec view{.id = "openlineage",
                               .name = "OpenLineage",
                               .description = "Jobs and the datasets they read and write, from OpenLineage events",
                               .viewpoint = vocabulary::Viewpoint::data_lineage,
                               .element_ids = {}};
    for (const std::string& id : view_ids_) {
        if (view.element_ids.size() == kViewLimit) break;
        view.element_ids.push_back(id);
    }
    return merge::finish_import(std::move(accumulator_), "openlineage", {}, {std::move(view)});
}

merge::ImportResult import_openlineage_events(std::span<const Value> events) {
    OpenLineageImport import;
    for (const Value& event : events) import.add(event);
    return std::move(import).finish();
}

} // namespace quav::core::schedulers
