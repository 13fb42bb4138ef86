// Bytes as what a service hands back for its next page: a Link header, and a base address and
// a nextLink or statementStatusUrl, split at the first line feed. Whatever is accepted must stay
// on the base's origin, carry no blank or control character, and resolve to itself again.
#include "fuzz_record.hpp"
#include "platform/http_client.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::require;
namespace platform = quav::platform;

namespace {

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void check_followed(std::string_view base, std::string_view candidate) {
    const auto followed = platform::url_on_origin(base, candidate);
    if (!followed) return;
    for (const char c : *followed)
        require(static_cast<unsigned char>(c) > 0x20 && c != 0x7f, "a blank or control character in a followed link");
    require(lower(platform::url_host(*followed)) == lower(platform::url_host(base)), "a link followed to another host");
    const std::string scheme = followed->substr(0, followed->find(':') + 1);
    require(lower(std::string(base)).starts_with(scheme), "a link followed to another scheme");
    require(platform::url_on_origin(base, *followed) == followed, "a followed link that does not resolve to itself");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t line_end = text.find('\n');
    const std::string_view first = text.substr(0, line_end);
    const std::string_view rest = line_end == std::string_view::npos ? std::string_view() : text.substr(line_end + 1);

    if (const auto next = platform::link_next(text)) {
        require(next->find('>') == std::string::npos, "a Link target that runs past its bracket");
        check_followed("https://api.github.com/user/repos?page=1", *next);
    }
    check_followed(first, rest);
    check_followed("https://account.snowflakecomputing.com/api/v2/statements", first);
    (void)platform::may_carry_credentials(first);
    (void)platform::is_local_base_url(first);
    return 0;
}
