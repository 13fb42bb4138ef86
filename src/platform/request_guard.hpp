// Who may talk to the browser door. Any web page the user visits can send requests to a loopback
// port, and a rebinding DNS name can make them look same-origin, so every request must carry the
// start token and name our own address as its Host and (when present) its Origin.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quav::platform {

enum class Refusal { none, foreign_host, foreign_origin, missing_token };

// The parts of a request the guard judges; absent headers are empty.
struct RequestFacts {
    std::string_view host;
    std::string_view origin;
    bool has_origin = false;
    std::string_view token_header; // X-Ruvek-Token
    std::string_view token_query;  // ?token=
    std::string_view cookie;       // the Cookie header, whole
};

// 32 random bytes from the system's generator, as 64 hex digits.
[[nodiscard]] std::string make_start_token();
// `bytes` random bytes from the system's generator, each as two lowercase hex digits.
[[nodiscard]] std::string make_random_hex(std::size_t bytes);
// Equal texts, compared in full whatever the first difference, so the time taken tells nothing.
[[nodiscard]] bool equal_in_constant_time(std::string_view a, std::string_view b);

class RequestGuard {
public:
    RequestGuard(std::string token, std::uint16_t port);

    [[nodiscard]] Refusal check(const RequestFacts& facts) const;
    // The cookie that carries the token for the page's own requests; named per port, because
    // browsers share cookies between the ports of one host.
    [[nodiscard]] const std::string& cookie_name() const { return cookie_name_; }
    [[nodiscard]] const std::string& token() const { return token_; }
    [[nodiscard]] bool is_token(std::string_view candidate) const;

private:
    std::string token_;
    std::uint16_t port_;
    std::string cookie_name_;
};

} // namespace quav::platform
