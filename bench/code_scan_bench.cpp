// bench/run codemap (its last table): the whole code_scan command over a tree, as the pages call
// it through the dispatcher on an empty document (collection, reading, the scan, the merge and the
// reply's text, taken a piece at a time as the browser door sends it), beside `ctags -R` over the same folder: wall clock, the least of three runs each,
// and each program's peak resident size. The scan runs on the cores the process may use, so
// bench/run starts this program under taskset on QUAV_BENCH_CORES and the ratio is that of the
// same cores. With QUAV_CODE_SCAN_REPLY=file the first reply's text is written there, for
// comparing two builds' replies byte for byte. The reply's size is printed with the part of it
// beside the document snapshot (the summary, the statistics, the files read), and the scan's
// tail: the share of its 200 ms slices in which fewer than 1.5 cores were busy, from /proc.
//
// Usage: quav_code_scan_bench [folder [most files]] (default the installed Python library, and
// the scan's own default limit).
#include "app/app_handle.hpp"
#include "app/commands/dispatch.hpp"
#include "app/state.hpp"
#include "core/allocation.hpp"
#include "core/model/model.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace commands = quav::app::commands;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;

double ms_since(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double peak_mib(const rusage& usage) { return static_cast<double>(usage.ru_maxrss) / 1024.0; }

double cpu_ms(const rusage& usage) {
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Wall clock, and the processor time beside it: on a loaded machine the wall clock of four
// threads stretches more than one thread's, and the processor time says what the work itself cost.
struct Run {
    double ms = 0;
    double cpu_ms = 0;
    double peak_mib = 0;
    double reply_bytes = 0;
    double beside_snapshot_bytes = 0;
    // The share of the wall clock in which fewer than one and a half cores were busy: the scan's
    // parse runs on every core, what comes after it (merge, validation, the summary, the reply)
    // often on one, and that tail decides how far the wall clock falls with more cores.
    double tail_share = 0;
};

// The processor time a process has used so far (every thread of it, user and system), in clock
// ticks, read from /proc; nothing once it is gone.
std::optional<long long> process_ticks(pid_t process) {
    std::ifstream stat(fmt::format("/proc/{}/stat", process));
    std::string text;
    if (!std::getline(stat, text)) return std::nullopt;
    // The command name, in parentheses, may hold spaces: the fields are counted after its end.
    const auto name_end = text.rfind(')');
    if (name_end == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(name_end + 2));
    std::string field;
    long long user = 0;
    long long system = 0;
    // After the name: state (3) ... utime (14), stime (15).
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) user = std::stoll(field);
        if (number == 15) system = std::stoll(field);
    }
    return user + system;
}

// Samples a process's processor time in slices of 200 ms until stopped, and counts the slices in
// which it kept fewer than 1.5 cores busy.
class TailSampler {
public:
    explicit TailSampler(pid_t process)
        : thread_([this, process] {
              const double ticks_per_second = static_cast<double>(::sysconf(_SC_CLK_TCK));
              constexpr auto kSlice = std::chrono::milliseconds(200);
              auto last = process_ticks(process);
              auto last_at = Clock::now();
              while (!stop_.load()) {
                  std::this_thread::sleep_for(kSlice);
                  const auto now = process_ticks(process);
                  const auto now_at = Clock::now();
                  if (!now || !last) break;
                  const double seconds = std::chrono::duration<double>(now_at - last_at).count();
                  const double cores = static_cast<double>(*now - *last) / ticks_per_second / seconds;
                  // A slice cut short by the end of the run says too little to count.
                  if (!stop_.load()) {
                      ++slices_;
                      if (cores < 1.5) ++thin_;
                  }
                  last = now;
                  last_at = now_at;
              }
          }) {}

    // The share of slices with fewer than 1.5 cores busy, once the sampling has stopped.
    double stop() {
        stop_ = true;
        thread_.join();
        return slices_ == 0 ? 0 : static_cast<double>(thin_) / static_cast<double>(slices_);
    }

private:
    std::atomic<bool> stop_ = false;
    int slices_ = 0;
    int thin_ = 0;
    std::thread thread_;
};

// The reply's bytes as a door sends them, a piece at a time, never held whole: its size, where
// the part after its snapshot starts (the snapshot is the first member of "imported" and the
// summary follows it) and, when asked, the file the pieces are written to.
class ReplyReader {
public:
    explicit ReplyReader(const char* file) {
        if (file != nullptr) out_.open(file, std::ios::binary);
    }

    bool take(std::string_view piece) {
        // The marker may straddle two pieces: the end of the last one is looked at with it.
        constexpr std::string_view kMarker = R"(},"summary":)";
        const std::string joined = tail_ + std::string(piece.substr(0, std::min(piece.size(), kMarker.size())));
        if (const auto at = joined.rfind(kMarker); at != std::string::npos) summary_at_ = size_ - tail_.size() + at;
        if (const auto at = last_marker(piece, kMarker)) summary_at_ = size_ + *at;
        size_ += piece.size();
        tail_ = std::string(piece.substr(piece.size() - std::min(piece.size(), kMarker.size() - 1)));
        if (out_.is_open()) out_.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        return true;
    }

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] std::size_t beside_snapshot() const { return summary_at_ ? size_ - *summary_at_ : size_; }

private:
    // The last place of `marker` in `piece`, found forwards by memmem: string_view's rfind
    // compared the marker at every byte of the 254 MB reply, a second of the reading thread's
    // time that the wall clock and the one-thread tail counted as the scan's own.
    static std::optional<std::size_t> last_marker(std::string_view piece, std::string_view marker) {
        std::optional<std::size_t> last;
        for (const char* from = piece.data(); from + marker.size() <= piece.data() + piece.size();) {
            const void* found = ::memmem(from, static_cast<std::size_t>(piece.data() + piece.size() - from), marker.data(),
                                         marker.size());
            if (found == nullptr) break;
            const char* at = static_cast<const char*>(found);
            last = static_cast<std::size_t>(at - piece.data());
            from = at + 1;
        }
        return last;
    }

    std::ofstream out_;
    std::string tail_;
    std::size_t size_ = 0;
    std::optional<std::size_t> summary_at_;
};

// One code_scan in a child process of its own, so that each run's peak is its own and not the
// high-water mark of the runs before it.
std::optional<Run> scan_in_child(const std::filesystem::path& folder, const std::string& most_files,
                                 const char* reply_file) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(pipe_ends[0]);
        quav::core::tune_allocation();
        const auto home = std::filesystem::temp_directory_path() / fmt::format("ruvek-code-scan-bench-{}", ::getpid());
        std::filesystem::create_directories(home);
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        quav::app::AppStates states(quav::core::model::empty_model());
        quav::app::AppHandle app;
        commands::Dispatcher dispatcher{states, app, 2};
        const std::string limit = most_files.empty() ? std::string() : fmt::format(R"(,"max_files":{})", most_files);
        const std::string options = fmt::format(R"({{"options":{{"path":"{}"{}}}}})", folder.string(), limit);
        const auto started = Clock::now();
        std::promise<quav::platform::CommandReply> replied;
        // As the browser door takes it: a large reply comes as its pieces, read as they come.
        dispatcher.invoke_in_pieces(
            "code_scan", options,
            [&replied](quav::platform::CommandReply reply) { replied.set_value(std::move(reply)); });
        auto reply = replied.get_future().get();
        ReplyReader reader(reply_file);
        if (reply.ok && reply.pieces) reply.pieces([&reader](std::string_view piece) { return reader.take(piece); });
        else if (reply.ok) reader.take(reply.body);
        const double ms = ms_since(started);
        std::filesystem::remove_all(home);
        if (!reply.ok) {
            fmt::print(stderr, "code_scan failed: {}\n", reply.body.substr(0, 300));
            std::_Exit(1);
        }
        const std::string line = fmt::format("{} {} {}\n", ms, reader.size(), reader.beside_snapshot());
        (void)!::write(pipe_ends[1], line.data(), line.size());
        std::_Exit(0);
    }
    ::close(pipe_ends[1]);
    TailSampler sampler(child);
    std::string line;
    char buffer[128];
    for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) line.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe_ends[0]);
    const double tail_share = sampler.stop();
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    char* rest = nullptr;
    Run run{.ms = std::strtod(line.c_str(), &rest), .cpu_ms = cpu_ms(usage), .peak_mib = peak_mib(usage), .tail_share = tail_share};
    run.reply_bytes = std::strtod(rest, &rest);
    run.beside_snapshot_bytes = std::strtod(rest, nullptr);
    return run;
}

std::optional<Run> ctags_in_child(const std::filesystem::path& folder) {
    const auto started = Clock::now();
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        // Its tags go to standard output, which is /dev/null: told to write them to /dev/null
        // itself, it fails to truncate that file at the end of a large tree (the Go tree's) and
        // exits 1.
        const int nowhere = ::open("/dev/null", O_WRONLY);
        if (nowhere < 0 || ::dup2(nowhere, STDOUT_FILENO) < 0) std::_Exit(127);
        ::execlp("ctags", "ctags", "-R", "-f", "-", folder.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return Run{.ms = ms_since(started), .cpu_ms = cpu_ms(usage), .peak_mib = peak_mib(usage)};
}

// The least wall clock and processor time of the runs, and the highest peak among them.
template <class Measure>
std::optional<Run> least_of_runs(Measure&& measure) {
    std::optional<Run> best;
    for (int i = 0; i < kRuns; ++i) {
        const auto run = measure(i);
        if (!run) return std::nullopt;
        if (!best) best = run;
        best->ms = std::min(best->ms, run->ms);
        best->cpu_ms = std::min(best->cpu_ms, run->cpu_ms);
        best->peak_mib = std::max(best->peak_mib, run->peak_mib);
        best->reply_bytes = run->reply_bytes;
        best->beside_snapshot_bytes = run->beside_snapshot_bytes;
        best->tail_share = std::min(best->tail_share, run->tail_share);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : "/usr/lib/python3.11";
    if (!std::filesystem::is_directory(folder)) {
        fmt::print("{}: not installed\n", folder.string());
        return 0;
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    const char* reply_file = std::getenv("QUAV_CODE_SCAN_REPLY");
    const std::string most_files = argc > 2 ? argv[2] : "";
    const auto scan =
        least_of_runs([&](int i) { return scan_in_child(folder, most_files, i == 0 ? reply_file : nullptr); });
    if (!scan) {
        fmt::print("code_scan over {} failed\n", folder.string());
        return 1;
    }
    fmt::print("code_scan of {} on {} cores: {:.0f} ms wall, {:.0f} ms processor time, peak {:.0f} MiB (goals: the "
               "Python library under 120, the Go tree under 700)\n",
               folder.string(), cores, scan->ms, scan->cpu_ms, scan->peak_mib);
    fmt::print("its reply: {:.1f} MB, {:.1f} MB of it beside the snapshot\n", scan->reply_bytes / 1e6,
               scan->beside_snapshot_bytes / 1e6);
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    fmt::print("its tail: fewer than 1.5 cores busy in {:.0f} % of its wall clock, the least of {} runs (goal under 25); "
               "machine load {:.1f}\n",
               scan->tail_share * 100, kRuns, load);
    const auto ctags = least_of_runs([&](int) { return ctags_in_child(folder); });
    if (!ctags) {
        fmt::print("ctags -R: not installed or failed\n");
        return 0;
    }
    fmt::print("ctags -R on the same folder: {:.0f} ms wall, {:.0f} ms processor time, peak {:.0f} MiB; code_scan {:.2f} "
               "times its wall clock (goals: the Python library within 4, the Go tree within 5), {:.2f} times its processor "
               "time\n",
               ctags->ms, ctags->cpu_ms, ctags->peak_mib, scan->ms / ctags->ms, scan->cpu_ms / ctags->cpu_ms);
    return 0;
}
