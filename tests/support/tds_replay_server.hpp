// A replaying SQL Server for the connector's tests and benchmark, on 127.0.0.1 only: the TDS
// 7.4 pre-login with TLS carried inside it (OpenSSL over memory buffers, a certificate of the
// test CA), answered with the encryption word a test chooses (ENCRYPT_OFF keeps TLS for the
// login alone and goes on in clear text, as such a server does), a LOGIN7 that is logged (user,
// program, database) and checked against one login, every message that arrives in clear text
// after the pre-login counted,
// and SQL batches answered by their text: result sets of NVARCHAR, NVARCHAR(MAX) and INT
// columns with NULLs, several result sets, an error, or a dropped connection. SET TEXTSIZE is
// applied to (MAX) values the way the server does (4,096 bytes until a client sets it), and a
// SQL Browser answers on UDP 127.0.0.1:1434 for one named instance. It stops with the object.
#pragma once

#include "base/unicode_text.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quav::checks {

// Stands in for a SQL Server over real sockets and answers batches from replies a test recorded
// beforehand. An accept loop gives each connection its own worker thread and Session, which takes
// the pre-login, runs the TLS handshake if there is a certificate, and then passes messages to
// login() and batch(). batch() looks the text up and builds the answer as one string of tokens,
// which send_packet cuts into packets. Recorded replies, seen statements, logins and client
// sockets are shared between the threads under one mutex, and the counters are atomic. A test
// checks running() before it uses port().
enum class TdsType : std::uint8_t { nvarchar, nvarchar_max, integer };

// The pre-login's encryption word, as the server answers it.
enum class TdsEncryption : std::uint8_t { off = 0, on = 1, not_supported = 2, required = 3 };

struct TdsColumn {
    std::string name;
    TdsType type = TdsType::nvarchar;
};

// Rows need not be as wide as the column list: a cell missing at the end of a row is sent as NULL,
// and cells past the last column are not sent.
struct TdsResultSet {
    std::vector<TdsColumn> columns;
    std::vector<std::vector<std::optional<std::string>>> rows; // integers as decimal text
};

// drop_connection wins over the other fields; otherwise the result sets go out first and the error
// after them. With everything left at its default the client gets a bare end token, as for a
// statement that returns no rows.
struct TdsReply {
    std::vector<TdsResultSet> results;
    std::optional<std::string> error; // sent after the result sets, severity 16
    int error_number = 208;
    bool drop_connection = false; // close the socket instead of answering
};

struct TdsLogin {
    std::string user;
    std::string application;
    std::string database;
    // True only when the user name matched too, so the right password under another user is logged
    // as false.
    bool password_matched = false;
};

// A result set of NVARCHAR columns from rows of texts (none for NULL).
inline TdsResultSet tds_texts(std::vector<std::string> names, std::vector<std::vector<std::optional<std::string>>> rows) {
    TdsResultSet set;
    for (auto& name : names) set.columns.push_back({std::move(name), TdsType::nvarchar});
    set.rows = std::move(rows);
    return set;
}

// What the threads read without the mutex (options_, port_, context_) is set in the constructor
// before the thread that reads it starts, and stays unchanged until the threads are joined. A new
// setting has to keep to that order or go under the mutex.
class TdsReplayServer {
public:
    struct Options {
        std::string certificate_file; // empty: the pre-login offers no encryption
        std::string key_file;
        // Sent to the client as it stands. Only `off` changes what the server does later, by
        // leaving TLS after the login.
        TdsEncryption encryption = TdsEncryption::on; // with a certificate
        std::string user = "scanner";
        std::string password = "S3cret!pw";
        std::string instance; // non-empty: SQL Browser on UDP 1434 answers for it
    };

    // Binds and listens first and starts the threads last. If bind or listen fails it returns
    // early with port_ still 0 and no thread started, which running() reports and the destructor
    // copes with. With an instance name the call can block for about a minute while start_browser
    // waits for its port.
    explicit TdsReplayServer(Options options) : options_(std::move(options)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, so several servers can run side by side;
        // getsockname then tells which port it was.
        address.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        if (!options_.certificate_file.empty()) {
            context_ = SSL_CTX_new(TLS_server_method());
            // TLS 1.2 and no tickets: every server flight then fits the pre-login packets, and
            // nothing is sent after the client has left them.
            SSL_CTX_set_max_proto_version(context_, TLS1_2_VERSION);
            SSL_CTX_set_options(context_, SSL_OP_NO_TICKET);
            SSL_CTX_use_certificate_chain_file(context_, options_.certificate_file.c_str());
            SSL_CTX_use_PrivateKey_file(context_, options_.key_file.c_str(), SSL_FILETYPE_PEM);
        }
        if (!options_.instance.empty()) start_browser();
        acceptor_ = std::thread([this] { accept_loop(); });
    }

    ~TdsReplayServer() {
        // Set before the sockets are shut down, so that a loop woken by the shutdown already finds
        // the flag and does not go round again.
        stopping_ = true;
        if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
        if (browser_ >= 0) ::shutdown(browser_, SHUT_RDWR);
        // The acceptor has to end before clients_ is walked: a connection accepted after that walk
        // would keep its socket open and leave its worker blocked in recv, and the join below
        // would not return.
        if (acceptor_.joinable()) acceptor_.join();
        {
            const std::lock_guard lock(mutex_);
            for (const int client : clients_) ::shutdown(client, SHUT_RDWR);
        }
        if (browser_thread_.joinable()) browser_thread_.join();
        // Joined without the mutex, because login() and batch() take it: holding it here would
        // leave a worker waiting for the lock and this thread waiting for the worker.
        for (auto& worker : workers_)
            if (worker.joinable()) worker.join();
        // Closed only once the workers are gone. A descriptor closed earlier could be given out
        // again by the kernel while a Session was still reading from it.
        for (const int client : clients_) ::close(client);
        if (listener_ >= 0) ::close(listener_);
        if (browser_ >= 0) ::close(browser_);
        if (context_) SSL_CTX_free(context_);
    }
    TdsReplayServer(const TdsReplayServer&) = delete;
    TdsReplayServer& operator=(const TdsReplayServer&) = delete;

    [[nodiscard]] bool running() const { return port_ != 0; }
    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] bool browser_running() const { return browser_ >= 0; }

    // Batches are matched by their whole text with white space at both ends trimmed.
    void reply(const std::string& statement, TdsReply answer) {
        const std::lock_guard lock(mutex_);
        // A second answer for the same statement replaces the first. Case and inner white space
        // count, so "SELECT 1" and "select 1" are two entries. The lock allows a test to add
        // answers while clients are connected.
        replies_[trimmed(statement)] = std::move(answer);
    }
    void otherwise(TdsReply answer) {
        const std::lock_guard lock(mutex_);
        otherwise_ = std::move(answer);
    }

    // A copy taken under the lock, in the order the batches came in over all connections, with SET
    // TEXTSIZE batches and unrecorded statements among them.
    [[nodiscard]] std::vector<std::string> statements() const {
        const std::lock_guard lock(mutex_);
        return statements_;
    }
    [[nodiscard]] std::vector<TdsLogin> logins() const {
        const std::lock_guard lock(mutex_);
        return logins_;
    }
    [[nodiscard]] int prelogins() const { return prelogins_; }
    // Messages (login, batches, attention) that arrived outside TLS after the pre-login.
    [[nodiscard]] int clear_messages() const { return clear_messages_; }
    [[nodiscard]] int browser_requests() const { return browser_requests_; }

private:
    static std::string trimmed(std::string text) {
        const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.pop_back();
        std::size_t start = 0;
        while (start < text.size() && blank(static_cast<unsigned char>(text[start]))) ++start;
        return text.substr(start);
    }

    // Gives UTF-16LE as raw bytes, so size() of the result is twice the number of UTF-16 units;
    // callers halve it for length fields. A byte that is not valid UTF-8 becomes U+FFFD.
    static std::string utf16(const std::string& utf8) {
        std::string out;
        const auto unit = [&](std::uint32_t u) {
            out.push_back(static_cast<char>(u & 0xFF));
            out.push_back(static_cast<char>(u >> 8));
        };
        for (std::size_t at = 0; at < utf8.size();) {
            const auto decoded = base::decode_char(utf8, at);
            at += decoded.length;
            std::uint32_t point = decoded.code == base::kInvalidByte ? 0xFFFD : decoded.code;
            // Points above U+FFFF take a surrogate pair. U+1F600 leaves 0xF600, whose upper bits
            // 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00, so the bytes are 3D D8 00
            // DE.
            if (point >= 0x10000) {
                point -= 0x10000;
                unit(0xD800 + (point >> 10));
                unit(0xDC00 + (point & 0x3FF));
            } else {
                unit(point);
            }
        }
        return out;
    }

    // The way back from utf16, for text the client sent. It steps two bytes at a time, and an odd
    // byte at the end is dropped.
    static std::string utf8(std::string_view utf16le) {
        std::string out;
        const auto unit = [&](std::size_t at) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(utf16le[at]) |
                                              (static_cast<unsigned char>(utf16le[at + 1]) << 8));
        };
        for (std::size_t at = 0; at + 1 < utf16le.size(); at += 2) {
            std::uint32_t point = unit(at);
            // The bound keeps unit(at + 2) inside the text. 0xD83D followed by 0xDE00 gives
            // 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra step below skips the second half
            // of the pair.
            if (point >= 0xD800 && point < 0xDC00 && at + 3 < utf16le.size()) {
                point = 0x10000 + ((point - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
                at += 2;
            }
            base::append_utf8(out, point);
        }
        return out;
    }

    // Low byte first, as the fields inside tokens are: 4096 becomes 00 10. The packet header and
    // the pre-login option table are high byte first, so they are written byte by byte instead of
    // through this.
    static void put16(std::string& out, std::uint16_t value) {
        out.push_back(static_cast<char>(value & 0xFF));
        out.push_back(static_cast<char>(value >> 8));
    }
    static void put32(std::string& out, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    static void put64(std::string& out, std::uint64_t value) {
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    // The length counts UTF-16 units, not bytes: "abc" goes out as 03 and then six bytes. It has
    // one byte to fit in, so the text must stay within 255 units or the count no longer matches
    // the data.
    static void b_varchar(std::string& out, const std::string& text) {
        const std::string units = utf16(text);
        out.push_back(static_cast<char>(units.size() / 2));
        out += units;
    }
    // As b_varchar but with a two-byte length, which error messages need because they can pass 255
    // units.
    static void us_varchar(std::string& out, const std::string& text) {
        const std::string units = utf16(text);
        put16(out, static_cast<std::uint16_t>(units.size() / 2));
        out += units;
    }
    // Gives 0 past the end of the data, so a login cut short reads as one with empty fields.
    static std::uint16_t read16le(std::string_view data, std::size_t at) {
        return at + 1 < data.size()
                   ? static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) | (static_cast<unsigned char>(data[at + 1]) << 8))
                   : 0;
    }

    // One client's session: plain packets until the TLS handshake is over, then every byte
    // through TLS.
    class Session {
    public:
        Session(TdsReplayServer& server, int socket) : server_(server), socket_(socket) {}
        ~Session() {
            if (ssl_) SSL_free(ssl_);
        }
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

        // Returning from here is what ends a connection: the worker then shuts the socket down.
        // That happens when the client leaves, the login is refused, a reply asks for a dropped
        // connection, or a read or handshake fails.
        void run() {
            std::string payload;
            int type = 0;
            // Anything but a pre-login as the first message ends the session before it is counted.
            if (!read_message(type, payload) || type != 0x12) return;
            ++server_.prelogins_;
            const bool offered = server_.context_ != nullptr;
            // Without a certificate there is no TLS context, so the answer is not_supported
            // whatever the options say.
            const TdsEncryption answer = offered ? server_.options_.encryption : TdsEncryption::not_supported;
            send_packet(0x04, prelogin_reply(answer));
            if (!offered) {
                // A client that needs encryption gives up here; one that does not would go on.
                while (read_message(type, payload)) ++server_.clear_messages_;
                return;
            }
            if (!handshake()) return;
            while (read_message(type, payload)) {
                // Counted by how the message arrived, so this must come before tls_ is changed
                // below. With `off`, a login and two batches count 2, since the login still came
                // through TLS; with `on` the same exchange counts 0.
                if (!tls_) ++server_.clear_messages_;
                if (type == 0x10) {
                    // ENCRYPT_OFF: TLS carried the login alone; the answer and all after it go in clear.
                    if (answer == TdsEncryption::off) tls_ = false;
                    if (!login(payload)) return;
                } else if (type == 0x01) {
                    if (!batch(payload)) return;
                } else if (type == 0x06) {
                    // The client asked to cancel. Messages are handled one at a time, so any
                    // earlier batch has been answered in full by now, and what is left is to send
                    // the DONE whose 0x0020 bit acknowledges the attention.
                    std::string done;
                    done_token(done, 0x0020, 0, 0);
                    send_packet(0x04, done);
                }
            }
        }

    private:
        static std::string prelogin_reply(TdsEncryption encryption) {
            // VERSION, ENCRYPTION, INSTOPT, MARS, then the values.
            std::string out;
            // Four options of five bytes and the end mark make 21 bytes, so the values start at
            // offset 21: the version takes 21 to 26, encryption is at 27, the instance at 28 and
            // MARS at 29. Adding an option moves every one of these offsets.
            const std::uint16_t start = 4 * 5 + 1;
            const auto option = [&](std::uint8_t token, std::uint16_t offset, std::uint16_t length) {
                out.push_back(static_cast<char>(token));
                out.push_back(static_cast<char>(offset >> 8));
                out.push_back(static_cast<char>(offset & 0xFF));
                out.push_back(static_cast<char>(length >> 8));
                out.push_back(static_cast<char>(length & 0xFF));
            };
            option(0, start, 6);
            option(1, start + 6, 1);
            option(2, start + 7, 1);
            option(4, start + 8, 1);
            out.push_back(static_cast<char>(0xFF));
            out += std::string("\x10\x00\x07\xd0\x00\x00", 6);
            out.push_back(static_cast<char>(encryption));
            out.push_back('\0');
            out.push_back('\0');
            return out;
        }

        // Fills the whole size or fails, since recv may give less than asked. A closed connection
        // counts as failure, which is how a blocked session ends when the destructor shuts its
        // socket down.
        bool read_raw(char* data, std::size_t size) {
            std::size_t got = 0;
            while (got < size) {
                const auto n = ::recv(socket_, data + got, size - got, 0);
                if (n <= 0) return false;
                got += static_cast<std::size_t>(n);
            }
            return true;
        }
        bool write_raw(const std::string& data) {
            std::size_t sent = 0;
            while (sent < data.size()) {
                // MSG_NOSIGNAL makes a send to a client that has gone fail here; otherwise SIGPIPE
                // would by default end the whole test program.
                const auto n = ::send(socket_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) return false;
                sent += static_cast<std::size_t>(n);
            }
            return true;
        }

        // Bytes of the TDS stream: from the socket before TLS, from TLS after it.
        bool read_stream(char* data, std::size_t size) {
            if (!tls_) return read_raw(data, size);
            std::size_t got = 0;
            while (got < size) {
                // OpenSSL is asked before the socket, because one recv can bring several TLS
                // records and the rest of them wait in in_. Going to the socket first could block
                // for bytes that are already here. WANT_READ means in_ has run dry and needs
                // another recv.
                const int n = SSL_read(ssl_, data + got, static_cast<int>(size - got));
                if (n > 0) {
                    got += static_cast<std::size_t>(n);
                    continue;
                }
                if (SSL_get_error(ssl_, n) != SSL_ERROR_WANT_READ) return false;
                char buffer[16384];
                const auto r = ::recv(socket_, buffer, sizeof buffer, 0);
                if (r <= 0) return false;
                BIO_write(in_, buffer, static_cast<int>(r));
            }
            return true;
        }
        bool write_stream(const std::string& data) {
            if (!tls_) return write_raw(data);
            // This only puts encrypted records into out_, a memory buffer. flush_tls has to
            // follow, or the client would wait for an answer that never left.
            if (SSL_write(ssl_, data.data(), static_cast<int>(data.size())) <= 0) return false;
            return flush_tls();
        }
        bool flush_tls() {
            std::string out;
            char buffer[16384];
            for (int n = BIO_read(out_, buffer, sizeof buffer); n > 0; n = BIO_read(out_, buffer, sizeof buffer))
                out.append(buffer, static_cast<std::size_t>(n));
            return out.empty() || write_raw(out);
        }

        bool read_packet(int& type, bool& last, std::string& payload) {
            char header[8];
            if (!read_stream(header, 8)) return false;
            type = static_cast<unsigned char>(header[0]);
            last = (static_cast<unsigned char>(header[1]) & 0x01) != 0;
            const std::size_t length =
                (static_cast<std::size_t>(static_cast<unsigned char>(header[2])) << 8) | static_cast<unsigned char>(header[3]);
            // The length counts the header's own 8 bytes. A smaller value would make length - 8
            // wrap round to a huge size; exactly 8 is a packet with an empty payload.
            if (length < 8) return false;
            payload.resize(length - 8);
            return read_stream(payload.data(), payload.size());
        }
        // Joins packets until one has the end-of-message bit; type is that of the last packet
        // read. On false the payload may be partial and is not to be used.
        bool read_message(int& type, std::string& payload) {
            payload.clear();
            std::string part;
            bool last = false;
            do {
                if (!read_packet(type, last, part)) return false;
                payload += part;
            } while (!last);
            return true;
        }
        bool send_packet(int type, const std::string& payload) {
            // A packet is at most 4,096 bytes with its header. A payload of 5,000 bytes goes out
            // as 4,088 (length field 4,096) and 912 (length field 920), and only the second has
            // the end-of-message bit.
            constexpr std::size_t kChunk = 4096 - 8;
            std::size_t at = 0;
            std::uint8_t id = 1;
            // The body runs at least once, so an empty payload still sends one packet that ends
            // the message. The packet number is one byte and wraps from 255 to 0 in long answers.
            do {
                const std::size_t size = std::min(kChunk, payload.size() - at);
                const bool last = at + size >= payload.size();
                std::string packet;
                packet.push_back(static_cast<char>(type));
                packet.push_back(static_cast<char>(last ? 0x01 : 0x00));
                const std::size_t total = size + 8;
                packet.push_back(static_cast<char>(total >> 8));
                packet.push_back(static_cast<char>(total & 0xFF));
                packet += std::string("\0\0", 2);
                packet.push_back(static_cast<char>(id++));
                packet.push_back('\0');
                packet.append(payload, at, size);
                if (!write_stream(packet)) return false;
                at += size;
            } while (at < payload.size());
            return true;
        }

        // The handshake travels in pre-login packets both ways; TLS carries everything after it.
        bool handshake() {
            ssl_ = SSL_new(server_.context_);
            in_ = BIO_new(BIO_s_mem());
            out_ = BIO_new(BIO_s_mem());
            // The SSL object owns both buffers from here on, and SSL_free in the destructor
            // releases them. Freeing them separately would free them twice.
            SSL_set_bio(ssl_, in_, out_);
            SSL_set_accept_state(ssl_);
            while (true) {
                int type = 0;
                bool last = false;
                std::string payload;
                // Single packets are enough here: OpenSSL finds the record boundaries itself and
                // reports WANT_READ when it needs more.
                if (!read_packet(type, last, payload)) return false;
                BIO_write(in_, payload.data(), static_cast<int>(payload.size()));
                const int done = SSL_do_handshake(ssl_);
                std::string flight;
                char buffer[16384];
                // Drained before `done` is looked at, because the call that completes the
                // handshake can also produce the server's last flight, which the client waits for.
                // tls_ is still false, so the flight goes out in plain pre-login packets.
                for (int n = BIO_read(out_, buffer, sizeof buffer); n > 0; n = BIO_read(out_, buffer, sizeof buffer))
                    flight.append(buffer, static_cast<std::size_t>(n));
                if (!flight.empty() && !send_packet(0x12, flight)) return false;
                if (done == 1) {
                    tls_ = true;
                    return true;
                }
                if (SSL_get_error(ssl_, done) != SSL_ERROR_WANT_READ) return false;
            }
        }

        bool login(const std::string& payload) {
            // A field is described by two 16-bit numbers at a fixed place: its offset from the
            // start of the payload and its length in UTF-16 units, hence the doubling. One that
            // reaches past the payload is taken as empty.
            const auto text = [&](std::size_t at) {
                const std::size_t offset = read16le(payload, at);
                const std::size_t count = read16le(payload, at + 2);
                if (offset + 2 * count > payload.size()) return std::string();
                return std::string(payload.substr(offset, 2 * count));
            };
            std::string password = text(44);
            // The client swaps the two halves of each byte and then XORs it with 0xA5; this undoes
            // both in reverse order. 'a' is 0x61 and arrives as 0xB3: 0xB3 ^ 0xA5 = 0x16, and
            // swapped that is 0x61 again.
            for (char& c : password) {
                auto b = static_cast<unsigned char>(c) ^ 0xA5;
                c = static_cast<char>(((b << 4) & 0xF0) | (b >> 4));
            }
            TdsLogin logged{.user = utf8(text(40)), .application = utf8(text(48)), .database = utf8(text(68))};
            logged.password_matched = logged.user == server_.options_.user && utf8(password) == server_.options_.password;
            {
                const std::lock_guard lock(server_.mutex_);
                // Logged before the outcome is acted on, so a test also sees the logins that were
                // refused.
                server_.logins_.push_back(logged);
            }
            std::string reply;
            if (!logged.password_matched) {
                error_token(reply, 18456, 14, "Login failed for user '" + logged.user + "'.");
                done_token(reply, 0x0002, 0, 0);
                send_packet(0x04, reply);
                return false;
            }
            std::string change;
            change.push_back(1);
            // The answer names master whatever database the login asked for; the requested name is
            // kept in logins().
            b_varchar(change, "master");
            b_varchar(change, "");
            reply.push_back(static_cast<char>(0xE3));
            put16(reply, static_cast<std::uint16_t>(change.size()));
            reply += change;
            std::string ack;
            ack.push_back(1);
            ack += std::string("\x74\x00\x00\x04", 4);
            b_varchar(ack, "Microsoft SQL Server");
            ack += std::string("\x10\x00\x07\xd0", 4);
            reply.push_back(static_cast<char>(0xAD));
            put16(reply, static_cast<std::uint16_t>(ack.size()));
            reply += ack;
            done_token(reply, 0, 0, 0);
            return send_packet(0x04, reply);
        }

        static void error_token(std::string& out, int number, int severity, const std::string& message) {
            // Built apart from `out` because the token gives the body's size in bytes ahead of the
            // body.
            std::string body;
            put32(body, static_cast<std::uint32_t>(number));
            body.push_back(1);
            body.push_back(static_cast<char>(severity));
            us_varchar(body, message);
            b_varchar(body, "replay");
            b_varchar(body, "");
            put32(body, 1);
            out.push_back(static_cast<char>(0xAA));
            put16(out, static_cast<std::uint16_t>(body.size()));
            out += body;
        }
        static void done_token(std::string& out, std::uint16_t status, std::uint16_t command, std::uint64_t rows) {
            out.push_back(static_cast<char>(0xFD));
            put16(out, status);
            put16(out, command);
            put64(out, rows);
        }

        // `more` must be true whenever another result set or an error follows in the same answer;
        // without that bit the client takes the answer as finished at this set.
        void result_set(std::string& out, const TdsResultSet& set, bool more) const {
            static const std::string kCollation("\x09\x04\xd0\x00\x34", 5);
            out.push_back(static_cast<char>(0x81));
            put16(out, static_cast<std::uint16_t>(set.columns.size()));
            for (const auto& column : set.columns) {
                put32(out, 0);
                put16(out, 0x0001);
                if (column.type == TdsType::integer) {
                    out.push_back(0x26);
                    out.push_back(4);
                } else {
                    out.push_back(static_cast<char>(0xE7));
                    // 8,000 is in bytes, so 4,000 UTF-16 units. 0xFFFF marks a (MAX) column, whose
                    // values travel in chunks, so the encoding of the rows below has to agree with
                    // what is declared here.
                    put16(out, column.type == TdsType::nvarchar_max ? 0xFFFF : 8000);
                    out += kCollation;
                }
                b_varchar(out, column.name);
            }
            for (const auto& row : set.rows) {
                out.push_back(static_cast<char>(0xD1));
                for (std::size_t i = 0; i < set.columns.size(); ++i) {
                    const auto& value = i < row.size() ? row[i] : std::optional<std::string>();
                    switch (set.columns[i].type) {
                    case TdsType::integer:
                        if (!value) {
                            out.push_back(0);
                        } else {
                            out.push_back(4);
                            // The text must be a decimal number, since std::stol throws on text
                            // that does not start with one. "-1" goes out as FF FF FF FF.
                            put32(out, static_cast<std::uint32_t>(std::stol(*value)));
                        }
                        break;
                    case TdsType::nvarchar:
                        if (!value) {
                            // This length means NULL; an empty text has length 0, so the two stay
                            // distinct.
                            put16(out, 0xFFFF);
                        } else {
                            const std::string units = utf16(*value);
                            put16(out, static_cast<std::uint16_t>(std::min<std::size_t>(units.size(), 8000)));
                            out.append(units, 0, std::min<std::size_t>(units.size(), 8000));
                        }
                        break;
                    case TdsType::nvarchar_max:
                        if (!value) {
                            put64(out, ~std::uint64_t{0});
                        } else {
                            std::string units = utf16(*value);
                            // text_size_ is in bytes, and clearing its lowest bit keeps a UTF-16
                            // unit from being cut in half: a limit of 4,096 leaves 2,048 units,
                            // and a limit of 5 leaves 4 bytes.
                            if (units.size() > text_size_) units.resize(text_size_ & ~std::size_t{1});
                            put64(out, units.size());
                            // The value goes as one chunk, and the zero length below ends the
                            // list. An empty value must skip the chunk, since its zero length
                            // would already be the end mark and the next one would be read as part
                            // of the following column.
                            if (!units.empty()) {
                                put32(out, static_cast<std::uint32_t>(units.size()));
                                out += units;
                            }
                            put32(out, 0);
                        }
                        break;
                    }
                }
            }
            done_token(out, static_cast<std::uint16_t>(0x0010 | (more ? 0x0001 : 0)), 0xC1, set.rows.size());
        }

        bool batch(const std::string& payload) {
            // The batch text comes after a block of headers whose first four bytes, low byte
            // first, give the block's length including themselves: 16 00 00 00 skips 22 bytes. A
            // length greater than the payload is taken to mean that there is no such block.
            std::size_t skip = 0;
            if (payload.size() >= 4) {
                skip = static_cast<unsigned char>(payload[0]) | (static_cast<unsigned char>(payload[1]) << 8) |
                       (static_cast<unsigned char>(payload[2]) << 16) |
                       (static_cast<std::size_t>(static_cast<unsigned char>(payload[3])) << 24);
                if (skip > payload.size()) skip = 0;
            }
            const std::string statement = trimmed(utf8(std::string_view(payload).substr(skip)));
            TdsReply answer;
            {
                const std::lock_guard lock(server_.mutex_);
                server_.statements_.push_back(statement);
                const auto found = server_.replies_.find(statement);
                // Copied under the lock, so that the answer can be built and sent without holding
                // up other sessions or a test that is recording replies.
                answer = found != server_.replies_.end() ? found->second : server_.otherwise_;
            }
            std::string lower = statement;
            std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            std::string out;
            // Handled ahead of the recorded answers, so a reply recorded for such a batch is not
            // used. The number starts after the 13 characters of the prefix. "-1" becomes the
            // largest std::size_t, and then no value is cut.
            if (lower.starts_with("set textsize ")) {
                text_size_ = static_cast<std::size_t>(std::stoll(lower.substr(13)));
                done_token(out, 0, 0, 0);
                return send_packet(0x04, out);
            }
            if (answer.drop_connection) return false;
            for (std::size_t i = 0; i < answer.results.size(); ++i)
                result_set(out, answer.results[i], i + 1 < answer.results.size() || answer.error.has_value());
            if (answer.error) {
                error_token(out, answer.error_number, 16, *answer.error);
                done_token(out, 0x0002, 0xC1, 0);
            }
            // No result sets and no error: the client still needs an end token, or it would get an
            // empty message.
            if (out.empty()) done_token(out, 0, 0, 0);
            return send_packet(0x04, out);
        }

        TdsReplayServer& server_;
        int socket_;
        SSL* ssl_ = nullptr;
        BIO* in_ = nullptr;
        BIO* out_ = nullptr;
        bool tls_ = false;
        // Kept per connection, so a client that connects again starts from 4,096 bytes whatever an
        // earlier one had set.
        std::size_t text_size_ = 4096;
    };

    void accept_loop() {
        while (!stopping_) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // accept4 fails once the destructor shuts the listener down, and that ends this
            // thread.
            if (client < 0) return;
            const std::lock_guard lock(mutex_);
            // The worker shuts this socket down but leaves closing it to the destructor. The
            // number therefore stays taken, and the destructor's shutdown cannot hit some other
            // file that was given the same descriptor.
            clients_.push_back(client);
            workers_.emplace_back([this, client] {
                {
                    Session session(*this, client);
                    session.run();
                }
                ::shutdown(client, SHUT_RDWR);
            });
        }
    }

    void start_browser() {
        // No SO_REUSEADDR: on a datagram socket it would let a second test process bind the same
        // port, and the other server would answer this one's instance question with its own port.
        // One owner at a time: tests run in parallel, so another test's server may hold the port
        // for a moment, and this one waits its turn instead of giving up.
        browser_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(1434);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (::bind(browser_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            // Only a port in use is worth waiting for; another error gives up at once. Giving up
            // sets browser_ to -1, which browser_running() reports, and the rest of the server
            // runs on without it.
            if (errno != EADDRINUSE || std::chrono::steady_clock::now() > give_up) {
                ::close(browser_);
                browser_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // A datagram socket does not wake from shutdown: the loop looks at the stop flag instead.
        const timeval wait{.tv_sec = 0, .tv_usec = 100000};
        ::setsockopt(browser_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        browser_thread_ = std::thread([this] {
            char buffer[512];
            while (!stopping_) {
                sockaddr_in from{};
                socklen_t length = sizeof from;
                const auto n = ::recvfrom(browser_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
                // The receive timeout ends up here and leads back to the stop flag, so the
                // destructor's join waits about a tenth of a second at most.
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
                if (n <= 0) return;
                // Each datagram is counted and answered alike; what it asks for is not looked at.
                ++browser_requests_;
                const std::string text = "ServerName;REPLAY;InstanceName;" + options_.instance +
                                         ";IsClustered;No;Version;16.0.1000.6;tcp;" + std::to_string(port_) + ";;";
                std::string answer;
                answer.push_back(0x05);
                put16(answer, static_cast<std::uint16_t>(text.size()));
                answer += text;
                ::sendto(browser_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
            }
        });
    }

    Options options_;
    int listener_ = -1;
    int browser_ = -1;
    std::uint16_t port_ = 0;
    SSL_CTX* context_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::atomic<int> prelogins_{0};
    std::atomic<int> clear_messages_{0};
    std::atomic<int> browser_requests_{0};
    std::thread acceptor_;
    std::thread browser_thread_;
    // Guards the containers below and otherwise_ while threads run. It is mutable so that the
    // const readers, statements() and logins(), can lock it.
    mutable std::mutex mutex_;
    std::vector<int> clients_;
    std::vector<std::thread> workers_;
    std::map<std::string, TdsReply> replies_;
    // Until otherwise() replaces it, a statement nobody recorded fails with this text and error
    // 208, so a test notices a batch it did not expect instead of reading an empty result.
    TdsReply otherwise_{.error = std::string("no reply was recorded for this statement")};
    std::vector<std::string> statements_;
    std::vector<TdsLogin> logins_;
};

} // namespace quav::checks
