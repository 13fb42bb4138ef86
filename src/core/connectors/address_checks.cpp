/*
 * Checks and normalises what a user typed before a connector uses it, and reduces service answers
 * to fixed words. An address is trimmed, given its fallback and a lower-case scheme, and only then
 * tested, so the tests see the text that will be returned. Refusals come back as input errors with
 * a message for the user, while url_host_key and run_status_word have an answer for whatever they
 * are given.
 */
#include "core/connectors/address_checks.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"

#include <fmt/format.h>

namespace quav::core::connectors {
namespace {

constexpr std::size_t kMaxAddressBytes = 300;
constexpr std::size_t kMaxCliValueBytes = 120;

// Steps by decoded characters, not bytes, so that white space coded in several bytes is tested as
// one code point.
bool holds_white_space(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = base::decode_char(text, at);
        if (base::is_white_space(decoded.code)) return true;
        at += decoded.length;
    }
    return false;
}

// The authority's "user:password@" cut out, or none when there is none.
std::optional<std::string> without_user_info(std::string_view address) {
    const std::size_t scheme_end = address.find("://");
    if (scheme_end == address.npos) return std::nullopt;
    const std::size_t host_start = scheme_end + 3;
    const std::size_t authority_end = address.find_first_of("/?#", host_start);
    const std::string_view authority =
        address.substr(host_start, authority_end == address.npos ? address.npos : authority_end - host_start);
    const std::size_t at = authority.rfind('@');
    if (at == authority.npos) return std::nullopt;
    std::string cleaned(address.substr(0, host_start));
    cleaned += address.substr(host_start + at + 1);
    return cleaned;
}

} // namespace

std::string url_host_key(std::string_view address) {
    std::string_view rest = address;
    if (const std::size_t scheme = rest.find("://"); scheme != rest.npos) {
        rest = rest.substr(scheme + 3);
        if (const std::size_t second = rest.find("://"); second != rest.npos) rest = rest.substr(0, second);
    }
    rest = rest.substr(0, rest.find_first_of("/?"));
    return base::to_lower(rest);
}

model::CoreResult<std::string> check_http_url(std::string_view address, std::string_view fallback) {
    std::string_view text = base::trim_white_space(address);
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    // Reached for blank input and for slashes alone; the fallback then passes through the same
    // checks as a typed address.
    if (text.empty()) text = fallback;
    // A scheme is read whatever its case, as a browser and the repository addresses read one, and
    // handed on in lower case, the one case every caller compares with.
    std::string checked(text);
    if (const auto scheme = written_scheme(text))
        checked = base::ascii_lower(*scheme) + std::string(text.substr(scheme->size()));
    const bool http = checked.starts_with("http://") || checked.starts_with("https://");
    const auto refused = [](std::string_view shown) {
        return std::unexpected(model::CoreError::input(fmt::format("'{}' is not an http(s) address", shown)));
    };
    // The address is shown without its user part: that part may hold a password.
    if (const auto cleaned = without_user_info(checked))
        return std::unexpected(model::CoreError::input(
            fmt::format("credentials in the address are not accepted: enter it as '{}'", *cleaned)));
    // The length is that of the whole address, scheme included: 300 bytes pass and 301 do not.
    if (!http || holds_white_space(checked) || checked.size() > kMaxAddressBytes) return refused(text);
    return checked;
}

// The result is a view into address and lives no longer than it does.
std::optional<std::string_view> written_scheme(std::string_view address) {
    const auto end = address.find("://");
    // An empty scheme has to be turned away here, because front() below needs at least one
    // character.
    if (end == std::string_view::npos || end == 0) return std::nullopt;
    const std::string_view scheme = address.substr(0, end);
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const bool plain = letter(scheme.front()) && std::ranges::all_of(scheme, [&](char c) {
        return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
    return plain ? std::optional(scheme) : std::nullopt;
}

model::CoreResult<std::string> check_cli_value(std::string_view value, std::string_view label) {
    const std::string_view text = base::trim_white_space(value);
    const auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == '.' || c == ':' || c == '/' || c == '@';
    };
    // The size and first character are tested after trimming, so " -x" is refused just like "-x".
    // The test for empty text comes first, as front() needs a character.
    const bool fits = !text.empty() && text.size() <= kMaxCliValueBytes && text.front() != '-' &&
                      std::ranges::all_of(text, allowed);
    if (!fits)
        return std::unexpected(
            model::CoreError::input(fmt::format("{} may only use letters, digits and - _ . : / @", label)));
    return std::string(text);
}

// The words returned are literals, so the view stays valid after the record is gone.
std::string_view run_status_word(const base::json::Value& record) {
    if (!record.is_object()) return "RUNNING";
    const auto status = record.find("status");
    if (status == record.end() || !status->is_string()) return "RUNNING";
    const std::string word = base::ascii_lower(status->get_ref<const std::string&>());
    if (word == "error" || word == "failed") return "FAILED";
    if (word == "success" || word == "succeeded" || word == "completed") return "SUCCEEDED";
    if (word == "canceled" || word == "cancelled") return "CANCELLED";
    if (word == "disabled") return "DISABLED";
    // A status not listed above, such as "queued", counts as running, as does a record with no
    // status or one that is not a string.
    return "RUNNING";
}

} // namespace quav::core::connectors
