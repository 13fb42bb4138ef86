/*
 * Runs three steps over one JobsData: the job listing, the pipeline listing, then the export of
 * job code. The export queue starts from the paths held in job_records, so the job step has to
 * come first. Each listing is a loop that sends next_page_token back until a reply has none or the
 * PageGuard refuses to go on. Failures are added to stage_warnings in the order they happen,
 * except an error of the job listing, which TRY hands to the caller.
 */
#include "app/connectors/databricks/jobs_stage.hpp"

#include "app/connectors/databricks/workspace_export.hpp"
#include "base/json/full_value.hpp"
#include "base/try.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/databricks/exported_files.hpp"
#include "core/scan/source_scan.hpp"

#include <fmt/format.h>

#include <deque>
#include <unordered_set>

namespace quav::app::connectors::databricks {

namespace {

namespace core_dbx = core::databricks;
using base::json::Value;

using core::connectors::PageGuard;

// A threshold, not a cap: it is tested after a whole page is added. With 250 pipelines held
// another page is asked for, and a page of 100 then ends the listing at 350.
constexpr std::size_t kPipelinesEnough = 300;

// Gives null for a non-object as well as for a missing key, so lookups work on a reply of any
// shape. The pointer leads into `object` and holds only while that value lives and is not changed.
const Value* member(const Value& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A missing, null or non-string token gives an empty string, which the paging loops take as the
// last page.
std::string next_token(const Value& reply) {
    const Value* token = member(reply, "next_page_token");
    return token != nullptr && token->is_string() ? token->get<std::string>() : std::string();
}

// A string id is used as it stands; any other value goes in as its JSON text, so the number 5
// becomes "5" in the query.
std::string id_text(const Value& value) {
    if (value.is_string()) return value.get<std::string>();
    return base::json::to_text(value);
}

// The jobs list gives at most 100 tasks of a job and marks the rest with "has_more"; the job's
// own reply pages through them all. A job that cannot be read whole keeps the tasks listed.
void complete_job(const DbxClient& client, Value& job, std::vector<std::string>& warnings) {
    const Value* more = member(job, "has_more");
    const Value* id = member(job, "job_id");
    if (more == nullptr || !more->is_boolean() || !more->get<bool>() || id == nullptr) return;
    // Collected apart from the job, so that a failure on a later page leaves the listed tasks
    // untouched. The job's own reply starts again at its first task, so these tasks replace the
    // listed ones; appending would double them.
    Value tasks = Value::array();
    std::string token;
    PageGuard guard(fmt::format("Databricks tasks of job {}", id_text(*id)));
    for (;;) {
        QueryPairs query{{"job_id", id_text(*id)}};
        if (!token.empty()) query.emplace_back("page_token", token);
        auto reply = dbx_get(client, "/api/2.2/jobs/get", query);
        if (!reply) {
            warnings.push_back(fmt::format("Job {} has more tasks than the list gives; only the first were read ({}).",
                                           id_text(*id), fmt_core_error(reply.error())));
            return;
        }
        const Value* settings = member(*reply, "settings");
        const Value* page_tasks = settings != nullptr ? member(*settings, "tasks") : nullptr;
        const bool listed = page_tasks != nullptr && page_tasks->is_array();
        if (listed)
            for (const Value& task : *page_tasks) tasks.push_back(task);
        token = next_token(*reply);
        // The guard is asked only when there is a token to follow. A page without a task array
        // counts as zero items.
        if (token.empty() || !guard.follow(listed ? page_tasks->size() : 0, token)) break;
    }
    if (auto warning = guard.warning()) warnings.push_back(std::move(*warning));
    // `id` points into `job`, so the job is changed only here, after the last use of that pointer.
    // Settings that are missing or not an object are replaced by an empty object, so that "tasks"
    // can be set in them.
    if (!job["settings"].is_object()) job["settings"] = Value::object();
    job["settings"]["tasks"] = std::move(tasks);
}

CoreResult<std::vector<Value>> list_jobs(const DbxClient& client, std::vector<std::string>& warnings) {
    std::vector<Value> jobs;
    std::string token;
    PageGuard guard("Databricks jobs");
    for (;;) {
        QueryPairs query{{"expand_tasks", "true"}, {"limit", "100"}};
        if (!token.empty()) query.emplace_back("page_token", token);
        // A failure on any page returns at once and drops the jobs of earlier pages.
        auto reply = TRY(dbx_get(client, "/api/2.2/jobs/list", query));
        std::size_t items = 0;
        if (const Value* listed = member(reply, "jobs"); listed != nullptr && listed->is_array()) {
            items = listed->size();
            for (const Value& job : *listed) jobs.push_back(job);
        }
        token = next_token(reply);
        if (token.empty() || !guard.follow(items, token)) break;
    }
    if (auto warning = guard.warning()) warnings.push_back(std::move(*warning));
    // Runs once the listing is over, with one or more further requests for each job that is marked
    // as having more tasks.
    for (Value& job : jobs) complete_job(client, job, warnings);
    return jobs;
}

// Pipelines gathered from earlier pages are dropped with a failure: a partial list would mark the
// missing ones as gone.
std::vector<core_dbx::DbxPipeline> list_pipelines(const DbxClient& client, std::vector<std::string>& warnings) {
    std::vector<core_dbx::DbxPipeline> pipelines;
    std::string token;
    PageGuard guard("Lakeflow pipelines");
    for (;;) {
        QueryPairs query{{"max_results", "100"}};
        if (!token.empty()) query.emplace_back("page_token", token);
        auto reply = dbx_get(client, "/api/2.0/pipelines", query);
        if (!reply) {
            warnings.push_back(fmt::format("Lakeflow pipelines not read ({}).", fmt_core_error(reply.error())));
            return {};
        }
        std::size_t items = 0;
        if (const Value* statuses = member(*reply, "statuses"); statuses != nullptr && statuses->is_array()) {
            items = statuses->size();
            for (const Value& status : *statuses) {
                const Value* id = member(status, "pipeline_id");
                // The id is needed for the detail request below, so an entry without one is
                // skipped. It still counts in `items`, because the guard is told the size of the
                // page and not how many entries were kept.
                if (id == nullptr || !id->is_string() || id->get_ref<const std::string&>().empty()) continue;
                const Value* name = member(status, "name");
                pipelines.push_back({id->get<std::string>(),
                                     name != nullptr && name->is_string() ? name->get<std::string>() : "Pipeline",
                                     false});
            }
        }
        token = next_token(*reply);
        // The threshold is tested before the guard, so a listing that ends because enough were
        // gathered never asks it.
        if (token.empty() || pipelines.size() >= kPipelinesEnough || !guard.follow(items, token)) break;
    }
    if (auto warning = guard.warning()) warnings.push_back(std::move(*warning));
    // One request for each pipeline. A failed one adds no warning and leaves `continuous` at the
    // false it was given above.
    for (core_dbx::DbxPipeline& pipeline : pipelines) {
        auto reply = dbx_get(client, "/api/2.0/pipelines/" + path_segment(pipeline.id));
        if (!reply) continue;
        const Value* definition = member(*reply, "spec");
        const Value* continuous = definition != nullptr ? member(*definition, "continuous") : nullptr;
        // Only a JSON true counts; the string "yes" or a missing member gives false.
        pipeline.continuous = continuous != nullptr && continuous->is_boolean() && continuous->get<bool>();
    }
    return pipelines;
}

// The comparison is case-sensitive, and every other text, an empty one included, is scanned as
// Python.
core::scan::ScanLanguage language_kind(std::string_view language) {
    if (language == "SQL") return core::scan::ScanLanguage::sql;
    if (language == "SCALA") return core::scan::ScanLanguage::scala;
    return core::scan::ScanLanguage::python;
}

void read_job_code(const DbxClient& client, const JobsProgress& progress, std::uint64_t max_code_files,
                   core_dbx::JobsData& data) {
    const std::vector<std::string> listed = core_dbx::job_code_paths(data.job_records);
    std::deque<std::string> queue(listed.begin(), listed.end());
    std::unordered_set<std::string> taken;
    std::uint64_t read = 0;
    while (!queue.empty()) {
        std::string path = std::move(queue.front());
        queue.pop_front();
        // Marked before the export, so a path that fails is not tried again. Repeats are dropped
        // before the limit is tested: with a limit of 1 and the queue /a, /a the stage ends
        // without the warning.
        if (!taken.insert(path).second) continue;
        // `read` counts only successful exports, so unreadable paths do not use up the limit.
        if (read >= max_code_files) {
            data.stage_warnings.push_back(
                fmt::format("Stopped after {} notebooks/files; raise the limit to read more.", max_code_files));
            return;
        }
        // The total is what was read, what waits and this one. It can grow as notebooks start
        // others and it counts repeats still in the queue, hence the "+".
        if (progress) progress(fmt::format("Reading job code {} of {}+: {}", read + 1, read + queue.size() + 1, path));
        auto source = dbx_export_object(client, path);
        // One notebook the sign-in may not read (a 403, a server fault) must not cost the code of
        // every other job.
        if (!source) {
            data.stage_warnings.push_back(
                fmt::format("{} could not be read ({}).", path, fmt_core_error(source.error())));
            continue;
        }
        // A successful call without an object is a case of its own: there is no error to quote, so
        // the warning has a fixed text.
        if (!*source) {
            data.stage_warnings.push_back(fmt::format("{} was not found or could not be exported.", path));
            continue;
        }
        core::scan::SourceScan scan = core::scan::scan_source("", (*source)->content, language_kind((*source)->language));
        // Paths are resolved against the notebook that names them: './c' run from /etl/a becomes
        // /etl/c. This has to come before the scan is moved into the record below.
        for (const std::string& run : scan.notebook_runs) queue.push_back(core_dbx::resolve_workspace_path(path, run));
        data.code_records.push_back(core_dbx::CodeFile{path, (*source)->object_id, std::move(scan)});
        ++read;
    }
}

} // namespace

// An empty `progress` is allowed, so it is tested before each call.
CoreResult<core_dbx::JobsData> read_jobs_stage(const DbxClient& client, const JobsProgress& progress,
                                               const core_dbx::SyncOptions& options) {
    core_dbx::JobsData data;
    if (progress) progress("Reading job definitions…");
    auto jobs = TRY(list_jobs(client, data.stage_warnings));
    data.job_records = core_dbx::collect_jobs(jobs, data.stage_warnings);

    if (progress) progress("Reading Lakeflow pipelines…");
    data.pipeline_records = list_pipelines(client, data.stage_warnings);

    read_job_code(client, progress, options.max_code_files, data);
    return data;
}

} // namespace quav::app::connectors::databricks
