// bench/run schedulers: the Airflow import of 2,000 DAGs with 20 producing tasks each over 5,000
// datasets, and 20 runs for each of the first 400, replayed on 127.0.0.1, beside Debian's curl
// fetching the same URLs over one connection and nlohmann parsing every body (what any reader of
// these answers must at least do). Then the merge of the result into an empty model, and the
// import's peak memory against what the merged model keeps.
//
// It prints the best of three runs of each side, the import's requests against the ones it must
// make, and the goal figures: import <= 1.3 x (curl + nlohmann) + 0.3 s; peak <= 2 x the model.
#include "app/background_server_test_support.hpp"
#include "app/connectors/schedulers/scheduler_read.hpp"
#include "core/allocation.hpp"
#include "core/merge/merge_model.hpp"
#include "core/model/model.hpp"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
namespace sched = quav::core::schedulers;
using Clock = std::chrono::steady_clock;

// Probe, 20 pages of DAGs, 50 pages of datasets and the empty one after them, 400 run lists.
constexpr std::size_t kPartRequests = 1 + 20 + 51 + 400;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double peak_resident_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// What the process holds now, after handing freed pages back.
double resident_mb() {
    ::malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::vector<std::string> logged_urls(const fs::path& log) {
    std::vector<std::string> urls;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) urls.push_back(line);
    return urls;
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

int main() {
    quav::core::tune_allocation();
    const fs::path work = fs::temp_directory_path() / fmt::format("quav-sched-bench-{}", ::getpid());
    fs::create_directories(work);
    const fs::path log = work / "urls.log";
    quav::app::testing::BackgroundServer server(
        fmt::format("exec node {}/bench/airflow_bench_server.mjs '{}'", QUAV_BENCH_SOURCE_DIR, log.string()));
    if (server.port() <= 0) {
        fmt::print(stderr, "the Airflow replay server did not start\n");
        return 1;
    }
    const std::string base = fmt::format("http://127.0.0.1:{}", server.port());

    // Ours: the whole scheduler import, reading and building the model's elements.
    double best_import = 1e300;
    double peak_mb = 0;
    std::size_t requests = 0;
    std::optional<quav::app::connectors::schedulers::SchedulerImportResult> kept;
    const double before_mb = resident_mb();
    const double before_peak_mb = peak_resident_mb();
    for (int run = 0; run < 3; ++run) {
        std::ofstream(log, std::ios::trunc);
        sched::Source source{sched::Source::Airflow{.url = base, .user = "admin", .secret = quav::base::Secret(std::string("pw"))}};
        const auto start = Clock::now();
        auto result = quav::app::connectors::schedulers::import_scheduler_source(source, [](const std::string&) {});
        best_import = std::min(best_import, ms_since(start));
        if (!result) {
            fmt::print(stderr, "the import failed: {}\n", quav::core::model::fmt_core_error(result.error()));
            return 1;
        }
        if (run == 0) {
            peak_mb = peak_resident_mb() - before_peak_mb;
            requests = logged_urls(log).size();
            kept = std::move(*result);
        }
    }
    const std::vector<std::string> urls = logged_urls(log);

    // The floor: curl over one connection, then nlohmann on every body.
    std::ofstream config(work / "curl.config");
    for (std::size_t at = 0; at < urls.size(); ++at)
        config << fmt::format("url = \"{}{}\"\noutput = \"{}\"\n", base, urls[at], (work / fmt::format("b{}", at)).string());
    config.close();
    double best_curl = 1e300;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        const std::string command =
            fmt::format("curl -s -S -u admin:pw -H 'Accept: application/json' -K '{}'", (work / "curl.config").string());
        if (std::system(command.c_str()) != 0) {
            fmt::print(stderr, "curl failed\n");
            return 1;
        }
        std::size_t parsed = 0;
        for (std::size_t at = 0; at < urls.size(); ++at)
            parsed += nlohmann::json::parse(slurp(work / fmt::format("b{}", at))).size();
        best_curl = std::min(best_curl, ms_since(start));
        if (parsed == 0) return 1;
    }

    // The merge the command does with the result, into an empty model.
    const std::size_t elements = kept->import.elements.size();
    const std::size_t relationships = kept->import.relationships.size();
    quav::core::model::Model model = quav::core::model::empty_model();
    const auto start = Clock::now();
    const auto summary = quav::core::merge::merge_model(model, std::move(kept->import), {});
    const double merge_ms = ms_since(start);
    if (!summary) {
        fmt::print(stderr, "the merge failed\n");
        return 1;
    }
    kept.reset();
    const double model_mb = resident_mb() - before_mb;

    const double goal_ms = 1.3 * best_curl + 300.0;
    fmt::print("Airflow: 2,000 DAGs x 20 producing tasks over 5,000 datasets, 400 x 20 runs (best of 3)\n");
    fmt::print("requests: {} by the import, {} the reading needs{}\n", requests, kPartRequests,
               requests == kPartRequests ? "" : " (DIFFERENT)");
    fmt::print("curl on one connection + nlohmann: {:8.0f} ms\n", best_curl);
    fmt::print("scheduler import:                  {:8.0f} ms (goal <= {:.0f}: 1.3 x + 300) {}\n", best_import,
               goal_ms, best_import <= goal_ms ? "met" : "MISSED");
    fmt::print("merge into an empty model:         {:8.0f} ms ({} elements, {} relationships, {} added)\n", merge_ms,
               elements, relationships, summary->elements_added);
    fmt::print("import's peak memory: {:.1f} MB; the merged model holds {:.1f} MB: {:.2f} x (goal <= 2) {}\n", peak_mb,
               model_mb, peak_mb / model_mb, peak_mb <= 2.0 * model_mb ? "met" : "MISSED");
    fs::remove_all(work);
    return 0;
}
