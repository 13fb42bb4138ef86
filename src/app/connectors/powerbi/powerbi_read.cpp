/*
 * Reads the chosen workspaces into a single JSON result, by the admin scanner if wanted and
 * possible, otherwise through the workspace interfaces. Both routes produce the same outer shape,
 * an object with "workspaces" and "datasourceInstances", so the refresh step and the caller need
 * not know which one ran. The refresh step comes last because it finds its work in that result and
 * writes its answers back into it by position. It is the one part that uses several threads; the
 * routes send their requests one after another. Losses that need not end the scan are mostly
 * collected as warnings.
 */
#include "app/connectors/powerbi/powerbi_read.hpp"

#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/try.hpp"
#include "core/connectors/api_records.hpp"
#include "core/connectors/listing_conversions.hpp"

#include <fmt/format.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace quav::app::connectors::powerbi {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
using core::model::CoreResult;
using core::powerbi::PbiScan;

// Limits how many past runs are asked for per semantic model or dataflow.
constexpr int kRefreshCount = 20;

// Workspaces whose id is missing or not text are left out, since later requests are addressed by
// id.
std::vector<std::string> listed_ids(const std::vector<Value>& workspaces) {
    std::vector<std::string> ids;
    for (const Value& workspace : workspaces)
        if (const Value& id = member_or_null(workspace, "id"); id.is_string()) ids.push_back(id.get<std::string>());
    return ids;
}

// Moved, not copied: a batch's result is the largest answer of the scan.
void append_items(Value& target, Value& answer, std::string_view key) {
    // An answer without the wanted array adds nothing and is not an error, so the batches around
    // it still count.
    if (!answer.is_object()) return;
    const auto items = answer.find(key);
    if (items == answer.end() || !items->is_array()) return;
    for (Value& item : *items) target.push_back(std::move(item));
}

// Takes each batch through three requests: start a scan, poll its status, fetch its result. An
// error in any batch returns at once and drops what earlier batches gathered, so the caller gets a
// whole result or none.
CoreResult<Value> scanner_route(PowerBiConnection& connection, const std::vector<std::string>& ids,
                                const ScanHooks& hooks) {
    Value workspaces = Value::array();
    Value sources = Value::array();
    std::size_t batch_number = 0;
    for (std::size_t start = 0; start < ids.size(); start += kScanBatch) {
        ++batch_number;
        // The last batch may be shorter: were `kScanBatch` 100, 250 ids would go out as 100, 100
        // and 50. With no ids the loop does not run and both arrays stay empty.
        const std::size_t end = std::min(ids.size(), start + kScanBatch);
        hooks.progress(fmt::format("Starting a metadata scan of {} workspace(s)\u2026", end - start));
        Value body{{"workspaces", Value(std::vector<std::string>(ids.begin() + static_cast<std::ptrdiff_t>(start),
                                                                 ids.begin() + static_cast<std::ptrdiff_t>(end)))}};
        platform::HttpRequest request{
            .method = platform::HttpMethod::post,
            .url = powerbi_rest_endpoint() +
                   "/v1.0/myorg/admin/workspaces/getInfo?lineage=True&datasourceDetails=True&datasetSchema=True&"
                   "datasetExpressions=True"};
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = body.dump();
        const Value started = TRY(powerbi_send(connection, std::move(request)));
        const Value& scan_id = member_or_null(started, "id");
        if (!scan_id.is_string()) return std::unexpected(CoreError::api("the scanner returned no scan id"));
        // The id comes from an answer, so it is encoded before it becomes part of the two paths
        // below.
        const std::string segment = path_segment(scan_id.get<std::string>());
        for (int attempt = 0;; ++attempt) {
            // The first look comes after 2 seconds, later ones 4 seconds apart. The limit below is
            // met at attempt 91, so a batch is given up after 92 looks and 2 + 91 × 4 = 366
            // seconds of waiting, not counting the requests themselves.
            hooks.wait(std::chrono::seconds(attempt == 0 ? 2 : 4));
            const Value status = TRY(powerbi_get_json(connection, "/admin/workspaces/scanStatus/" + segment));
            // Only two words end the polling here; any other, or a missing status, means waiting
            // on until the attempt limit.
            const std::string word = json_text_or_empty(status, "status");
            if (word == "Succeeded") break;
            if (word == "Failed")
                return std::unexpected(
                    CoreError::api(fmt::format("scan failed: {}", member_or_null(status, "error").dump())));
            if (attempt > 90) return std::unexpected(CoreError::api("the scan took too long"));
            hooks.progress(fmt::format("Waiting for the scan (batch {})\u2026", batch_number));
        }
        Value result = TRY(powerbi_get_json(connection, "/admin/workspaces/scanResult/" + segment));
        append_items(workspaces, result, "workspaces");
        append_items(sources, result, "datasourceInstances");
    }
    return Value{{"workspaces", std::move(workspaces)}, {"datasourceInstances", std::move(sources)}};
}

// Drops the error without a warning: a listing that is refused looks the same as an empty one, and
// the rest of the workspace is still read.
std::vector<Value> list_or_empty(PowerBiConnection& connection, const std::string& path) {
    auto items = powerbi_list(connection, path);
    return items ? std::move(*items) : std::vector<Value>{};
}

// Builds the scanner's shape from several small listings per workspace. Failing to list the
// workspaces ends this route; failures further down cost only the part concerned.
CoreResult<Value> workspace_route(PowerBiConnection& connection, const std::vector<std::string>& ids,
                                  const ScanHooks& hooks, std::vector<std::string>& warnings) {
    std::map<std::string, std::string, std::less<>> names;
    for (const Value& workspace : TRY(powerbi_workspaces(connection))) {
        const Value& id = member_or_null(workspace, "id");
        const Value& name = member_or_null(workspace, "name");
        // These names serve for display. If an id occurs twice the first name is kept, and an id
        // that is not listed is shown as its own name below.
        if (id.is_string() && name.is_string()) names.emplace(id.get<std::string>(), name.get<std::string>());
    }
    // Shared by all datasets of all workspaces: `datasource_usages` is given it for each dataset,
    // and its values become the "datasourceInstances" list at the end.
    core::connectors::JsonMap datasources;
    Value workspaces = Value::array();
    for (const std::string& id : ids) {
        const auto named = names.find(id);
        const std::string name = named == names.end() ? id : named->second;
        hooks.progress(fmt::format("Reading workspace {}\u2026", name));
        const std::string group = "/groups/" + path_segment(id);
        std::vector<Value> reports = list_or_empty(connection, group + "/reports");
        std::vector<Value> datasets = list_or_empty(connection, group + "/datasets");
        std::vector<Value> dataflows = list_or_empty(connection, group + "/dataflows");
        // Fetched once per workspace and then matched to each dataset by id, rather than asked for
        // per dataset.
        const std::vector<Value> links = list_or_empty(connection, group + "/datasets/upstreamDataflows");
        for (Value& dataset : datasets) {
            const std::string dataset_id = json_text_or_empty(dataset, "id");
            auto rows = powerbi_list(connection, group + "/datasets/" + path_segment(dataset_id) + "/datasources");
            if (rows) {
                dataset["datasourceUsages"] = core::connectors::datasource_usages(Value(std::move(*rows)), datasources);
            } else {
                // The dataset stays in the result without usages. Its name is written as JSON, so
                // it appears in quotes, or as null if it has none.
                warnings.push_back(fmt::format("{}: data sources of {} unavailable ({})", name,
                                               member_or_null(dataset, "name").dump(),
                                               core::model::fmt_core_error(rows.error())));
            }
            // A dataset whose id is not text is linked to nothing, not to links without an id.
            dataset["upstreamDataflows"] = member_or_null(dataset, "id").is_string()
                                               ? Value(core::connectors::dataset_upstream_dataflows(links, dataset_id))
                                               : Value::array();
        }
        workspaces.push_back(Value{{"id", id},
                                   {"name", name},
                                   {"reports", std::move(reports)},
                                   {"datasets", std::move(datasets)},
                                   {"dataflows", std::move(dataflows)}});
    }
    Value instances = Value::array();
    for (auto& [key, instance] : datasources) instances.push_back(std::move(instance));
    return Value{{"workspaces", std::move(workspaces)}, {"datasourceInstances", std::move(instances)}};
}

// One request and the place where its answer belongs,
// `result["workspaces"][workspace][collection][item][member]`. Positions are stored instead of
// pointers, so the arrays must not be reordered or shortened between collecting the jobs and
// storing the answers.
struct RefreshJob {
    std::string path;
    std::string collection;
    std::size_t workspace = 0;
    std::size_t item = 0;
    std::string member;
};

// The jobs of each model or dataflow stay together: an item is read whole or not at all.
std::vector<std::vector<RefreshJob>> refresh_jobs_by_item(const Value& result) {
    std::vector<std::vector<RefreshJob>> items;
    const Value& workspaces = member_or_null(result, "workspaces");
    if (!workspaces.is_array()) return items;
    for (std::size_t w = 0; w < workspaces.size(); ++w) {
        const std::string group = "/groups/" + path_segment(json_text_or_empty(workspaces[w], "id"));
        const Value& datasets = member_or_null(workspaces[w], "datasets");
        for (std::size_t i = 0; datasets.is_array() && i < datasets.size(); ++i) {
            const Value& refreshable = member_or_null(datasets[i], "isRefreshable");
            const std::string id = json_text_or_empty(datasets[i], "id");
            // Only an explicit false rules a model out; a missing flag, or one that is not a
            // boolean, still leads to a try. Without an id no path can be formed.
            if ((refreshable.is_boolean() && !refreshable.get<bool>()) || id.empty()) continue;
            const std::string model = group + "/datasets/" + path_segment(id);
            // A model needs two requests, history and schedule, while a dataflow needs one: three
            // models and two dataflows make eight jobs.
            items.push_back({{fmt::format("{}/refreshes?$top={}", model, kRefreshCount), "datasets", w, i, "refreshes"},
                             {model + "/refreshSchedule", "datasets", w, i, "refreshSchedule"}});
        }
        const Value& dataflows = member_or_null(workspaces[w], "dataflows");
        for (std::size_t i = 0; dataflows.is_array() && i < dataflows.size(); ++i) {
            // Dataflows carry their id as "objectId", unlike the datasets above.
            const std::string id = json_text_or_empty(dataflows[i], "objectId");
            if (id.empty()) continue;
            items.push_back(
                {{fmt::format("{}/dataflows/{}/transactions?$top={}", group, path_segment(id), kRefreshCount),
                  "dataflows", w, i, "refreshes"}});
        }
    }
    return items;
}

// Works in three stages: choose the jobs, let workers fetch the answers into slots of their own,
// then write the answers into the result on the calling thread. It returns no error, so requests
// that fail here leave the scan standing with a warning at most.
void refresh_step(PowerBiConnection& connection, Value& result, const ScanHooks& hooks,
                  std::vector<std::string>& warnings) {
    const std::vector<std::vector<RefreshJob>> items = refresh_jobs_by_item(result);
    std::vector<RefreshJob> jobs;
    std::size_t kept_items = 0;
    for (const auto& item : items) {
        // Stops at the first item that does not fit, so the items kept are a plain prefix, as the
        // warning says. Were the limit 5, three models of two jobs each would keep two, because 4
        // + 2 exceeds it.
        if (jobs.size() + item.size() > kMostRefreshJobs) break;
        jobs.insert(jobs.end(), item.begin(), item.end());
        ++kept_items;
    }
    if (kept_items < items.size())
        warnings.push_back(fmt::format("Refresh history read for the first {} semantic models and dataflows; choose "
                                       "fewer workspaces for the rest.",
                                       kept_items));
    // A fixed set of workers, each with its own connection kept for all its requests, takes the
    // next job as soon as it is free: a slow answer holds up one worker, not a whole batch, and
    // no thread or TLS session is made per request.
    std::vector<std::optional<CoreResult<Value>>> answers(jobs.size());
    // Gives out job numbers without the lock: `next++` yields each index once, and a worker ends
    // when it draws one past the last job.
    std::atomic<std::size_t> next{0};
    // Guarded by `mutex`, as the progress loop reads it while workers add to it.
    std::size_t done = 0;
    std::mutex mutex;
    std::condition_variable finished;
    const auto work = [&](bool first) {
        // Lives as long as the worker and is filled at its first job, so later jobs reuse the
        // connection.
        std::optional<PowerBiConnection> own;
        for (std::size_t j = next++; j < jobs.size(); j = next++) {
            std::optional<CoreResult<Value>> answer;
            // An exception leaving a thread's function would end the whole program, so it is
            // stopped here. The slot then stays empty.
            try {
                // The inner lambda gives TRY somewhere to return to: an error becomes this job's
                // answer instead of ending the worker.
                answer = [&]() -> CoreResult<Value> {
                    // The scan's own client is idle until the step ends: one worker carries on
                    // with its connection rather than opening another.
                    if (!own && first)
                        own = PowerBiConnection{.token = connection.token.copy(), .client = connection.client};
                    // If this fails, `own` stays empty and the worker tries again with its next
                    // job.
                    if (!own) own = TRY(connection.for_another_thread());
                    // Each request may renew a refused token once, as a connection of its own could.
                    own->entra = connection.entra;
                    return powerbi_get_json(*own, jobs[j].path);
                }();
            } catch (const std::exception&) {
                // A request that ended abnormally is passed over.
            }
            const std::lock_guard lock(mutex);
            answers[j] = std::move(answer);
            // Counted for failed and abandoned jobs too; otherwise the progress loop could wait
            // forever for a number that is never reached.
            ++done;
            finished.notify_one();
        }
    };
    {
        // The end of this block joins the workers. After it the answers can be read without the
        // lock, and `connection` is back in the hands of one thread.
        std::vector<std::jthread> workers;
        // No more workers than jobs, and only the first one borrows the scan's own client.
        for (std::size_t w = 0; w < std::min(kRefreshesAtOnce, jobs.size()); ++w) workers.emplace_back(work, w == 0);
        // Reports progress from the calling thread in steps. Were `kRefreshesAtOnce` 8, 20 jobs
        // would be announced as 8, 16 and 20 of 20, once at least 0, 8 and 16 were done, whichever
        // jobs those were.
        for (std::size_t start = 0; start < jobs.size(); start += kRefreshesAtOnce) {
            std::unique_lock lock(mutex);
            finished.wait(lock, [&] { return done >= start; });
            // Released before the callback, so workers can store answers while progress is being
            // reported.
            lock.unlock();
            hooks.progress(fmt::format("Reading refresh history ({} of {})\u2026",
                                       std::min(jobs.size(), start + kRefreshesAtOnce), jobs.size()));
        }
    }
    std::size_t failures = 0;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        // A job that ended in an exception has no answer; it is passed over and not counted as a
        // failure.
        if (!answers[j]) continue;
        CoreResult<Value>& answer = *answers[j];
        const RefreshJob& job = jobs[j];
        if (!answer) {
            // Every item has exactly one history job, so leaving schedules out makes this a count
            // of items: a model refused both requests counts once.
            if (job.member != "refreshSchedule") ++failures;
            continue;
        }
        Value& item = result["workspaces"][job.workspace][job.collection][job.item];
        // The history is the list inside the answer's "value", or null if that is missing; the
        // schedule is stored as the whole answer.
        item[job.member] = job.member == "refreshes" ? member_or_null(*answer, "value") : std::move(*answer);
    }
    if (failures > 0)
        warnings.push_back(fmt::format("Refresh history unavailable for {} semantic model(s) or dataflow(s): reading "
                                       "it needs access to their workspace.",
                                       failures));
}

} // namespace

// Warnings come out in the order of the steps: the scanner's failure, then the workspace route's,
// then the refresh step's. An error is returned only if connecting or a needed workspace listing
// fails.
CoreResult<PbiScan> scan_powerbi(const core::powerbi::Auth& auth, const core::powerbi::ScanOptions& options,
                                 const ScanHooks& hooks) {
    PowerBiConnection connection = TRY(powerbi_connect(auth));
    std::vector<std::string> ids = options.workspaces;
    // An empty choice means all workspaces the identity sees; ids given by the caller are used as
    // they are, without a check against the listing.
    if (ids.empty()) ids = listed_ids(TRY(powerbi_workspaces(connection)));

    PbiScan scan;
    std::optional<Value> result;
    if (options.admin) {
        // Any scanner error, a scan that took too long included, leads to the other route, which
        // starts over with the same ids. `result` is set only on success, so the two routes never
        // mix.
        auto scanned = scanner_route(connection, ids, hooks);
        if (scanned) {
            result = std::move(*scanned);
        } else {
            scan.warnings.push_back(fmt::format("Admin scanner API unavailable, using workspace APIs instead (less "
                                                "detail: no table schemas or M sources). {}",
                                                core::model::fmt_core_error(scanned.error())));
        }
    }
    if (!result) result = TRY(workspace_route(connection, ids, hooks, scan.warnings));
    if (options.refreshes) refresh_step(connection, *result, hooks, scan.warnings);
    scan.result = std::move(*result);
    return scan;
}

} // namespace quav::app::connectors::powerbi
