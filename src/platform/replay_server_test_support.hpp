// A replaying HTTP and HTTPS server for the client's tests and benchmark, inside the test
// program, on 127.0.0.1 only: scripted replies per path, a log of what arrived, a count of TLS
// handshakes, and replies that stall, redirect, come gzip-packed or are larger than asked.
// Certificates come from Debian's openssl at test time: a CA, and a server certificate for
// 127.0.0.1 signed by it.
#pragma once

#include <httplib.h>
#include <openssl/ssl.h>
#include <zlib.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quav::platform::testing {

// A CA and a certificate for 127.0.0.1 it signed, in a folder of their own that goes with them.
class TestCertificates {
public:
    TestCertificates() {
        static std::atomic<int> made{0};
        folder_ = std::filesystem::temp_directory_path() / fmt::format("quav-replay-{}-{}", ::getpid(), made++);
        std::filesystem::create_directories(folder_);
        const std::string f = folder_.string();
        const std::string commands = fmt::format(
            "cd '{0}' && "
            "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 1 -subj '/CN=Replay Test CA' "
            "&& openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1 && "
            "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n' > server.ext && "
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 1 "
            "-extfile server.ext",
            f);
        valid_ = std::system(("(" + commands + ") >/dev/null 2>&1").c_str()) == 0;
    }
    ~TestCertificates() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    [[nodiscard]] bool valid() const { return valid_; }
    [[nodiscard]] std::string ca_file() const { return (folder_ / "ca.pem").string(); }
    [[nodiscard]] std::string certificate_file() const { return (folder_ / "server.pem").string(); }
    [[nodiscard]] std::string key_file() const { return (folder_ / "server.key").string(); }
    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    bool valid_ = false;
};

struct ScriptedReply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string content_type = "application/json";
    // Holds the answer back this long (or until the server stops) before it is sent.
    std::chrono::milliseconds stall{0};
    // The body is gzip data already (gzip_text, gzip_zeros): sent with Content-Encoding: gzip.
    bool gzip = false;
};

struct LoggedRequest {
    std::string method;
    std::string target;                         // path and query
    std::map<std::string, std::string> headers; // names in lower case
    int remote_port = 0;
    std::string body;
};

// The gzip form of `text` (a gzip member, as Content-Encoding: gzip carries).
inline std::string gzip_text(const std::string& text) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// `megabytes` MiB of zeros, gzip-packed, built piece by piece so the whole never sits in memory.
inline std::string gzip_zeros(std::size_t megabytes) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string zeros(std::size_t{1} << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    for (std::size_t part = 0; part <= megabytes; ++part) {
        const bool last = part == megabytes;
        stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
        stream.avail_in = last ? 0 : static_cast<uInt>(zeros.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

class ReplayServer {
public:
    enum class Scheme { http, https };

    // `certificates` must outlive the server; none for plain http.
    // `host` is a loopback address: 127.0.0.1 unless a test needs a second host.
    // `workers`: how many connections are answered side by side (cpp-httplib's own count when
    // none). A worker stays with its connection while the client keeps it open, so a client that
    // holds more connections than that waits for workers no real service would lack.
    explicit ReplayServer(Scheme scheme, const TestCertificates* certificates = nullptr, std::string host = "127.0.0.1",
                          std::optional<std::size_t> workers = std::nullopt)
        : scheme_(scheme), host_(std::move(host)) {
        if (scheme == Scheme::https) {
            server_ = std::make_unique<httplib::SSLServer>([this, certificates](SSL_CTX& context) {
                if (SSL_CTX_use_certificate_chain_file(&context, certificates->certificate_file().c_str()) != 1)
                    return false;
                if (SSL_CTX_use_PrivateKey_file(&context, certificates->key_file().c_str(), SSL_FILETYPE_PEM) != 1)
                    return false;
                SSL_CTX_set_app_data(&context, this);
                SSL_CTX_set_info_callback(&context, [](const SSL* ssl, int where, int) {
                    if ((where & SSL_CB_HANDSHAKE_DONE) == 0) return;
                    auto* self = static_cast<ReplayServer*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
                    ++self->handshakes_;
                });
                return true;
            });
        } else {
            server_ = std::make_unique<httplib::Server>();
        }
        if (workers) server_->new_task_queue = [count = *workers] { return new httplib::ThreadPool(count); };
        // A client that reads many pages keeps one connection; the default closes after five.
        server_->set_keep_alive_max_count(100000);
        // Headers and body go out in separate writes; without this each answer waits for the
        // client's delayed acknowledgement (40 ms).
        server_->set_socket_options([](socket_t socket) {
            int yes = 1;
            ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        });
        const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
            answer(request, response);
        };
        server_->Get(".*", handle);
        server_->Post(".*", handle);
        port_ = server_->bind_to_any_port(host_);
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~ReplayServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        woken_.notify_all();
        server_->stop();
        thread_.join();
    }
    ReplayServer(const ReplayServer&) = delete;
    ReplayServer& operator=(const ReplayServer&) = delete;

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::string origin() const {
        return fmt::format("{}://{}:{}", scheme_ == Scheme::https ? "https" : "http", host_, port_);
    }
    [[nodiscard]] std::string url(std::string_view path) const { return origin() + std::string(path); }

    // The reply to requests for `path`: a path with a query answers that query only, a bare path
    // any query; unknown paths answer 404. It replaces a sequence an earlier test left there.
    void script(std::string path, ScriptedReply reply) {
        std::lock_guard lock(mutex_);
        sequences_.erase(path);
        replies_[std::move(path)] = std::make_shared<ScriptedReply>(std::move(reply));
    }

    // Replies to `path` in turn, one per request; the last one answers every request after it.
    void script_sequence(std::string path, std::vector<ScriptedReply> replies) {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<ScriptedReply>> shared;
        for (auto& reply : replies) shared.push_back(std::make_shared<ScriptedReply>(std::move(reply)));
        sequences_[std::move(path)] = std::move(shared);
    }

    // Requests whose path starts with `prefix` and that no script answers are answered by
    // `handler` (the longest prefix wins), for a fake service whose replies depend on what it
    // was asked. The handler runs on a server thread, outside the server's lock.
    using Handler = std::function<ScriptedReply(const LoggedRequest&)>;
    void handle(std::string prefix, Handler handler) {
        std::lock_guard lock(mutex_);
        handlers_[std::move(prefix)] = std::make_shared<Handler>(std::move(handler));
    }

    [[nodiscard]] std::vector<LoggedRequest> requests() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    void clear_log() {
        std::lock_guard lock(mutex_);
        log_.clear();
        handshakes_ = 0;
    }
    [[nodiscard]] int handshakes() const { return handshakes_; }

private:
    void answer(const httplib::Request& request, httplib::Response& response) {
        std::shared_ptr<ScriptedReply> reply;
        std::shared_ptr<Handler> handler;
        LoggedRequest asked;
        {
            std::lock_guard lock(mutex_);
            LoggedRequest logged{
                .method = request.method, .target = request.target, .remote_port = request.remote_port,
                .body = request.body};
            for (const auto& [name, value] : request.headers) {
                std::string lower = name;
                for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                logged.headers[lower] = value;
            }
            asked = logged;
            log_.push_back(std::move(logged));
            if (auto queued = sequences_.find(request.path); queued != sequences_.end() && !queued->second.empty()) {
                reply = queued->second.front();
                if (queued->second.size() > 1) queued->second.erase(queued->second.begin());
            }
            auto found = replies_.find(request.target);
            if (found == replies_.end()) found = replies_.find(request.path);
            if (!reply && found != replies_.end()) reply = found->second;
            if (!reply) {
                std::size_t longest = 0;
                for (const auto& [prefix, candidate] : handlers_) {
                    if (request.path.starts_with(prefix) && prefix.size() >= longest) {
                        longest = prefix.size();
                        handler = candidate;
                    }
                }
            }
        }
        if (handler) reply = std::make_shared<ScriptedReply>((*handler)(asked));
        if (!reply) {
            response.status = 404;
            response.set_content(R"({"message":"Not Found"})", "application/json");
            return;
        }
        if (reply->stall.count() > 0) {
            std::unique_lock lock(mutex_);
            woken_.wait_for(lock, reply->stall, [this] { return stopping_; });
        }
        response.status = reply->status;
        for (const auto& [name, value] : reply->headers) response.set_header(name, value);
        if (reply->gzip) {
            response.set_header("Content-Encoding", "gzip");
            // A type the server would not pack again.
            response.set_content(reply->body, "application/octet-stream");
            return;
        }
        if (reply->body.empty()) {
            response.set_content(std::string(), reply->content_type);
            return;
        }
        // Handed over with its length known, so the server sends it as scripted: given a plain
        // body, it packs the answer at Brotli's slowest setting whenever the client takes Brotli,
        // which cost a listing of fifty-one pages twenty seconds of compression alone.
        const std::size_t size = reply->body.size();
        response.set_content_provider(
            size, reply->content_type,
            [reply](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(reply->body.data() + offset, length);
            });
    }

    Scheme scheme_;
    std::string host_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable woken_;
    bool stopping_ = false;
    std::map<std::string, std::shared_ptr<ScriptedReply>, std::less<>> replies_;
    std::map<std::string, std::vector<std::shared_ptr<ScriptedReply>>, std::less<>> sequences_;
    std::map<std::string, std::shared_ptr<Handler>, std::less<>> handlers_;
    std::vector<LoggedRequest> log_;
    std::atomic<int> handshakes_{0};
};

} // namespace quav::platform::testing
