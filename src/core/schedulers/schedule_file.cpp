/*
 * Turns the text of one exported schedule into a SchedulerRead. The path-based entry loads the
 * bytes, refuses what is too large or not UTF-8, and passes the text on with the bare file name.
 * The text-based entry then tests the content in a fixed order, hands it to one reader, and wraps
 * the jobs that come back in an import. The default namespace is filled in by the path-based entry
 * alone, after parsing.
 */
#include "core/schedulers/schedule_file.hpp"

#include "base/file_read.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/text_encoding.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/model/schedulers_property_keys.hpp"
#include "core/schedulers/autosys_jil.hpp"
#include "core/schedulers/controlm.hpp"
#include "core/schedulers/job_lists.hpp"

#include <fmt/format.h>

#include <filesystem>

namespace quav::core::schedulers {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct Format {
    std::string_view tool;
    std::string_view label;
};
constexpr Format kControlm{"controlm", "Control-M"};
constexpr Format kAutosys{"autosys", "AutoSys"};
constexpr Format kJobList{"schedule", "Scheduler"};

// A DEFTABLE starts with markup; "<JOB " met inside a JIL description or a table cell does not
// make a file XML.
bool looks_like_controlm_xml(std::string_view text) {
    // The first-character test relies on the caller having removed byte-order marks and leading
    // white space.
    return text.starts_with('<') &&
           (text.find("<DEFTABLE") != text.npos || text.find("<JOB ") != text.npos);
}

} // namespace

model::CoreResult<SchedulerRead> parse_schedule_file(std::string_view text, std::string_view name,
                                                     std::string_view tz) {
    const std::string_view zone_text = base::trim_white_space(tz);
    // A blank setting becomes nullopt, so the readers see "no zone given" instead of an empty zone
    // name.
    const std::optional<std::string_view> zone =
        zone_text.empty() ? std::nullopt : std::optional<std::string_view>(zone_text);
    while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    // Trimming comes after the marks are stripped, so a mark that follows leading spaces stays in
    // the text and hides a '[' from the test below.
    text = base::trim_white_space(TRY(base::utf8_text(text, name.empty() ? "the schedule file" : name)));

    Format format = kJobList;
    std::vector<SchedulerJob> jobs;
    // The order decides mixed content: markup first, then JIL, then JSON. The table reader is the
    // fallback, so text that fits nothing gets its error about columns.
    if (looks_like_controlm_xml(text)) {
        format = kControlm;
        jobs = read_controlm_xml(text, zone);
    } else if (looks_like_jil(text)) {
        format = kAutosys;
        jobs = read_jil_jobs(text, zone);
    } else if (text.starts_with('{') || text.starts_with('[')) {
        auto root = TRY_MAP(base::json::parse(text), model::CoreError::json);
        if (is_controlm_json(root)) {
            format = kControlm;
            jobs = read_controlm_json_jobs(root, zone);
        } else {
            // An object without a "jobs" array leaves this empty and ends in the "no jobs found"
            // error below.
            std::vector<base::json::Value> items;
            if (root.is_array()) {
                items = root.get<std::vector<base::json::Value>>();
            } else if (const auto list = root.find("jobs"); list != root.end() && list->is_array()) {
                items = list->get<std::vector<base::json::Value>>();
            }
            jobs = read_json_job_list(items, zone);
        }
    } else {
        jobs = TRY(read_table_job_list(text, zone));
    }
    if (jobs.empty()) return std::unexpected(model::CoreError::input(fmt::format("no jobs found in {}", name)));

    std::string label(format.label);
    // The first job that has a system property names the whole import; with none, "Scheduler"
    // stays.
    if (format.tool == kJobList.tool) {
        for (const SchedulerJob& job : jobs) {
            if (const auto system = job.properties.find(model::kSystem); system != job.properties.end()) {
                label = system->second;
                break;
            }
        }
    }
    SchedulerRead read;
    read.import = SchedulerImport{.tool = std::string(format.tool),
                                  .label = std::move(label),
                                  .system = std::string(name),
                                  .default_namespace = {},
                                  .jobs = std::move(jobs)};
    return read;
}

model::CoreResult<SchedulerRead> read_schedule_file(std::string_view path, std::string_view default_ns,
                                                    std::string_view tz) {
    const std::string trimmed(base::trim_white_space(path));
    auto text = base::read_whole_file(std::filesystem::path(trimmed), kMaxScheduleFileBytes);
    if (!text)
        return std::unexpected(model::CoreError::invalid(base::file_read_refusal(trimmed, text.error(), kMaxScheduleFileBytes)));
    // Checked on the raw bytes, so the refusal can name the full path and not just the file name.
    if (!base::is_valid_utf8(*text))
        return std::unexpected(model::CoreError::unreadable(trimmed, "stream did not contain valid UTF-8"));
    const std::string file_name = std::filesystem::path(trimmed).filename().string();
    // A path ending in a slash has no file name, and the name must be UTF-8 because it becomes the
    // system.
    const std::string name = !file_name.empty() && base::is_valid_utf8(file_name) ? file_name : "schedule file";
    auto read = parse_schedule_file(*text, name, tz);
    if (read) read->import.default_namespace = std::string(base::trim_white_space(default_ns));
    return read;
}

} // namespace quav::core::schedulers
