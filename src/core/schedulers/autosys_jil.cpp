/*
 * Reads AutoSys JIL text into scheduler jobs. The text is first split into blocks, one per
 * insert_job, with later updates merged in and deleted jobs taken out. Box jobs are then collected
 * by name, and last the blocks are turned into jobs. The order matters, because a job without a
 * start of its own takes the schedule of its box, and that box may stand further down in the text.
 * Job names are compared as written, while types and date flags are read in any case.
 */
#include "core/schedulers/autosys_jil.hpp"

#include "base/regex.hpp"
#include "base/unicode_text.hpp"
#include "core/model/schedulers_property_keys.hpp"
#include "core/model/shared_property_keys.hpp"
#include "core/schedule/weekday.hpp"
#include "core/schedule/weekly_times.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace quav::core::schedulers {
namespace {

// The attribute and statement names of the JIL reference. Only these start an attribute, so a
// word such as "stop:" inside a command line stays part of the command.
constexpr auto kJilNames = std::to_array<std::string_view>({
    "alarm_if_fail",       "alarm_if_terminated", "application",       "auto_delete",
    "auto_hold",           "avg_runtime",         "box_failure",       "box_name",
    "box_success",         "box_terminator",      "chk_files",         "command",
    "condition",           "date_conditions",     "days_of_week",      "delete_box",
    "delete_job",          "description",         "destination_file",  "envvars",
    "exclude_calendar",    "fail_codes",          "group",             "heartbeat_interval",
    "insert_job",          "interactive",         "job_class",         "job_load",
    "job_terminator",      "job_type",            "machine",           "max_exit_success",
    "max_run_alarm",       "min_run_alarm",       "must_complete_times", "must_start_times",
    "n_retrys",            "notification_alarm_types", "notification_emailaddress", "notification_id",
    "notification_msg",    "notification_template", "owner",            "permission",
    "priority",            "profile",             "resources",         "run_calendar",
    "run_window",          "send_notification",   "service_desk",      "source_file",
    "start_mins",          "start_times",         "status",            "std_err_file",
    "std_in_file",         "std_out_file",        "success_codes",     "svcdesk_attr",
    "svcdesk_desc",        "svcdesk_imp",         "svcdesk_pri",       "svcdesk_sev",
    "term_run_time",       "timezone",            "ulimit",            "update_job",
    "watch_file",          "watch_file_min_size", "watch_interval",    "watch_no_change",
    "win_event_type",      "win_log_name",        "retain_for",        "override_job",
    "continuous",          "monitor_mode",        "connect_string",    "sql_command",
    "dest_file",           "source_machine",      "destination_machine", "elevated",
    "encoding",            "shell",
});

// Built once on first use. The m flag lets the statement start any line, so leading comments do
// not hide it.
const base::Regex& jil_statement_pattern() {
    static const base::Regex pattern = base::Regex::must_compile(R"((?mi)^\s*insert_job\s*:)");
    return pattern;
}

// A name of two or more lower-case letters or "_", a colon, then a blank or the line's end. The
// name must stand at the line's start or after a blank; the blank itself is not taken, so one
// attribute's trailing blanks never hide the next one.
const base::Regex& jil_attribute_pattern() {
    static const base::Regex pattern = base::Regex::must_compile(R"((?<![^\s])([a-z_]{2,})\s*:(?=\s|$))");
    return pattern;
}

// Takes the job name out of a status test: "s(load_a) & f(load_b, 02.00)" gives load_a and load_b,
// the name ending at a comma, blank or closing bracket.
const base::Regex& jil_condition_pattern() {
    static const base::Regex pattern =
        base::Regex::must_compile(R"((?i)\b(?:s|success|d|done|f|failure|t|terminated|n|notrunning)\(\s*([^),\s]+))");
    return pattern;
}

bool is_jil_name(std::string_view name) {
    return std::ranges::find(kJilNames, name) != kJilNames.end();
}

// One attribute with its outer quotes removed. It owns its strings, so they can be moved into a
// block.
struct Pair {
    std::string name;
    std::string value;
};

// Finds where attributes start, then cuts each value at the next start or the line's end. In
// "insert_job: load_a job_type: c" the starts are 0 and 19, giving load_a and c. Text ahead of the
// first attribute is dropped, and a line without one gives no pairs.
std::vector<Pair> line_pairs(std::string_view line) {
    struct Start {
        std::size_t at;
        std::size_t value_at;
        std::string_view name;
    };
    std::vector<Start> starts;
    jil_attribute_pattern().for_each_match(line, [&](const base::RegexMatch& match) {
        const std::string_view name = *match.group(1);
        if (!is_jil_name(name)) return;
        // A name inside a quoted value is part of the value.
        if (std::count(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(match.start), '"') % 2 != 0) return;
        starts.push_back({match.start, match.start + match.group(0)->size(), name});
    });
    std::vector<Pair> pairs;
    for (std::size_t index = 0; index < starts.size(); ++index) {
        const std::size_t end = index + 1 < starts.size() ? starts[index + 1].at : line.size();
        std::string_view value = base::trim_white_space(line.substr(starts[index].value_at, end - starts[index].value_at));
        while (value.starts_with('"')) value.remove_prefix(1);
        while (value.ends_with('"')) value.remove_suffix(1);
        pairs.push_back({std::string(starts[index].name), std::string(value)});
    }
    return pairs;
}

// The view points into the block and holds only while that entry is unchanged.
std::optional<std::string_view> attribute(const JilBlock& block, std::string_view name) {
    const auto found = block.find(name);
    return found == block.end() ? std::nullopt : std::optional<std::string_view>(found->second);
}

// Start times and minutes count only when the job runs on date conditions.
bool runs_on_dates(const JilBlock& block) {
    const auto value = attribute(block, "date_conditions");
    if (!value) return false;
    const std::string word = base::ascii_lower(base::trim_white_space(*value));
    return word == "1" || word == "y" || word == "yes";
}

// A block that passes here makes block_schedule return a value, as one of the two attributes it
// reads is present.
bool has_start(const JilBlock& block) {
    return runs_on_dates(block) && (block.contains("start_times") || block.contains("start_mins"));
}

// Empty pieces are kept: "a,,b" gives three and an empty text gives one. They fall away later,
// when they cannot be read as a time or day.
std::vector<std::string> split_commas(std::string_view text, bool trim) {
    std::vector<std::string> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        std::string_view piece = text.substr(start, comma == text.npos ? text.npos : comma - start);
        pieces.emplace_back(trim ? base::trim_white_space(piece) : piece);
        if (comma == text.npos) break;
        start = comma + 1;
    }
    return pieces;
}

// start_times wins over start_mins when both are set. The caller checks has_start first, since
// date_conditions is not looked at here.
std::optional<schedule::Schedule> block_schedule(const JilBlock& source, std::optional<std::string_view> tz) {
    if (const auto start_times = attribute(source, "start_times")) {
        const auto zone = attribute(source, "timezone");
        std::vector<std::uint64_t> days;
        // "all" leaves the list empty, which describe_weekly_times reads as every day; "mo,we"
        // gives 1 and 3. The pieces need no trimming because parse_weekday ignores blanks around a
        // word.
        if (const auto days_text = attribute(source, "days_of_week"); days_text && base::ascii_lower(*days_text) != "all")
            for (const std::string& piece : split_commas(*days_text, false))
                if (const auto day = schedule::parse_weekday(piece)) days.push_back(*day);
        const std::vector<std::string> times = split_commas(*start_times, true);
        // The block's own timezone goes before the one passed in.
        schedule::Schedule result = schedule::describe_weekly_times(times, days, zone ? zone : tz);
        if (const auto calendar = attribute(source, "run_calendar"))
            result.text = fmt::format("{} on calendar {}", result.text, *calendar);
        return result;
    }
    if (const auto minutes = attribute(source, "start_mins"))
        return schedule::text_schedule(fmt::format("Hourly at minutes {}", *minutes));
    return std::nullopt;
}

} // namespace

// Text holding only updates or deletes does not count, as an insert_job must start a line.
bool looks_like_jil(std::string_view text) { return jil_statement_pattern().matches_somewhere(text); }

// Blocks keep the order of their insert_job statements. Attributes ahead of the first statement
// belong to no block and are dropped.
std::vector<JilBlock> split_jil_blocks(std::string_view text) {
    std::vector<JilBlock> blocks;
    // The block later pairs go to; none after a delete, or an update naming no job, until the
    // next statement.
    std::optional<std::size_t> current;
    // Searched from the end, so a name inserted twice resolves to the later block.
    const auto block_named = [&](std::string_view name) -> std::optional<std::size_t> {
        for (std::size_t at = blocks.size(); at-- > 0;)
            if (const auto job = attribute(blocks[at], "insert_job"); job && *job == name) return at;
        return std::nullopt;
    };
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == text.npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = line.substr(0, line.find("/*"));
        line = base::trim_white_space(line);
        if (line.empty() || line.starts_with('#')) continue;
        for (Pair& pair : line_pairs(line)) {
            // There is no continue in this branch: the pair goes on to the bottom of the loop and
            // is stored, which is how a block gets its name.
            if (pair.name == "insert_job") {
                blocks.emplace_back();
                // An index rather than a pointer, because growing the vector can move the blocks.
                current = blocks.size() - 1;
            } else if (pair.name == "update_job") {
                // The pair itself is skipped, so that update_job does not end up among the job's
                // attributes.
                current = block_named(pair.value);
                continue;
            } else if (pair.name == "delete_job" || pair.name == "delete_box") {
                std::erase_if(blocks, [&](const JilBlock& block) {
                    const auto job = attribute(block, "insert_job");
                    return job && *job == pair.value;
                });
                // Erasing shifts the blocks behind, so the old index could point at another job.
                current.reset();
                continue;
            }
            // A later value replaces the earlier one, which is how an update takes effect.
            if (current) blocks[*current].insert_or_assign(std::move(pair.name), std::move(pair.value));
        }
    }
    return blocks;
}

// Holds copies keyed by name, so the result does not depend on the vector. Of two boxes with the
// same name the later one stays.
JilBoxes collect_jil_boxes(const std::vector<JilBlock>& blocks) {
    JilBoxes boxes;
    for (const JilBlock& block : blocks) {
        const auto type = attribute(block, "job_type");
        const auto name = attribute(block, "insert_job");
        if (!type || !name) continue;
        const std::string lower = base::ascii_lower(*type);
        if (lower == "b" || lower == "box") boxes.insert_or_assign(std::string(*name), block);
    }
    return boxes;
}

std::optional<SchedulerJob> read_autosys_jil(const JilBlock& block, const JilBoxes& boxes,
                                             std::optional<std::string_view> tz) {
    const auto name = attribute(block, "insert_job");
    // A statement that names no job defines nothing another job could wait for.
    if (!name || name->empty()) return std::nullopt;
    SchedulerJob job;
    job.key = std::string(*name);
    job.name = job.key;
    const auto type = attribute(block, "job_type");
    // Type c gives "AutoSys c", and a missing type "AutoSys job".
    job.technology = fmt::format("AutoSys {}", type ? base::ascii_lower(*type) : std::string("job"));
    job.description = std::string(attribute(block, "description").value_or(""));
    const auto box_name = attribute(block, "box_name");

    const JilBlock* source = nullptr;
    bool inherited = false;
    // The job's own start comes first. Otherwise its box is asked, and only the box named
    // directly: a box inside another box is not followed further up. With neither, the schedule
    // stays unset.
    if (has_start(block)) {
        source = &block;
    } else if (box_name) {
        if (const auto box = boxes.find(*box_name); box != boxes.end() && has_start(box->second)) {
            source = &box->second;
            inherited = true;
        }
    }
    if (source != nullptr) {
        job.schedule = block_schedule(*source, tz);
        // The prefix tells a borrowed start from the job's own, as in "In box nightly: Daily at
        // 02:00".
        if (job.schedule && inherited) job.schedule->text = fmt::format("In box {}: {}", *box_name, job.schedule->text);
    }

    // Jobs named in the condition come first and the box last. A name found twice is added twice.
    if (const auto condition = attribute(block, "condition"))
        jil_condition_pattern().for_each_match(*condition, [&](const base::RegexMatch& match) {
            job.after.emplace_back(*match.group(1));
        });
    if (box_name) job.after.emplace_back(*box_name);
    if (const auto owner = attribute(block, "owner"))
        job.properties.insert_or_assign(std::string(model::kOwner), std::string(*owner));
    if (const auto machine = attribute(block, "machine"))
        job.properties.insert_or_assign(std::string(model::kAutosysMachine), std::string(*machine));
    if (box_name) job.properties.insert_or_assign(std::string(model::kAutosysBoxName), std::string(*box_name));
    return job;
}

// Boxes are gathered from the finished blocks before the first job is read, so a job may name a
// box defined after it. Blocks with an empty job name are left out.
std::vector<SchedulerJob> read_jil_jobs(std::string_view text, std::optional<std::string_view> tz) {
    const std::vector<JilBlock> blocks = split_jil_blocks(text);
    const JilBoxes boxes = collect_jil_boxes(blocks);
    std::vector<SchedulerJob> jobs;
    for (const JilBlock& block : blocks)
        if (auto job = read_autosys_jil(block, boxes, tz)) jobs.push_back(std::move(*job));
    return jobs;
}

} // namespace quav::core::schedulers
