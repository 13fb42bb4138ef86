// Bytes as a SQL Server connection string and as a server text: the reader never fails to
// answer, a password never shows in its message, a value never leaks into the keyword a
// refusal names, and the scan's server key names the server the connection reaches.
#include "core/sqlserver/connection_text.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using quav::fuzz::require;
namespace sql = quav::core::sqlserver;

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto pairs = sql::parse_connection_pairs(text)) {
        for (const auto& [key, value] : *pairs) {
            for (const char c : key) require(!(c >= 'A' && c <= 'Z'), "a keyword kept its upper case");
            require(value.size() <= text.size(), "a value longer than the text");
        }
    }
    // With a marked password, no message may carry it. The mark is one the text does not hold in
    // any case: a refusal may name a keyword of the text, and one the fuzzer spelled with the
    // mark was no password shown.
    const std::string lowered = lower(text);
    std::string mark = "zq7secret";
    for (char variant = 'a'; lowered.find(mark) != std::string::npos && variant <= 'z'; ++variant) mark[0] = variant;
    if (lowered.find(mark) == std::string::npos) {
        const std::string marked = "Password='" + mark + "';" + std::string(text);
        if (const auto read = sql::read_connection_string(marked); !read)
            require(lower(read.error().text()).find(mark) == std::string::npos, "a password in a refusal");
    }
    const auto address = sql::parse_server_text(text);
    require(address.host.size() + address.instance.size() <= text.size(), "a server text that grew");
    // The scan's server key and the connection read one string alike: whatever the connection
    // reaches is the server the key names.
    const auto server = sql::connection_string_server(text);
    if (const auto read = sql::read_connection_string(text)) {
        require(server.has_value(), "a connection with no server key");
        require(sql::parse_server_text(*server) == read->server, "a server key other than the server reached");
    }
    return 0;
}
