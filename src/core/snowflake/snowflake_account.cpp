#include "core/snowflake/snowflake_account.hpp"

#include "base/unicode_text.hpp"

#include <fmt/format.h>

namespace quav::core::snowflake {

namespace {

std::string_view without_trailing_slashes(std::string_view text) {
    while (text.ends_with('/')) text.remove_suffix(1);
    return text;
}

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && base::ascii_equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

bool is_port(std::string_view text) {
    if (text.empty() || text.size() > 5) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// "http://" or "https://", then exactly "127.0.0.1:port" or "localhost:port" as the whole
// authority, with at most a path after it.
bool is_local_test_address(std::string_view lower) {
    std::string_view rest;
    if (lower.starts_with("http://")) rest = lower.substr(7);
    else if (lower.starts_with("https://")) rest = lower.substr(8);
    else return false;
    const std::size_t end = rest.find_first_of("/?#");
    if (end != std::string_view::npos && rest[end] != '/') return false;
    const std::string_view authority = rest.substr(0, end);
    for (const std::string_view host : {std::string_view("127.0.0.1:"), std::string_view("localhost:")})
        if (authority.starts_with(host) && is_port(authority.substr(host.size()))) return true;
    return false;
}

bool is_host_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

} // namespace

std::string snowflake_account_host(std::string_view account) {
    std::string_view text = base::trim_white_space(account);
    // A console address pasted as HTTPS://… is as much an address as https://….
    while (starts_with_ascii_ci(text, "https://")) text.remove_prefix(8);
    while (starts_with_ascii_ci(text, "http://")) text.remove_prefix(7);
    text = without_trailing_slashes(text);
    std::string host = base::to_lower(text);
    host.resize(std::min(host.size(), host.find('/')));
    if (host.empty() || !host.ends_with(kAccountDomain)) host += kAccountDomain;
    return host;
}

std::string snowflake_base_url(std::string_view account) {
    const std::string_view trimmed = without_trailing_slashes(base::trim_white_space(account));
    if (is_local_test_address(base::ascii_lower(trimmed))) return std::string(trimmed);
    return "https://" + snowflake_account_host(account);
}

model::CoreResult<std::string> snowflake_request_base(std::string_view account) {
    const std::string_view trimmed = without_trailing_slashes(base::trim_white_space(account));
    if (is_local_test_address(base::ascii_lower(trimmed))) return std::string(trimmed);
    const std::string host = snowflake_account_host(account);
    for (const char c : host)
        if (!is_host_character(c))
            return std::unexpected(model::CoreError::input(
                "the Snowflake account may hold only letters, digits, \"-\", \"_\" and \".\" (an account "
                "identifier such as xy12345.eu-west-1, or its host name)"));
    return "https://" + host;
}

std::string snowflake_account_identifier(std::string_view account) {
    const std::string full = snowflake_account_host(account);
    std::string_view host = full;
    while (host.ends_with(kAccountDomain)) host.remove_suffix(kAccountDomain.size());
    host = host.substr(0, host.find(".privatelink"));
    host = host.substr(0, host.find('.'));
    return base::to_upper(host);
}

} // namespace quav::core::snowflake
