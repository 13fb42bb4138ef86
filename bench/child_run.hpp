// What the connector benchmarks that read from the in-process HTTPS replay share: each run in a
// child process of its own, so that its peak resident size is its own (the growth of the
// child's high-water mark over what it had when it started), the replay server's CPU time in
// the parent during the run taken off the run's time, and answers built once and kept packed.
#pragma once

#include "curl_replay.hpp"
#include "platform/replay_server_test_support.hpp"

#include <fmt/format.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

namespace quav::bench {

inline long high_water_kilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return 0;
}

// Sets the high-water mark back to what the process holds now, so a later step's peak is its own.
inline void reset_high_water() { std::ofstream("/proc/self/clear_refs") << "5"; }

inline long long heap_bytes() {
    const auto info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

inline double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Pages the process and the children it waited for touched for the first time: writing fresh
// memory is paid per page, which on some machines outweighs the copying itself.
inline long minor_faults() {
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return self.ru_minflt + children.ru_minflt;
}

inline double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The load the figures were taken under, as uptime prints it.
inline std::string load_average() {
    std::ifstream in("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    in >> one >> five >> fifteen;
    return fmt::format("load average: {:.2f}, {:.2f}, {:.2f}", one, five, fifteen);
}

// `work()` in a child process; what it gave, which the child hands back through a pipe. Exits
// when the child dies before answering.
template <class T>
T run_in_child(const std::function<T()>& work) {
    static_assert(std::is_trivially_copyable_v<T>);
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) std::exit(1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        const T figures = work();
        (void)::write(pipe_ends[1], &figures, sizeof figures);
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    T figures{};
    std::size_t got = 0;
    while (got < sizeof figures) {
        const ssize_t n = ::read(pipe_ends[0], reinterpret_cast<char*>(&figures) + got, sizeof figures - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (got != sizeof figures) {
        std::fprintf(stderr, "a run failed\n");
        std::exit(1);
    }
    return figures;
}

struct Figures {
    double seconds = 0;
    double peak_mb = 0;   // growth of the child's resident high-water mark
    double result_mb = 0; // heap the work's result holds when done
    double replay_seconds = 0;
    std::size_t requests = 0;
    int handshakes = 0;
    std::size_t largest_answer = 0;
    long minor_faults = 0;
    char summary[200] = {};
};

// `work` in a child process: its time, the growth of its peak resident size and what its
// result holds; the server's log and CPU time taken here meanwhile.
inline Figures in_child(platform::testing::ReplayServer& server, const std::function<std::string()>& work) {
    server.clear_log();
    const double cpu_before = cpu_seconds();
    Figures figures = run_in_child<Figures>([&] {
        Figures child;
        const long start_kb = high_water_kilobytes();
        const long long heap_before = heap_bytes();
        const long faults_before = minor_faults();
        const auto started = std::chrono::steady_clock::now();
        const std::string summary = work();
        child.seconds = seconds_since(started);
        child.minor_faults = minor_faults() - faults_before;
        child.result_mb = static_cast<double>(heap_bytes() - heap_before) / 1e6;
        child.peak_mb = static_cast<double>(high_water_kilobytes() - start_kb) / 1024.0;
        std::snprintf(child.summary, sizeof child.summary, "%s", summary.c_str());
        return child;
    });
    figures.replay_seconds = cpu_seconds() - cpu_before;
    figures.requests = server.requests().size();
    figures.handshakes = server.handshakes();
    return figures;
}

inline double less_replay(const Figures& figures) { return figures.seconds - figures.replay_seconds; }

// A reply maker whose answers are kept by request, so that building them is not timed twice.
inline platform::testing::ReplayServer::Handler
remembered(std::function<platform::testing::ScriptedReply(const platform::testing::LoggedRequest&)> make) {
    using platform::testing::ScriptedReply;
    auto kept = std::make_shared<std::pair<std::mutex, std::map<std::string, ScriptedReply>>>();
    return [kept, make = std::move(make)](const platform::testing::LoggedRequest& request) {
        const std::string key = request.target + '\n' + request.body;
        {
            std::lock_guard lock(kept->first);
            if (const auto found = kept->second.find(key); found != kept->second.end()) return found->second;
        }
        ScriptedReply reply = make(request);
        // Packed once, as a service sends it: the server packing every answer again would be
        // most of the replay's time.
        reply.body = platform::testing::gzip_text(reply.body);
        reply.gzip = true;
        std::lock_guard lock(kept->first);
        return kept->second.emplace(key, std::move(reply)).first->second;
    };
}

struct CurlComparison {
    Figures ours;
    Figures theirs;
    std::size_t largest_answer = 0;
};

// `read` (which gives its summary) and Debian's curl sending the requests it sent plus nlohmann
// on the answers, each the best of three runs in a child of its own, after a warm-up of each in
// which the answers are built and kept and the requests to repeat are logged.
inline CurlComparison compare_with_curl(const std::string& label, platform::testing::ReplayServer& server,
                                        const platform::testing::TestCertificates& certificates,
                                        const std::function<std::string()>& read) {
    namespace fs = std::filesystem;
    (void)in_child(server, read);
    const auto sent = server.requests();
    const fs::path folder = certificates.folder() / ("curl-" + label);
    const auto curl = [&] {
        return std::to_string(parse_answers(curl_replay(folder, sent, server.origin(), certificates.ca_file())));
    };
    (void)in_child(server, curl);
    CurlComparison comparison;
    for (std::size_t i = 0; i < sent.size(); ++i)
        comparison.largest_answer =
            std::max<std::size_t>(comparison.largest_answer, fs::file_size(folder / fmt::format("answer{}.json", i)));
    for (int round = 0; round < 3; ++round) {
        const Figures mine = in_child(server, read);
        if (round == 0 || less_replay(mine) < less_replay(comparison.ours)) comparison.ours = mine;
        const Figures floor = in_child(server, curl);
        if (round == 0 || less_replay(floor) < less_replay(comparison.theirs)) comparison.theirs = floor;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return comparison;
}

} // namespace quav::bench
