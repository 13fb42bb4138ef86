/*
 * Builds a TDS pre-login request, sends it over a fresh TCP connection and reads the encryption
 * byte out of the answer. One deadline is carried through the connection attempts and each wait
 * for data, on a non-blocking socket. The receive loop uses the length in the packet header to
 * know when to stop, and only then is the answer parsed. A failed connection, send, read or parse
 * gives false, the same result as a server that answers with another encryption value.
 */
#include "platform/tds_prelogin.hpp"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fcntl.h>

namespace quav::platform {

namespace {

constexpr std::size_t kHeaderBytes = 8;
constexpr unsigned char kPreloginType = 0x12;
constexpr unsigned char kReplyType = 0x04;
constexpr unsigned char kEncryptionToken = 0x01;
constexpr unsigned char kLastToken = 0xFF;
// A pre-login answer is a few dozen bytes; one that claims more is not waited for.
constexpr std::size_t kLargestReply = 4096;

// The cast keeps bytes from 0x80 up positive where char is signed: 0xFF must read as 255 to match
// kLastToken.
std::size_t byte_at(std::string_view text, std::size_t at) { return static_cast<unsigned char>(text[at]); }

std::size_t big_endian_16(std::string_view text, std::size_t at) { return byte_at(text, at) << 8 | byte_at(text, at + 1); }

using Clock = std::chrono::steady_clock;

int left_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at zero because poll takes a negative timeout as no limit and would wait forever.
    return left > 0 ? static_cast<int>(left) : 0;
}

bool wait_for(int sock, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd one{.fd = sock, .events = events, .revents = 0};
        // The remaining time is worked out anew after an interrupted poll, so signals do not
        // restart the full wait.
        const int ready = ::poll(&one, 1, left_ms(deadline));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// A socket connected to host:port by the deadline, or -1.
int connect_by(const std::string& host, std::uint16_t port, Clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int connected = -1;
    for (const addrinfo* at = found; at != nullptr && connected < 0; at = at->ai_next) {
        const int sock = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
        if (sock < 0) continue;
        int error = 0;
        socklen_t length = sizeof error;
        // POLLOUT also fires when a pending connect fails, so SO_ERROR decides whether this
        // address worked.
        const bool done =
            ::connect(sock, at->ai_addr, at->ai_addrlen) == 0 ||
            (errno == EINPROGRESS && wait_for(sock, POLLOUT, deadline) &&
             ::getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0);
        if (done) connected = sock;
        else ::close(sock);
    }
    ::freeaddrinfo(found);
    return connected;
}

} // namespace

std::string tds_prelogin_request() {
    // VERSION (six bytes) and ENCRYPTION (one), then the terminator, then their values.
    std::string payload;
    const auto option = [&payload](unsigned char token, std::size_t offset, std::size_t length) {
        payload += static_cast<char>(token);
        payload += static_cast<char>(offset >> 8);
        payload += static_cast<char>(offset & 0xFF);
        payload += static_cast<char>(length >> 8);
        payload += static_cast<char>(length & 0xFF);
    };
    // Offsets count from the start of the payload: two five-byte options and the terminator put
    // VERSION at 11 and ENCRYPTION at 17.
    constexpr std::size_t kValues = 2 * 5 + 1;
    option(0x00, kValues, 6);
    option(kEncryptionToken, kValues + 6, 1);
    payload += static_cast<char>(kLastToken);
    payload += std::string(6, '\0');
    payload += '\x01';
    const std::size_t total = kHeaderBytes + payload.size();
    std::string packet{static_cast<char>(kPreloginType), '\x01', static_cast<char>(total >> 8),
                       static_cast<char>(total & 0xFF), '\0', '\0', '\x01', '\0'};
    return packet + payload;
}

std::optional<std::size_t> tds_packet_length(std::string_view packet) {
    if (packet.size() < kHeaderBytes) return std::nullopt;
    const std::size_t length = big_endian_16(packet, 2);
    if (length < kHeaderBytes) return std::nullopt;
    return length;
}

std::optional<std::uint8_t> tds_prelogin_encryption(std::string_view reply) {
    const auto length = tds_packet_length(reply);
    // An exact size match is required, so a caller must cut off bytes after the packet first.
    if (!length || *length != reply.size() || byte_at(reply, 0) != kReplyType) return std::nullopt;
    const std::string_view payload = reply.substr(kHeaderBytes);
    std::optional<std::uint8_t> encryption;
    for (std::size_t at = 0;; at += 5) {
        if (at >= payload.size()) return std::nullopt;
        // The value counts only once the terminator is reached; a repeated option overwrites the
        // earlier value.
        if (byte_at(payload, at) == kLastToken) return encryption;
        if (at + 5 > payload.size()) return std::nullopt;
        const std::size_t offset = big_endian_16(payload, at + 1);
        const std::size_t size = big_endian_16(payload, at + 3);
        // Testing the offset first keeps the unsigned subtraction from wrapping around.
        if (offset > payload.size() || size > payload.size() - offset) return std::nullopt;
        if (byte_at(payload, at) == kEncryptionToken && size >= 1)
            encryption = static_cast<std::uint8_t>(byte_at(payload, offset));
    }
}

bool server_offers_no_encryption(const std::string& host, std::uint16_t port, std::chrono::milliseconds within) {
    const auto deadline = Clock::now() + within;
    const int sock = connect_by(host, port, deadline);
    if (sock < 0) return false;
    const std::string request = tds_prelogin_request();
    std::string reply;
    // MSG_NOSIGNAL makes a closed connection an error return instead of a SIGPIPE; a partial send
    // counts as failure.
    bool whole = ::send(sock, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    while (whole) {
        const auto length = tds_packet_length(reply);
        // A claim above kLargestReply stops the reading early; a reply still short of it then
        // fails the size match in tds_prelogin_encryption.
        if (length && (reply.size() >= *length || *length > kLargestReply)) break;
        std::array<char, 512> chunk{};
        if (!wait_for(sock, POLLIN, deadline)) {
            whole = false;
            break;
        }
        const ssize_t got = ::recv(sock, chunk.data(), chunk.size(), 0);
        if (got > 0) reply.append(chunk.data(), static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR) whole = false;
    }
    ::close(sock);
    if (!whole) return false;
    // One recv may bring bytes past the packet, which would fail that same match.
    if (const auto length = tds_packet_length(reply); length && *length < reply.size()) reply.resize(*length);
    // An empty optional compares unequal to the value, so a malformed answer gives false.
    return tds_prelogin_encryption(reply) == kEncryptionNotSupported;
}

} // namespace quav::platform
