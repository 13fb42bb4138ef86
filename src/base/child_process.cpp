#include "base/child_process.hpp"
#include "base/try.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quav::base {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// The process groups of the children running now, one slot each, read by a signal handler: a
// fixed table of lock-free slots, as a handler may take no lock. A child that finds every slot
// taken runs untracked.
constexpr std::size_t kTrackedChildren = 256;
std::atomic<pid_t> running_groups[kTrackedChildren];
std::atomic<bool> ending_children = false;

std::size_t track_child(pid_t group) {
    for (std::size_t slot = 0; slot < kTrackedChildren; ++slot) {
        pid_t empty = 0;
        if (running_groups[slot].compare_exchange_strong(empty, group)) return slot;
    }
    return kTrackedChildren;
}

void untrack_child(std::size_t slot) {
    if (slot < kTrackedChildren) running_groups[slot].store(0);
}

// Async-signal-safe: atomic loads and kill.
std::size_t signal_running_groups(int signal) {
    std::size_t signalled = 0;
    for (auto& slot : running_groups) {
        const pid_t group = slot.load();
        if (group <= 0) continue;
        ::kill(-group, signal);
        ++signalled;
    }
    return signalled;
}

// The write end of the pipe to the thread that runs the last words, or -1 without them.
std::atomic<int> last_words_pipe{-1};

void end_children_then_die(int signal) {
    signal_running_groups(SIGTERM);
    const int fd = last_words_pipe.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        if (::write(fd, &byte, 1) == 1) return;
    }
    // The handler was reset to the default on entry and the signal is not blocked inside it.
    ::raise(signal);
}

std::mutex last_words_mutex;
std::shared_ptr<std::function<void()>> last_words_held;

// Runs the last words, waiting at most `grace`: a step that hangs (a lock held by a command
// that never ends) must not keep the program from ending as it was told to.
void say_last_words(std::chrono::milliseconds grace) {
    const std::lock_guard lock(last_words_mutex);
    if (!last_words_held || !*last_words_held) return;
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> said = done->get_future();
    std::thread([words = last_words_held, done] {
        // Last words that fail end the program all the same, as it was told to end.
        try {
            (*words)();
        } catch (...) {}
        done->set_value();
    }).detach();
    (void)said.wait_for(grace);
}

void wait_for_termination_signal(int read_end, std::chrono::milliseconds grace) {
    unsigned char signal = 0;
    ssize_t got = 0;
    while ((got = ::read(read_end, &signal, 1)) < 0 && errno == EINTR) {}
    if (got != 1) return;
    say_last_words(grace);
    ::raise(signal);
}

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

// Writes the whole input and closes the pipe, so the child sees its end. SIGPIPE is blocked on
// this thread only and a pending one swallowed: a child that ends without reading must fail the
// write (EPIPE), not end our process.
std::error_code write_input(int pipe_end, std::string input) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    std::error_code failure;
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t count = ::write(pipe_end, input.data() + written, input.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            failure = count < 0 ? last_error() : std::make_error_code(std::errc::io_error);
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    ::close(pipe_end);
    if (failure == std::errc::broken_pipe) {
        const timespec no_wait{0, 0};
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    return failure;
}

} // namespace

std::expected<ChildProcessResult, std::error_code> run_child_process(const ChildProcessRequest& request) {
    Pipe output;
    Pipe errors;
    TRY(open_pipe(output));
    TRY(open_pipe(errors));
    Pipe input;
    if (request.input) TRY(open_pipe(input));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (request.input)
        posix_spawn_file_actions_adddup2(&actions, input.read_end, 0);
    else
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

    if (request.ended_with_program && ending_children.load())
        return std::unexpected(std::make_error_code(std::errc::operation_canceled));
    pid_t pid = 0;
    const int started =
        request.program.find('/') == std::string::npos
            ? posix_spawnp(&pid, request.program.c_str(), &actions, &attributes, argv.data(), envp.data())
            : posix_spawn(&pid, request.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (started != 0) return std::unexpected(std::error_code(started, std::generic_category()));
    struct Tracked {
        std::size_t slot = kTrackedChildren;
        ~Tracked() { untrack_child(slot); }
    } tracked;
    if (request.ended_with_program) {
        tracked.slot = track_child(pid);
        // The program began to end its children while this one started.
        if (ending_children.load()) ::kill(-pid, SIGKILL);
    }
    ::close(output.write_end);
    output.write_end = -1;
    ::close(errors.write_end);
    errors.write_end = -1;

    ChildProcessResult result;
    std::thread writer;
    auto input_error = std::make_shared<std::error_code>();
    if (request.input) {
        ::close(input.read_end);
        input.read_end = -1;
        const int pipe_end = std::exchange(input.write_end, -1);
        writer = std::thread([pipe_end, text = *request.input, input_error]() mutable {
            *input_error = write_input(pipe_end, std::move(text));
        });
    }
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
    // A child may close its pipes and still not end; the deadline holds for the wait as well.
    while (!result.timed_out) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR)) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timed_out = true;
            ::kill(-pid, SIGKILL);
            break;
        }
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (result.timed_out) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.end_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (writer.joinable()) {
        // A helper that left the group may still hold the input open; the writer then ends on
        // its own, owning the pipe and the text.
        if (result.timed_out) {
            writer.detach();
        } else {
            writer.join();
            result.input_error = *input_error;
        }
    }
    return result;
}

void end_child_processes(std::chrono::milliseconds grace) {
    ending_children.store(true);
    if (signal_running_groups(SIGTERM) == 0) return;
    // Each child's own run reaps it and frees its slot once its pipes close, which they do when
    // the helpers holding them have gone too.
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < deadline) {
        const bool any = std::ranges::any_of(running_groups, [](const auto& slot) { return slot.load() > 0; });
        if (!any) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    signal_running_groups(SIGKILL);
}

void end_child_processes_on_termination_signals(std::function<void()> last_words, std::chrono::milliseconds grace) {
    if (last_words) {
        {
            const std::lock_guard lock(last_words_mutex);
            last_words_held = std::make_shared<std::function<void()>>(std::move(last_words));
        }
        int ends[2];
        if (last_words_pipe.load() < 0 && ::pipe2(ends, O_CLOEXEC) == 0) {
            std::thread(wait_for_termination_signal, ends[0], grace).detach();
            last_words_pipe = ends[1];
        }
    }
    struct sigaction action {};
    action.sa_handler = end_children_then_die;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the program was started to ignore (SIGINT of a job started in the background)
        // stays ignored.
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

void forget_last_words() {
    const std::lock_guard lock(last_words_mutex);
    last_words_held.reset();
}

} // namespace quav::base
