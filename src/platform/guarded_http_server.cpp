#include "platform/guarded_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace quav::platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A thread for each waiting connection while there are fewer than `most`; the threads stay for
// the next connections until the server ends.
class ConnectionThreads final : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(std::size_t most) : most_(most) {}

    void enqueue(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (jobs_.size() > idle_ && threads_.size() < most_) {
            // Without a new thread the connection waits for one to come free.
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
            }
        }
        wake_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const std::size_t most_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

milliseconds to_milliseconds(time_t seconds, time_t microseconds) {
    return milliseconds(seconds * 1000 + microseconds / 1000);
}

// Waits until `events` can be done on the socket; false after `wait` without.
bool wait_for(socket_t sock, short events, milliseconds wait) {
    pollfd one{.fd = sock, .events = events, .revents = 0};
    const auto deadline = Clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        const int ready = ::poll(&one, 1, static_cast<int>(std::max<milliseconds::rep>(left.count(), 0)));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

void address_of(const sockaddr_storage& address, std::string& ip, int& port) {
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        if (::inet_ntop(AF_INET, &v4.sin_addr, text.data(), text.size()) != nullptr) ip = text.data();
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        if (::inet_ntop(AF_INET6, &v6.sin6_addr, text.data(), text.size()) != nullptr) ip = text.data();
        port = ntohs(v6.sin6_port);
    }
}

// One connection's socket as the library reads and writes it. While a request's head is expected,
// reads wait only until the head's deadline rather than a read timeout each, so a client that
// trickles its headers cannot hold the thread longer than sending them at once would.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(socket_t sock, milliseconds read_timeout, milliseconds write_timeout)
        : sock_(sock), read_timeout_(read_timeout), write_timeout_(write_timeout) {}

    void expect_head(milliseconds within) { head_deadline_ = Clock::now() + within; }
    void head_read() { head_deadline_.reset(); }

    // Whether another request starts within `wait`; false as soon as the server stops.
    bool next_request(milliseconds wait, const std::atomic<socket_t>& listening) {
        if (buffered_from_ < buffered_to_) return true;
        const auto deadline = Clock::now() + wait;
        while (listening != INVALID_SOCKET) {
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            if (wait_for(sock_, POLLIN, std::min(left, milliseconds(50)))) return true;
        }
        return false;
    }

    bool is_readable() const override {
        if (buffered_from_ < buffered_to_) return true;
        if (!head_deadline_) return wait_for(sock_, POLLIN, read_timeout_);
        const auto left = std::chrono::duration_cast<milliseconds>(*head_deadline_ - Clock::now());
        return left.count() > 0 && wait_for(sock_, POLLIN, left);
    }

    bool is_writable() const override { return wait_for(sock_, POLLOUT, write_timeout_); }

    ssize_t read(char* ptr, size_t size) override {
        if (buffered_from_ < buffered_to_) {
            const std::size_t taken = std::min(size, buffered_to_ - buffered_from_);
            std::memcpy(ptr, buffer_.data() + buffered_from_, taken);
            buffered_from_ += taken;
            return static_cast<ssize_t>(taken);
        }
        if (!is_readable()) return -1;
        // The library reads a request's head a byte at a time; one receive fills the buffer.
        if (size < buffer_.size()) {
            const ssize_t got = receive(buffer_.data(), buffer_.size());
            if (got <= 0) return got;
            const std::size_t taken = std::min(size, static_cast<std::size_t>(got));
            std::memcpy(ptr, buffer_.data(), taken);
            buffered_from_ = taken;
            buffered_to_ = static_cast<std::size_t>(got);
            return static_cast<ssize_t>(taken);
        }
        return receive(ptr, size);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        for (;;) {
            // A client that has gone away must not end the program with SIGPIPE.
            const ssize_t sent = ::send(sock_, ptr, size, MSG_NOSIGNAL);
            if (sent >= 0 || errno != EINTR) return sent;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) address_of(address, ip, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) address_of(address, ip, port);
    }

    socket_t socket() const override { return sock_; }

private:
    ssize_t receive(char* ptr, std::size_t size) const {
        for (;;) {
            const ssize_t got = ::recv(sock_, ptr, size, 0);
            if (got >= 0 || errno != EINTR) return got;
        }
    }

    socket_t sock_;
    milliseconds read_timeout_;
    milliseconds write_timeout_;
    std::optional<Clock::time_point> head_deadline_;
    std::array<char, 4096> buffer_{};
    std::size_t buffered_from_ = 0;
    std::size_t buffered_to_ = 0;
};

} // namespace

GuardedHttpServer::GuardedHttpServer(milliseconds head_timeout, std::size_t most_threads)
    : head_timeout_(head_timeout) {
    new_task_queue = [most_threads] { return new ConnectionThreads(most_threads); };
}

void GuardedHttpServer::widen_backlog() {
    const socket_t listening = svr_sock_;
    if (listening != INVALID_SOCKET) ::listen(listening, SOMAXCONN);
}

// The library's own loop over the requests of one connection, with the head's deadline added:
// the library calls back once a request's line and headers are read, before its body.
bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    ConnectionStream stream(sock, to_milliseconds(read_timeout_sec_, read_timeout_usec_),
                            to_milliseconds(write_timeout_sec_, write_timeout_usec_));
    bool served = false;
    for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
        if (!stream.next_request(milliseconds(keep_alive_timeout_sec_ * 1000), svr_sock_)) break;
        stream.expect_head(head_timeout_);
        bool closed = false;
        served = process_request(stream, left == 1, closed, [&stream](httplib::Request&) { stream.head_read(); });
        if (!served || closed) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

} // namespace quav::platform
