#include "platform/close_signal.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quav::platform {

namespace {

// A signal handler may do almost nothing: it writes one byte to a pipe, which the waiting
// thread reads. The pipe end is the only thing it shares.
std::atomic<int> signal_pipe{-1};
struct sigaction previous_action{};

void on_signal(int) {
    const int saved = errno;
    const int fd = signal_pipe.load();
    if (fd >= 0) {
        const char byte = 1;
        (void)::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

CloseSignal::CloseSignal() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    read_end_ = ends[0];
    write_end_ = ends[1];
    signal_pipe = write_end_;
    struct sigaction action{};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, &previous_action);
}

CloseSignal::~CloseSignal() {
    if (write_end_ < 0) return;
    ::sigaction(SIGUSR1, &previous_action, nullptr);
    signal_pipe = -1;
    ::close(read_end_);
    ::close(write_end_);
}

bool CloseSignal::wait(std::chrono::milliseconds timeout) {
    if (read_end_ < 0) return false;
    pollfd watched{read_end_, POLLIN, 0};
    if (::poll(&watched, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char bytes[16];
    // Signals that came together count as one request, as a double click on a close button
    // would not close twice either.
    return ::read(read_end_, bytes, sizeof bytes) > 0;
}

} // namespace quav::platform
