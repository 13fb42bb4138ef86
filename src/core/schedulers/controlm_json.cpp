/*
 * Walks a parsed Control-M export recursively and turns it into linked jobs in two passes. The
 * first pass goes down through folders, collecting inherited defaults and building folder paths;
 * each job becomes a record, and its events and the flows' sequences are noted in the walk under
 * "folder/name" keys. The second pass, resolve_controlm_links, turns those notes into upstream
 * lists. It has to run after all members are visited, because a job may wait for an event that a
 * later job adds.
 */
#include "base/json/full_value.hpp"
#include "core/schedulers/controlm.hpp"

#include "base/unicode_text.hpp"
#include "core/model/schedulers_property_keys.hpp"
#include "core/model/shared_property_keys.hpp"

#include <fmt/format.h>

namespace quav::core::schedulers {
namespace {

using base::json::Value;

// The pointer leads into `object` and is valid only as long as that value is; null means no such
// member or not an object.
const Value* member(const Value& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> string_member(const Value& object, std::string_view key) {
    const Value* value = member(object, key);
    return value != nullptr && value->is_string() ? std::optional<std::string>(value->get<std::string>())
                                                  : std::nullopt;
}

std::string type_of(const Value& value) { return string_member(value, "Type").value_or(""); }

std::vector<std::string> string_items(const Value* array) {
    std::vector<std::string> items;
    if (array == nullptr || !array->is_array()) return items;
    for (const Value& item : *array)
        if (item.is_string()) items.push_back(item.get<std::string>());
    return items;
}

// An "Events" item: {"Event": "name"}, or the name written alone.
std::optional<std::string> json_event_name(const Value& item) {
    if (item.is_string()) return item.get<std::string>();
    return string_member(item, "Event");
}

// Event holders are found by their Type and not by member name, so a job may have several of one
// kind, and their names are gathered into one list.
std::vector<std::string> event_holder_names(const Value& job, std::string_view kind) {
    std::vector<std::string> names;
    for (const auto& [key, holder] : job.items()) {
        // type_of gives empty text for a missing Type, so a match with a non-empty `kind` ensures
        // that member() is not null when it is dereferenced.
        if (!holder.is_object() || type_of(holder) != kind || !member(holder, "Type")->is_string()) continue;
        const Value* events = member(holder, "Events");
        if (events == nullptr || !events->is_array()) continue;
        for (const Value& item : *events)
            if (auto name = json_event_name(item)) names.push_back(std::move(*name));
    }
    return names;
}

// The file's and each folder's "Defaults": their plain members apply to every job below them,
// then their "Job" object's, then their "Job:<type>" objects' for jobs of that type; an inner
// folder's win over the file's, and a job's own members over all.
struct Defaults {
    // Pointers into the export, which must outlive the walk.
    std::vector<const Value*> layers; // outermost first
};

// Later writes win, so the order here is the precedence. Members are replaced whole, not merged: a
// job with its own When loses all parts of a default When, such as its MonthDays.
Value job_with_defaults(const Value& job, const Defaults& defaults) {
    const std::string type = type_of(job);
    Value merged = Value::object();
    const auto apply = [&](const Value& layer) {
        // Type would change what the job is, and names starting with Job are the nested default
        // objects that are applied separately.
        for (const auto& [key, value] : layer.items())
            if (key != "Type" && !key.starts_with("Job")) merged[key] = value;
    };
    for (const Value* layer : defaults.layers) {
        apply(*layer);
        if (const Value* all_jobs = member(*layer, "Job"); all_jobs != nullptr && all_jobs->is_object()) apply(*all_jobs);
        // A job of plain type Job has had this same object applied just above.
        if (const Value* typed = member(*layer, type); typed != nullptr && typed->is_object() && type != "Job")
            apply(*typed);
    }
    for (const auto& [key, value] : job.items()) merged[key] = value;
    return merged;
}

void visit(std::string_view name, const Value& value, std::string_view folder, std::optional<std::string_view> tz,
           std::vector<SchedulerJob>& jobs, ControlmWalk& walk, Defaults defaults);

void read_job(std::string_view name, const Value& given, std::string_view folder, std::optional<std::string_view> tz,
              std::vector<SchedulerJob>& jobs, ControlmWalk& walk, const Defaults& defaults) {
    const Value job = defaults.layers.empty() ? given : job_with_defaults(given, defaults);
    const std::string type = type_of(job);
    const Value* when = member(job, "When");
    const Value empty_object = Value::object();
    const Value& schedule_parts = when != nullptr && when->is_object() ? *when : empty_object;
    const std::vector<std::string> week_days = string_items(member(schedule_parts, "WeekDays"));
    // Joined with commas into the single text controlm_schedule takes: "1" and "15" give 1,15.
    // Items that are not texts are left out.
    std::string month_days;
    for (const std::string& day : string_items(member(schedule_parts, "MonthDays"))) {
        if (!month_days.empty()) month_days += ',';
        month_days += day;
    }
    const std::string from_time = string_member(schedule_parts, "FromTime").value_or("");
    std::optional<std::string> every;
    if (const Value* rerun = member(job, "Rerun")) every = string_member(*rerun, "Every");
    std::optional<std::string> zone = string_member(job, "TimeZone");
    // The order is the job's own TimeZone, then the one inside When, and last the caller's `tz`,
    // which is filled in at the controlm_schedule call.
    if (!zone) zone = string_member(schedule_parts, "TimeZone");

    SchedulerJob record;
    record.key = fmt::format("{}/{}", folder, name);
    record.name = std::string(name);
    // Job:Command gives "Control-M Command"; a plain Job has no colon and gives "Control-M Job".
    std::string_view kind = type;
    while (kind.starts_with("Job:")) kind.remove_prefix(4);
    record.technology = std::string(base::trim_white_space(fmt::format("Control-M {}", base::trim_white_space(kind))));
    record.description = string_member(job, "Description").value_or("");
    record.properties.insert_or_assign(std::string(model::kControlmFolder), std::string(folder));
    using Field = std::pair<std::string_view, std::string_view>;
    for (const auto& [property, key] :
         {Field{model::kControlmType, "Type"}, Field{model::kOwner, "RunAs"}, Field{model::kControlmHost, "Host"}})
        if (auto text = string_member(job, key))
            record.properties.insert_or_assign(std::string(property), std::move(*text));
    // Keyed by event name alone, without the folder, so a wait is met by producers anywhere in the
    // export.
    for (std::string& event : event_holder_names(job, "AddEvents")) walk.producers[event].push_back(record.key);
    for (std::string& event : event_holder_names(job, "WaitForEvents")) walk.waits.emplace_back(record.key, event);
    const ControlmCalendar calendar{
        .months = string_items(member(schedule_parts, "Months")),
        .days_and = base::ascii_lower(string_member(schedule_parts, "DaysRelation").value_or("")) == "and"};
    record.schedule = controlm_schedule(from_time, week_days, month_days,
                                        every ? std::optional<std::string_view>(*every) : std::nullopt,
                                        zone ? std::optional<std::string_view>(*zone) : tz, calendar);
    jobs.push_back(std::move(record));
}

// `defaults` is taken by value: a folder adds its own layer to its copy, so the layer reaches what
// is below it and not the sibling folders.
void visit(std::string_view name, const Value& value, std::string_view folder, std::optional<std::string_view> tz,
           std::vector<SchedulerJob>& jobs, ControlmWalk& walk, Defaults defaults) {
    const std::string type = type_of(value);
    if (type.size() >= 3 && type.starts_with("Job")) {
        read_job(name, value, folder, tz, jobs, walk, defaults);
        return;
    }
    if (type == "Flow") {
        // Each step waits for the one before it: the sequence a, b, c in folder F records (F/b,
        // F/a) and (F/c, F/b). Fewer than two steps record nothing.
        std::vector<std::string> sequence = string_items(member(value, "Sequence"));
        for (std::size_t at = 1; at < sequence.size(); ++at)
            walk.flow_links.emplace_back(fmt::format("{}/{}", folder, sequence[at]),
                                         fmt::format("{}/{}", folder, sequence[at - 1]));
        return;
    }
    std::string child = std::string(folder);
    // Only a type with Folder in it extends the path; other containers pass the parent's path on.
    // At the top the path is empty and the name stands without a slash.
    if (type.find("Folder") != type.npos) child = folder.empty() ? std::string(name) : fmt::format("{}/{}", folder, name);
    if (!value.is_object()) return;
    if (const Value* own = member(value, "Defaults"); own != nullptr && own->is_object())
        defaults.layers.push_back(own);
    // Plain members and objects without a Type are not entered.
    for (const auto& [key, item] : value.items())
        if (item.is_object() && item.contains("Type")) visit(key, item, child, tz, jobs, walk, defaults);
}

} // namespace

bool is_controlm_json(const base::json::Value& root) {
    if (!root.is_object()) return false;
    for (const auto& [key, value] : root.items())
        if (value.is_object() && type_of(value).find("Folder") != std::string::npos) return true;
    return false;
}

void read_controlm_json(std::string_view name, const base::json::Value& value, std::string_view folder,
                        std::optional<std::string_view> tz, std::vector<SchedulerJob>& jobs, ControlmWalk& walk,
                        const base::json::Value* top_defaults) {
    Defaults defaults;
    if (top_defaults != nullptr && top_defaults->is_object()) defaults.layers.push_back(top_defaults);
    visit(name, value, folder, tz, jobs, walk, std::move(defaults));
}

void resolve_controlm_links(std::vector<SchedulerJob>& jobs, ControlmWalk& walk) {
    std::map<std::string, std::vector<std::string>, std::less<>> upstream;
    for (const auto& [waiting, event] : walk.waits) {
        const auto producers = walk.producers.find(event);
        // An event that no job adds gives no upstream entry.
        if (producers == walk.producers.end()) continue;
        auto& list = upstream[waiting];
        list.insert(list.end(), producers->second.begin(), producers->second.end());
    }
    for (auto& [later, earlier] : walk.flow_links) upstream[later].push_back(earlier);
    for (SchedulerJob& job : jobs) {
        const auto found = upstream.find(job.key);
        if (found == upstream.end()) continue;
        // Replaces `after`, and the entry is removed once its list has been moved out. Links whose
        // waiting key matches no job are dropped with the map.
        job.after = std::move(found->second);
        upstream.erase(found);
    }
}

std::vector<SchedulerJob> read_controlm_json_jobs(const base::json::Value& root, std::optional<std::string_view> tz) {
    std::vector<SchedulerJob> jobs;
    ControlmWalk walk;
    // Control-M's own samples keep their "Defaults" beside the folders, for every job of the file.
    const Value* top_defaults = member(root, "Defaults");
    // The folder path starts empty, so a root folder's name begins its jobs' keys.
    for (const auto& [key, value] : root.items()) read_controlm_json(key, value, "", tz, jobs, walk, top_defaults);
    resolve_controlm_links(jobs, walk);
    return jobs;
}

} // namespace quav::core::schedulers
