// The repository scan's figures: the text scan of a large source tree (Go's, as Debian ships it)
// beside merely reading its files, the SQL lineage scanner over PostgreSQL's own SQL files, and
// a remote scan of that tree served as a bare repository beside `git clone --depth 1` alone.
// bench/run repos prints them as one table.
#include "base/child_process.hpp"
#include "base/file_read.hpp"
#include "core/repo/git_download.hpp"
#include "core/repo/repository_model.hpp"
#include "core/repo/repository_walk.hpp"
#include "core/scan/sql_lineage.hpp"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace repo = quav::core::repo;

// Measures scanning of local files, of SQL texts and of a repository fetched through git, each
// beside a plainer task that shows its lower bound where there is one. Input folders come from
// environment variables or fixed defaults, and a benchmark whose input is absent skips itself. The
// git benchmarks share served_tree, which the first of them to run builds before its timed loop.
// They also share state on disk: BM_RemoteScanConnections leaves a copy that
// BM_RemoteRescanUnchanged then scans again.
std::string setting(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return value != nullptr ? value : fallback;
}

// Read from the environment once, on the first call; the reference stays valid for the later ones.
const std::string& go_tree() {
    static const std::string path = setting("QUAV_BENCH_GO_TREE", "/usr/share/go-1.19/src");
    return path;
}

std::uint64_t listed_bytes(const std::vector<fs::path>& listing) {
    std::uint64_t bytes = 0;
    std::error_code error;
    for (const auto& file : listing) bytes += fs::file_size(file, error);
    return bytes;
}

// The listing is made only to count bytes and lies outside the timed loop; walk_repository finds
// the files by itself.
void BM_RepoTextScan(benchmark::State& state) {
    if (!fs::is_directory(go_tree())) return state.SkipWithError("no Go source tree");
    std::vector<fs::path> listing;
    repo::list_repository_files(go_tree(), listing);
    std::uint64_t files = 0;
    for (auto _ : state) {
        auto scan = repo::walk_repository({.path = go_tree(), .name = "go"}, {});
        files = scan->files_read;
        benchmark::DoNotOptimize(scan);
    }
    state.counters["files"] = static_cast<double>(files);
    // This kind of counter is multiplied by the iterations and divided by the measured time: 5,000
    // files in 2 iterations taking 4 s give 2,500 per second.
    state.counters["files_per_s"] =
        benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsIterationInvariantRate);
    // BM_RepoReadFiles uses the same byte count, so the ratio of the two rates is the ratio of
    // their times.
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(listed_bytes(listing)) / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RepoTextScan)->Unit(benchmark::kMillisecond)->Iterations(2);

// The floor for the text scan: reads the same listing one file after another and does nothing with
// the text but add up its size.
void BM_RepoReadFiles(benchmark::State& state) {
    if (!fs::is_directory(go_tree())) return state.SkipWithError("no Go source tree");
    std::vector<fs::path> listing;
    repo::list_repository_files(go_tree(), listing);
    for (auto _ : state) {
        std::uint64_t bytes = 0;
        for (const auto& file : listing) {
            // Files that cannot be read under the scanner's own size limit are passed over.
            if (auto text = quav::base::read_whole_file(file, repo::kLargestScannedFile)) bytes += text->size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(listed_bytes(listing)) / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RepoReadFiles)->Unit(benchmark::kMillisecond)->Iterations(2);

// Loads the files before the timed loop, so only scan_sql is measured and not the disk.
void BM_SqlLineagePostgres(benchmark::State& state) {
    const fs::path folder = setting("QUAV_BENCH_SQL_TREE", "/usr/share/postgresql/15");
    std::vector<std::string> texts;
    std::uint64_t bytes = 0;
    std::error_code error;
    // The error code form does not throw: a missing folder sets the error, the loop never starts
    // and the benchmark is skipped for lack of texts.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->path().extension() != ".sql") continue;
        // The limit is 64 * 1,048,576 = 67,108,864 bytes per file.
        if (auto text = quav::base::read_whole_file(it->path(), 64u << 20)) {
            bytes += text->size();
            texts.push_back(std::move(*text));
        }
    }
    if (texts.empty()) return state.SkipWithError("no PostgreSQL SQL files");
    for (auto _ : state) {
        for (const auto& text : texts) benchmark::DoNotOptimize(quav::core::scan::scan_sql(text));
    }
    state.counters["files"] = static_cast<double>(texts.size());
    state.counters["MB_per_s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SqlLineagePostgres)->Unit(benchmark::kMillisecond);

// The Go tree committed once into a bare repository, served to git by path through git daemon.
struct ServedTree {
    fs::path folder;
    std::string url;
    // Process id of the started daemon, or 0 when it could not be read.
    int daemon = 0;
};

// The static makes the copy, commit, bare clone and daemon start happen once per process, however
// many benchmarks ask for the tree.
const ServedTree& served_tree() {
    static const ServedTree tree = [] {
        ServedTree served;
        // The process id in the name keeps two benchmark processes from sharing a folder.
        served.folder = fs::temp_directory_path() / ("quav-bench-go-" + std::to_string(::getpid()));
        const fs::path work = served.folder / "work";
        fs::create_directories(work);
        auto git = [](std::vector<std::string> arguments) {
            (void)quav::base::run_child_process(
                {.program = "git", .arguments = std::move(arguments), .deadline = std::chrono::minutes(10)});
        };
        (void)quav::base::run_child_process({.program = "cp", .arguments = {"-r", go_tree() + "/.", work.string()}});
        git({"-C", work.string(), "init", "-q"});
        git({"-C", work.string(), "add", "-A"});
        // The identity is given on the command line, so the commit does not depend on the user's
        // git settings.
        git({"-C", work.string(), "-c", "user.name=b", "-c", "user.email=b@example.com", "commit", "-q", "-m", "go"});
        git({"clone", "-q", "--bare", work.string(), (served.folder / "go.git").string()});
        // The bare clone has its own objects and does not refer back to the work folder.
        fs::remove_all(work);
        // Gives a port from 30000 to 49999, different for most processes: process 41234 gets
        // 31234.
        const int port = 30000 + ::getpid() % 20000;
        // With exec the background shell becomes timeout itself, so the number echoed is that of
        // timeout, which passes a termination signal on to git. It also ends the daemon after 600
        // seconds at the latest.
        FILE* pipe = ::popen(
            ("exec timeout 600 git daemon --reuseaddr --export-all --listen=127.0.0.1 --port=" + std::to_string(port) +
             " --base-path=" + served.folder.string() + " " + served.folder.string() + " >/dev/null 2>&1 & echo $!")
                .c_str(),
            "r");
        if (pipe != nullptr) {
            if (std::fscanf(pipe, "%d", &served.daemon) != 1) served.daemon = 0;
            ::pclose(pipe);
        }
        ::usleep(500000);
        // The daemon resolves /go.git against its base path, the folder that holds the bare clone.
        served.url = "git://127.0.0.1:" + std::to_string(port) + "/go.git";
        std::atexit([] {
            const auto& tree = served_tree();
            if (tree.daemon > 0) ::kill(tree.daemon, SIGTERM);
            fs::remove_all(tree.folder);
        });
        return served;
    }();
    return tree;
}

// The floor for the remote scans: the same served tree fetched by git alone, with no reading of
// the files.
void BM_GitCloneAlone(benchmark::State& state) {
    if (!fs::is_directory(go_tree())) return state.SkipWithError("no Go source tree");
    const auto& tree = served_tree();
    for (auto _ : state) {
        const fs::path target = tree.folder / "plain";
        // git refuses to clone into a folder that is not empty.
        fs::remove_all(target);
        (void)quav::base::run_child_process({.program = "git",
                                             .arguments = {"clone", "-q", "--depth", "1", tree.url, target.string()},
                                             .deadline = std::chrono::minutes(10)});
    }
}
BENCHMARK(BM_GitCloneAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

// Downloads into the target, reads its files, then scans what was read. The target is left in
// place, so a second call with it starts from an existing copy.
void remote_scan(const ServedTree& tree, const fs::path& target) {
    repo::RemoteRepo record{.url = tree.url, .name = "go"};
    auto checkout = repo::download_repository({.repo = record, .folder = target}, {});
    auto scan = repo::walk_repository({.path = target.string(), .name = "go"}, {});
    benchmark::DoNotOptimize(repo::scan_repository(*scan, {.path = target.string()}));
}

void BM_RemoteScanConnections(benchmark::State& state) {
    if (!fs::is_directory(go_tree())) return state.SkipWithError("no Go source tree");
    const auto& tree = served_tree();
    const fs::path target = tree.folder / "copy";
    for (auto _ : state) {
        // Removing the copy makes each iteration a full download.
        fs::remove_all(target);
        remote_scan(tree, target);
    }
}
BENCHMARK(BM_RemoteScanConnections)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RemoteRescanUnchanged(benchmark::State& state) {
    if (!fs::is_directory(go_tree())) return state.SkipWithError("no Go source tree");
    const auto& tree = served_tree();
    const fs::path target = tree.folder / "copy";
    // When the benchmark runs alone, through a filter, no copy exists yet; it is made here,
    // outside the timed loop. The served repository has a single commit and does not change, so
    // the timed scan meets nothing new.
    if (!fs::is_directory(target / ".git")) remote_scan(tree, target);
    for (auto _ : state) remote_scan(tree, target);
}
BENCHMARK(BM_RemoteRescanUnchanged)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
