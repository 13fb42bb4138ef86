#include "platform/guarded_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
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
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace quav::platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;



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

// A request's line and headers may hold no more than this; a connection sending more without
// ending its head is closed.
constexpr std::size_t kMostHeadBytes = 64 * 1024;

// Gathers the first request head of every new connection on one thread, so that a connection
// that sends nothing, or half a head, holds no worker: 130 silent sockets took every worker for
// a minute and the page's calls waited behind them. A connection whose head is not whole by its
// deadline is closed (with a 400 when it had begun one); a whole head goes to `ready` with
// whatever followed it.
class HeadWatch {
public:
    using Ready = std::function<void(socket_t, std::string)>;

    HeadWatch(milliseconds within, Ready ready)
        : within_(within), ready_(std::move(ready)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          thread_([this] { watch(); }) {}
    HeadWatch(const HeadWatch&) = delete;
    HeadWatch& operator=(const HeadWatch&) = delete;
    ~HeadWatch() {
        stop();
        if (wake_ >= 0) ::close(wake_);
    }

    void add(socket_t sock) {
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) {
                arrived_.push_back({.sock = sock, .deadline = Clock::now() + within_, .bytes = {}});
                sock = INVALID_SOCKET;
            }
        }
        if (sock != INVALID_SOCKET) close_unanswered(sock);
        wake();
    }

    // Closes every connection still without a whole head.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake();
        if (thread_.joinable()) thread_.join();
    }

private:
    struct Waiting {
        socket_t sock;
        Clock::time_point deadline;
        std::string bytes;
    };

    static void close_unanswered(socket_t sock) {
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }

    // A head begun and not finished in time is a bad request; the short answer goes out only if
    // the socket takes it at once, as nothing here may wait on a client.
    static void close_cut_short(socket_t sock) {
        constexpr std::string_view kAnswer = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
        (void)::send(sock, kAnswer.data(), kAnswer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        close_unanswered(sock);
    }

    void wake() const {
        if (wake_ >= 0) ::eventfd_write(wake_, 1);
    }

    // Reads what the connection has sent; false when it is to be let go (closed, failed, too
    // much), and `whole` once its head has ended.
    static bool take_bytes(Waiting& waiting, bool& whole) {
        std::array<char, 4096> chunk{};
        const ssize_t got = ::recv(waiting.sock, chunk.data(), chunk.size(), MSG_DONTWAIT);
        if (got < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
        if (got == 0) return false;
        const std::size_t searched_to = waiting.bytes.size() < 3 ? 0 : waiting.bytes.size() - 3;
        waiting.bytes.append(chunk.data(), static_cast<std::size_t>(got));
        whole = waiting.bytes.find("\r\n\r\n", searched_to) != std::string::npos;
        return whole || waiting.bytes.size() <= kMostHeadBytes;
    }

    void watch() {
        std::vector<Waiting> waiting;
        std::vector<pollfd> polled;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) break;
                for (Waiting& one : arrived_) waiting.push_back(std::move(one));
                arrived_.clear();
            }
            polled.assign(1, pollfd{.fd = wake_, .events = POLLIN, .revents = 0});
            auto soonest = Clock::time_point::max();
            for (const Waiting& one : waiting) {
                polled.push_back(pollfd{.fd = one.sock, .events = POLLIN, .revents = 0});
                soonest = std::min(soonest, one.deadline);
            }
            // Without a wake-up descriptor a new connection is noticed at the next turn.
            milliseconds::rep timeout = wake_ >= 0 ? -1 : 50;
            if (soonest != Clock::time_point::max()) {
                const auto left = std::max<milliseconds::rep>(
                    std::chrono::duration_cast<milliseconds>(soonest - Clock::now()).count() + 1, 0);
                timeout = timeout < 0 ? std::min<milliseconds::rep>(left, 60'000) : std::min(left, timeout);
            }
            if (::poll(polled.data(), polled.size(), static_cast<int>(timeout)) < 0 && errno != EINTR) break;
            if (polled[0].revents != 0) {
                eventfd_t ignored = 0;
                ::eventfd_read(wake_, &ignored);
            }
            const auto now = Clock::now();
            std::vector<Waiting> still;
            still.reserve(waiting.size());
            for (std::size_t i = 0; i < waiting.size(); ++i) {
                Waiting& one = waiting[i];
                bool whole = false;
                if (polled[i + 1].revents != 0 && !take_bytes(one, whole)) {
                    close_unanswered(one.sock);
                } else if (whole) {
                    ready_(one.sock, std::move(one.bytes));
                } else if (one.deadline <= now) {
                    if (one.bytes.empty()) close_unanswered(one.sock);
                    else close_cut_short(one.sock);
                } else {
                    still.push_back(std::move(one));
                }
            }
            waiting = std::move(still);
        }
        for (const Waiting& one : waiting) close_unanswered(one.sock);
        std::lock_guard lock(mutex_);
        for (const Waiting& one : arrived_) close_unanswered(one.sock);
        arrived_.clear();
    }

    const milliseconds within_;
    const Ready ready_;
    const int wake_;
    std::mutex mutex_;
    std::vector<Waiting> arrived_;
    bool stopping_ = false;
    std::thread thread_;
};

// A thread for each connection with a whole head while there are fewer than `most`; the threads
// stay for the next connections until the server ends. New connections wait in the watch.
class ConnectionThreads final : public httplib::TaskQueue {
public:
    using Serve = std::function<void(socket_t, std::string)>;

    ConnectionThreads(std::size_t most, milliseconds head_timeout, Serve serve)
        : most_(most), watch_(head_timeout, [this, serve = std::move(serve)](socket_t sock, std::string head) {
              enqueue([serve, sock, head = std::move(head)]() mutable { serve(sock, std::move(head)); });
          }) {}

    void await_head(socket_t sock) { watch_.add(sock); }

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
        // The watch hands whole heads to the threads, so it stops first.
        watch_.stop();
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
    HeadWatch watch_;
};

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
    // `head`: what the connection sent before it got its thread, its first request's head and
    // whatever followed.
    ConnectionStream(socket_t sock, milliseconds read_timeout, milliseconds write_timeout, std::string head)
        : sock_(sock), read_timeout_(read_timeout), write_timeout_(write_timeout), buffer_(std::move(head)),
          buffered_to_(buffer_.size()) {
        if (buffer_.size() < kReceiveBytes) buffer_.resize(kReceiveBytes);
    }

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
        if (size < kReceiveBytes) {
            const ssize_t got = receive(buffer_.data(), kReceiveBytes);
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
    static constexpr std::size_t kReceiveBytes = 4096;
    std::string buffer_;
    std::size_t buffered_from_ = 0;
    std::size_t buffered_to_ = 0;
};

} // namespace

GuardedHttpServer::GuardedHttpServer(milliseconds head_timeout, std::size_t most_threads)
    : head_timeout_(head_timeout) {
    new_task_queue = [this, most_threads] {
        auto* threads = new ConnectionThreads(most_threads, head_timeout_,
                                              [this](socket_t sock, std::string head) { serve(sock, std::move(head)); });
        await_head_ = [threads](socket_t sock) { threads->await_head(sock); };
        return threads;
    };
}

void GuardedHttpServer::widen_backlog() {
    const socket_t listening = svr_sock_;
    if (listening != INVALID_SOCKET) ::listen(listening, SOMAXCONN);
}

void GuardedHttpServer::set_connection_keeper(std::function<bool(const httplib::Request&)> keeps) {
    keeps_ = std::move(keeps);
}

// The library hands each accepted connection here on one of its threads; it goes straight to
// the watch, so the thread is free again at once.
bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    await_head_(sock);
    return true;
}

// The library's own loop over the requests of one connection, with the head's deadline added:
// the library calls back once a request's line and headers are read, before its body.
void GuardedHttpServer::serve(socket_t sock, std::string head) {
    ConnectionStream stream(sock, to_milliseconds(read_timeout_sec_, read_timeout_usec_),
                            to_milliseconds(write_timeout_sec_, write_timeout_usec_), std::move(head));
    for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
        if (left != keep_alive_max_count_ &&
            !stream.next_request(milliseconds(keep_alive_timeout_sec_ * 1000), svr_sock_))
            break;
        stream.expect_head(head_timeout_);
        bool closed = false;
        bool head_whole = false;
        bool kept = true;
        const bool served = process_request(stream, left == 1, closed, [&](httplib::Request& request) {
            stream.head_read();
            head_whole = true;
            kept = !keeps_ || keeps_(request);
        });
        // A head that did not arrive in time has had its answer; waiting on for another request
        // from that connection, or from one the listener would not keep, would only hold a thread.
        if (!served || closed || !head_whole || !kept) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}

} // namespace quav::platform
