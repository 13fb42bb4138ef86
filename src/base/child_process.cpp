#include "base/child_process.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quav::base {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

struct Pipe {
    int read_end = -1;
    int write_end = -1;
    ~Pipe() {
        if (read_end >= 0) ::close(read_end);
        if (write_end >= 0) ::close(write_end);
    }
};

std::expected<void, std::error_code> open_pipe(Pipe& pipe) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(last_error());
    pipe.read_end = ends[0];
    pipe.write_end = ends[1];
    return {};
}

std::vector<std::string> child_environment(const ChildProcessRequest& request) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        bool dropped = false;
        for (const auto& removed : request.remove_environment) dropped = dropped || name == removed;
        for (const auto& [set_name, value] : request.set_environment) dropped = dropped || name == set_name;
        if (!dropped) entries.emplace_back(text);
    }
    for (const auto& [name, value] : request.set_environment) entries.push_back(name + "=" + value);
    return entries;
}

} // namespace

std::expected<ChildProcessResult, std::error_code> run_child_process(const ChildProcessRequest& request) {
    Pipe output;
    Pipe errors;
    if (auto opened = open_pipe(output); !opened) return std::unexpected(opened.error());
    if (auto opened = open_pipe(errors); !opened) return std::unexpected(opened.error());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output.write_end, 1);
    posix_spawn_file_actions_adddup2(&actions, errors.write_end, 2);
    if (request.working_folder) posix_spawn_file_actions_addchdir_np(&actions, request.working_folder->c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so that the deadline ends the helpers the child started too.
    posix_spawnattr_setpgroup(&attributes, 0);
    short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t no_signals;
    sigemptyset(&no_signals);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setflags(&attributes, flags);

    std::vector<std::string> arguments;
    arguments.push_back(request.program);
    arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    auto environment = child_environment(request);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int started =
        request.program.find('/') == std::string::npos
            ? posix_spawnp(&pid, request.program.c_str(), &actions, &attributes, argv.data(), envp.data())
            : posix_spawn(&pid, request.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (started != 0) return std::unexpected(std::error_code(started, std::generic_category()));
    ::close(output.write_end);
    output.write_end = -1;
    ::close(errors.write_end);
    errors.write_end = -1;

    ChildProcessResult result;
    const auto deadline = std::chrono::steady_clock::now() + request.deadline;
    pollfd watched[2] = {{output.read_end, POLLIN, 0}, {errors.read_end, POLLIN, 0}};
    int open_count = 2;
    char buffer[4096];
    while (open_count > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            ::kill(-pid, SIGKILL);
            break;
        }
        const int ready = ::poll(watched, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0) continue;
            const ssize_t count = ::read(watched[i].fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                watched[i].fd = -1;
                --open_count;
                continue;
            }
            const std::string_view piece(buffer, static_cast<std::size_t>(count));
            if (i == 0) {
                result.output.append(piece);
            } else {
                result.error_output.append(piece);
                if (request.on_error_output) request.on_error_output(piece);
            }
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace quav::base
