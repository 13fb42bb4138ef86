#include "platform/guarded_http_server.hpp"

#include "platform/request_framing.hpp"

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
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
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
// The first bytes of every body, up to this many, are gathered by the watch with its head, so a
// body sent a byte at a time holds no worker, whatever length it declares: the page's calls are
// far smaller. The rest of a larger body (an import) is read on the connection's thread, against
// the same allowance.
constexpr std::size_t kMostWatchedBodyBytes = 256 * 1024;

// How long a body may take from the end of its head once `received` of its bytes have arrived: a
// few seconds for what a page sends, a second more for each mebibyte received, up to five
// minutes; past it the connection is closed. The allowance grows with what has arrived, never with
// what a length declares, and chunk lines and trailers count as received: one that declared
// 200 MB and sent a byte a second held a worker for the minutes its length allowed, and 130 of
// them left the page unanswered.
milliseconds body_allowance(std::size_t received) {
    constexpr auto kEvenTheSmallest = milliseconds(3000);
    constexpr auto kMost = milliseconds(300'000);
    return std::min(kMost, kEvenTheSmallest + milliseconds(received / 1024));
}

// Watches every connection while it holds no worker: a new one until its first request head is
// whole, a kept one while it is idle between two requests, and either while the small body of
// its request arrives. All on one thread, so that a connection that sends nothing, half a head
// or a body a byte at a time holds no worker: 130 silent sockets once took every worker for a
// minute, and 128 idle kept connections did the same for the keep-alive time. A head not whole
// by its deadline closes the connection (with a 400 when it had begun one), and so does a body
// not whole by its allowance; a request ready to be answered goes to `ready` with whatever
// followed it.
class HeadWatch {
public:
    // The connection, what it sent, how many requests it may still send, and when the head was
    // whole (where a body's allowance runs from).
    using Ready = std::function<void(socket_t, std::string, std::size_t, Clock::time_point)>;
    // Whether a request of this head may have its body read at all; one that may not goes to a
    // thread at once, which refuses it without reading further.
    using Admits = std::function<bool(const httplib::Request&)>;

    HeadWatch(milliseconds within, Ready ready)
        : within_(within), ready_(std::move(ready)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          thread_([this] { watch(); }) {}
    HeadWatch(const HeadWatch&) = delete;
    HeadWatch& operator=(const HeadWatch&) = delete;
    ~HeadWatch() {
        stop();
        if (wake_ >= 0) ::close(wake_);
    }

    void set_admits(Admits admits) {
        std::lock_guard lock(mutex_);
        admits_ = std::move(admits);
    }

    // A new connection, which may serve up to `requests` requests.
    void add(socket_t sock, std::size_t requests) {
        take({.sock = sock, .deadline = Clock::now() + within_, .bytes = {}, .requests = requests});
    }

    // A kept connection between two requests: `unread` is what it sent past the last one, and it
    // is closed when no next request begins within `idle`.
    void keep(socket_t sock, std::string unread, milliseconds idle, std::size_t requests) {
        const bool begun = !unread.empty();
        take({.sock = sock,
              .deadline = Clock::now() + (begun ? within_ : idle),
              .bytes = std::move(unread),
              .requests = requests,
              .idle = !begun});
    }

    // Closes every connection it holds.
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
        std::size_t requests = 1;
        bool idle = false;                  // kept, and nothing of its next request yet
        std::size_t whole_at = 0;           // once the head is whole: the bytes the request needs
        bool checked = false;               // whether the head has been looked at
        Clock::time_point head_whole{};     // when it was
        bool chunks = false;                // its body comes in chunks, gathered here
        std::size_t body_from = 0;          // where the body starts in `bytes`
        ChunkedBody read;                   // of a body in chunks, as far as `bytes` goes
        std::size_t read_to = 0;            // in `bytes`
    };

    void take(Waiting waiting) {
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) {
                arrived_.push_back(std::move(waiting));
                waiting.sock = INVALID_SOCKET;
            }
        }
        if (waiting.sock != INVALID_SOCKET) close_unanswered(waiting.sock);
        wake();
    }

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

    // Reads what the connection has sent; false when it is to be let go (closed, failed).
    static bool take_bytes(Waiting& waiting) {
        std::array<char, 16384> chunk{};
        const ssize_t got = ::recv(waiting.sock, chunk.data(), chunk.size(), MSG_DONTWAIT);
        if (got < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
        if (got == 0) return false;
        waiting.bytes.append(chunk.data(), static_cast<std::size_t>(got));
        return true;
    }

    enum class Next : std::uint8_t { wait, ready, close, close_cut_short };

    // Where a connection stands with the bytes it has sent so far.
    Next next(Waiting& one, Clock::time_point now, const Admits& admits) const {
        if (one.idle && !one.bytes.empty()) {
            one.idle = false;
            one.deadline = now + within_;
        }
        if (!one.checked) {
            const auto end = one.bytes.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (one.bytes.size() > kMostHeadBytes) return Next::close;
                if (one.deadline > now) return Next::wait;
                return one.bytes.empty() ? Next::close : Next::close_cut_short;
            }
            one.checked = true;
            one.head_whole = now;
            std::size_t head_end = end + 4;
            const std::string_view head = std::string_view(one.bytes).substr(0, head_end);
            const httplib::Request request = request_of_head(head);
            const Framing framing = framing_of(request);
            if (framing.kind == Framing::Kind::refused || !fields_are_plain(head)) return Next::close_cut_short;
            // Requests without a body, and those that may not send one, go to a thread now.
            const bool chunks = framing.kind == Framing::Kind::chunks;
            if ((!chunks && framing.length == 0) || (admits && !admits(request))) return Next::ready;
            // A client asking to be told to go on is told here, and its body gathered as any other:
            // on a thread, 200 such bodies a byte a second held 128 threads and the calls behind them.
            if (request.version == "HTTP/1.1" && take_continue_expectation(one.bytes, head_end)) {
                constexpr std::string_view kGoOn = "HTTP/1.1 100 Continue\r\n\r\n";
                (void)::send(one.sock, kGoOn.data(), kGoOn.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            }
            one.chunks = chunks;
            one.body_from = one.read_to = head_end;
            one.whole_at = head_end + framing.length;
        }
        // A body whole goes to a thread; so does one too large to gather here, its allowance still
        // running from the end of its head. Chunks that cannot be followed to their end are refused.
        const std::size_t received = one.bytes.size() - one.body_from;
        bool whole = one.bytes.size() >= one.whole_at;
        if (one.chunks) {
            std::size_t used = 0;
            const Chunks read = one.read.feed(std::string_view(one.bytes).substr(one.read_to), used);
            one.read_to = one.bytes.size();
            if (read == Chunks::malformed) return Next::close_cut_short;
            whole = read == Chunks::whole;
        }
        if (whole || received > kMostWatchedBodyBytes) return Next::ready;
        one.deadline = one.head_whole + body_allowance(received);
        return one.deadline > now ? Next::wait : Next::close;
    }

    void watch() {
        std::vector<Waiting> waiting;
        std::vector<pollfd> polled;
        for (;;) {
            Admits admits;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) break;
                for (Waiting& one : arrived_) waiting.push_back(std::move(one));
                arrived_.clear();
                admits = admits_;
            }
            // What arrived with bytes already (a kept connection's next request) is looked at
            // before waiting on anything.
            auto now = Clock::now();
            std::vector<Waiting> still;
            still.reserve(waiting.size());
            const auto settle = [&](Waiting& one) {
                switch (next(one, now, admits)) {
                case Next::wait: still.push_back(std::move(one)); break;
                case Next::ready:
                    ready_(one.sock, std::move(one.bytes), one.requests, one.checked ? one.head_whole : now);
                    break;
                case Next::close: close_unanswered(one.sock); break;
                case Next::close_cut_short: close_cut_short(one.sock); break;
                }
            };
            for (Waiting& one : waiting) settle(one);
            waiting = std::exchange(still, {});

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
            now = Clock::now();
            still.reserve(waiting.size());
            for (std::size_t i = 0; i < waiting.size(); ++i) {
                Waiting& one = waiting[i];
                if (polled[i + 1].revents != 0 && !take_bytes(one)) close_unanswered(one.sock);
                else settle(one);
            }
            waiting = std::exchange(still, {});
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
    Admits admits_;
    bool stopping_ = false;
    std::thread thread_;
};

// A thread for each request ready to be answered while there are fewer than `most`; the threads
// stay for the next requests until the server ends. Connections wait in the watch meanwhile.
class ConnectionThreads final : public httplib::TaskQueue {
public:
    using Serve = std::function<void(socket_t, std::string, std::size_t, Clock::time_point)>;

    ConnectionThreads(std::size_t most, milliseconds head_timeout, Serve serve)
        : most_(most), watch_(head_timeout, [this, serve = std::move(serve)](socket_t sock, std::string head,
                                                                           std::size_t requests, Clock::time_point since) {
              enqueue([serve, sock, head = std::move(head), requests, since]() mutable {
                  serve(sock, std::move(head), requests, since);
              });
          }) {}

    HeadWatch& watch() { return watch_; }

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

// One connection's socket as the library reads and writes it for one request. Reads wait only
// until the head's deadline and then the body's, rather than a read timeout each, so a client
// that trickles its headers or its body cannot hold the thread longer than its allowance.
class ConnectionStream final : public httplib::Stream {
public:
    // `head`: what the connection sent before it got its thread, its first request's head and
    // whatever followed.
    ConnectionStream(socket_t sock, milliseconds read_timeout, milliseconds write_timeout, std::string head)
        : sock_(sock), read_timeout_(read_timeout), write_timeout_(write_timeout), buffer_(std::move(head)),
          buffered_to_(buffer_.size()), received_(buffered_to_) {
        if (buffer_.size() < kReceiveBytes) buffer_.resize(kReceiveBytes);
    }

    void expect_head(milliseconds within) { deadline_ = Clock::now() + within; }
    // Once the head is read: the body's allowance runs from `since`, when the watch saw the head
    // whole, and grows with what has arrived past the head, however the client spaces its bytes.
    // The body, as `framing` says it ends, is followed as the library reads it, so that a body in
    // chunks it would misread is cut short, and so that a body it did not read to its end (a reply
    // that did not wait for it, chunks it refused) is known.
    void expect_body(Clock::time_point since, const Framing& framing) {
        body_since_ = since;
        head_bytes_ = handed_;
        body_left_ = framing.length;
        if (framing.kind == Framing::Kind::chunks) chunks_.emplace();
    }
    // Whether the library read the body to its end; the rest of one it did not is no next request.
    [[nodiscard]] bool body_read() const {
        return chunks_ ? chunks_->state() == Chunks::whole : body_left_ == 0;
    }
    // Whether a read found its deadline past: what was left of the request is not read.
    [[nodiscard]] bool late() const { return late_; }

    // What the connection sent past the request just answered: the start of its next one.
    [[nodiscard]] std::string unread() const { return buffer_.substr(buffered_from_, buffered_to_ - buffered_from_); }

    bool is_readable() const override {
        if (buffered_from_ < buffered_to_) return true;
        if (body_since_) deadline_ = *body_since_ + body_allowance(received_ - head_bytes_);
        if (!deadline_) return wait_for(sock_, POLLIN, read_timeout_);
        const auto left = std::chrono::duration_cast<milliseconds>(*deadline_ - Clock::now());
        if (left.count() > 0 && wait_for(sock_, POLLIN, std::min(left, read_timeout_))) return true;
        late_ = true;
        return false;
    }

    bool is_writable() const override { return wait_for(sock_, POLLOUT, write_timeout_); }

    ssize_t read(char* ptr, size_t size) override {
        if (buffered_from_ < buffered_to_) {
            const std::size_t taken = std::min(size, buffered_to_ - buffered_from_);
            if (!follow({buffer_.data() + buffered_from_, taken})) return -1;
            std::memcpy(ptr, buffer_.data() + buffered_from_, taken);
            buffered_from_ += taken;
            handed_ += taken;
            return static_cast<ssize_t>(taken);
        }
        if (!is_readable()) return -1;
        // The library reads a request's head a byte at a time; one receive fills the buffer.
        if (size < kReceiveBytes) {
            const ssize_t got = receive(buffer_.data(), kReceiveBytes);
            if (got <= 0) return got;
            const std::size_t taken = std::min(size, static_cast<std::size_t>(got));
            buffered_from_ = 0;
            buffered_to_ = static_cast<std::size_t>(got);
            if (!follow({buffer_.data(), taken})) return -1;
            std::memcpy(ptr, buffer_.data(), taken);
            buffered_from_ = taken;
            handed_ += taken;
            return static_cast<ssize_t>(taken);
        }
        const ssize_t got = receive(ptr, size);
        if (got <= 0) return got;
        if (!follow({ptr, static_cast<std::size_t>(got)})) return -1;
        handed_ += static_cast<std::size_t>(got);
        return got;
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
    // Follows the body through `bytes`, about to be handed to the library; false when they hold
    // chunks it would misread, which are not handed on.
    bool follow(std::string_view bytes) {
        if (!body_since_) return true;
        if (chunks_) {
            std::size_t used = 0;
            if (chunks_->state() == Chunks::partial && chunks_->feed(bytes, used) == Chunks::malformed) {
                late_ = true;
                return false;
            }
            return true;
        }
        body_left_ -= std::min(body_left_, bytes.size());
        return true;
    }

    ssize_t receive(char* ptr, std::size_t size) {
        for (;;) {
            const ssize_t got = ::recv(sock_, ptr, size, 0);
            if (got > 0) received_ += static_cast<std::size_t>(got);
            if (got >= 0 || errno != EINTR) return got;
        }
    }

    socket_t sock_;
    milliseconds read_timeout_;
    milliseconds write_timeout_;
    mutable std::optional<Clock::time_point> deadline_; // of the head, then of the body
    mutable bool late_ = false;
    static constexpr std::size_t kReceiveBytes = 4096;
    std::string buffer_;
    std::size_t buffered_from_ = 0;
    std::size_t buffered_to_ = 0;
    std::optional<Clock::time_point> body_since_;
    std::size_t head_bytes_ = 0; // handed to the library when its head was read
    std::size_t handed_ = 0;     // bytes handed to the library
    std::size_t body_left_ = 0;  // of a body of declared length, not yet handed to the library
    std::optional<ChunkedBody> chunks_; // of a body in chunks, as far as it was handed
    std::size_t received_ = 0;   // bytes the connection sent, counted from its head's first
};

} // namespace

GuardedHttpServer::GuardedHttpServer(milliseconds head_timeout, std::size_t most_threads)
    : head_timeout_(head_timeout) {
    new_task_queue = [this, most_threads] {
        auto* threads = new ConnectionThreads(
            most_threads, head_timeout_,
            [this](socket_t sock, std::string head, std::size_t requests, Clock::time_point since) {
                serve(sock, std::move(head), requests, since);
            });
        // Who may not talk to us gets no body read: the thread refuses it on its head alone.
        if (keeps_) threads->watch().set_admits(keeps_);
        await_head_ = [threads, this](socket_t sock) { threads->watch().add(sock, keep_alive_max_count_); };
        keep_idle_ = [threads, this](socket_t sock, std::string unread, std::size_t requests) {
            threads->watch().keep(sock, std::move(unread), milliseconds(keep_alive_timeout_sec_ * 1000), requests);
        };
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

// One request of a connection, by the library's own reading and routing, with the head's and
// the body's deadlines added: the library calls back once a request's line and headers are read,
// before its body. A connection kept for another request goes back to the watch, which holds it
// while it is idle, so idle connections hold no thread.
void GuardedHttpServer::serve(socket_t sock, std::string head, std::size_t requests,
                              std::chrono::steady_clock::time_point since) {
    ConnectionStream stream(sock, to_milliseconds(read_timeout_sec_, read_timeout_usec_),
                            to_milliseconds(write_timeout_sec_, write_timeout_usec_), std::move(head));
    stream.expect_head(head_timeout_);
    bool closed = false;
    bool head_whole = false;
    bool kept = true;
    const bool served = process_request(stream, requests <= 1, closed, [&](httplib::Request& request) {
        head_whole = true;
        kept = !keeps_ || keeps_(request);
        // The watch refused every framing but these.
        stream.expect_body(since, framing_of(request));
    });
    // A head that did not arrive in time has had its answer, and a body not whole in time has
    // closed; waiting on for another request from that connection, or from one the listener would
    // not keep, would only hold a place. What is left of a body the library did not read to its end
    // would be read as the next request: the library answered chunks with trailer lines, which it
    // does not read, with a 400 and then the trailers' empty line with another.
    if (served && !closed && head_whole && kept && !stream.late() && stream.body_read() && requests > 1 &&
        svr_sock_ != INVALID_SOCKET) {
        keep_idle_(sock, stream.unread(), requests - 1);
        return;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}

} // namespace quav::platform
