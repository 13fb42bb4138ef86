/*
 * Judges a request by its host, its origin and a secret token, and makes such tokens from system
 * randomness. The check runs in that order and the first failure is the answer, so a foreign host
 * is reported as such even when the token is missing too. The token may arrive in a header, in the
 * query or in a cookie whose name includes the port.
 */
#include "platform/request_guard.hpp"

#include <fmt/format.h>

#include <array>
#include <vector>
#include <cctype>
#include <sys/random.h>

namespace quav::platform {

namespace {

bool equal_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // The casts matter: tolower is undefined for negative char values other than EOF.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Returns a view into `header`, valid only as long as that text. The first pair with the name
// wins, and a missing cookie gives an empty view.
std::string_view cookie_value(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const std::size_t end = std::min(header.find(';'), header.size());
        const std::string_view pair = trimmed(header.substr(0, end));
        // The size test comes first so that the '=' lookup stays inside the pair. Requiring '='
        // right after the name rejects longer names that merely begin with it.
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=')
            return pair.substr(name.size() + 1);
        header.remove_prefix(std::min(end + 1, header.size()));
    }
    return {};
}

} // namespace

std::string make_random_hex(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may deliver fewer bytes than asked, so each call continues behind what is
        // already filled.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got > 0)
            filled += static_cast<std::size_t>(got);
    }
    std::string token;
    // The zero padding keeps two digits for each byte: 10 becomes "0a".
    for (const unsigned char byte : bytes)
        token += fmt::format("{:02x}", byte);
    return token;
}

std::string make_start_token() { return make_random_hex(32); }

bool equal_in_constant_time(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // Differences are gathered with OR and judged once at the end, so the loop has no early exit.
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

RequestGuard::RequestGuard(std::string token, std::uint16_t port)
    : token_(std::move(token)), port_(port), cookie_name_(fmt::format("ruvek-token-{}", port)) {}

bool RequestGuard::is_token(std::string_view candidate) const { return equal_in_constant_time(candidate, token_); }

Refusal RequestGuard::check(const RequestFacts& facts) const {
    const std::string port = std::to_string(port_);
    const auto own_host = [&](std::string_view host) {
        for (const std::string_view name : {"127.0.0.1", "localhost"}) {
            if (equal_folded(host, fmt::format("{}:{}", name, port)))
                return true;
            // Port 80 is left out of the Host header by browsers.
            if (port_ == 80 && equal_folded(host, name))
                return true;
        }
        return false;
    };
    if (!own_host(facts.host))
        return Refusal::foreign_host;
    // Presence is decided by the flag, not by the text, so an Origin header that is present but
    // empty is refused.
    if (facts.has_origin) {
        constexpr std::string_view kScheme = "http://";
        if (!facts.origin.starts_with(kScheme) || !own_host(facts.origin.substr(kScheme.size())))
            return Refusal::foreign_origin;
    }
    // One matching place is enough; a wrong token in the header doesn't spoil a right one in the
    // cookie.
    if (is_token(facts.token_header) || is_token(facts.token_query) || is_token(cookie_value(facts.cookie, cookie_name_)))
        return Refusal::none;
    return Refusal::missing_token;
}

} // namespace quav::platform
