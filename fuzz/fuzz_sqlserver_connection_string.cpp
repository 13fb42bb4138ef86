// Bytes as a SQL Server connection string and as a server text: the reader never fails to
// answer, a password never shows in its message, and a value never leaks into the keyword a
// refusal names.
#include "core/sqlserver/connection_text.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using quav::fuzz::require;
namespace sql = quav::core::sqlserver;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto pairs = sql::parse_connection_pairs(text)) {
        for (const auto& [key, value] : *pairs) {
            for (const char c : key) require(!(c >= 'A' && c <= 'Z'), "a keyword kept its upper case");
            require(value.size() <= text.size(), "a value longer than the text");
        }
    }
    // With a marked password, no message may carry it.
    const std::string marked = "Password='zq7Secret';" + std::string(text);
    if (const auto read = sql::read_connection_string(marked); !read)
        require(read.error().find("zq7Secret") == std::string::npos, "a password in a refusal");
    const auto address = sql::parse_server_text(text);
    require(address.host.size() + address.instance.size() <= text.size(), "a server text that grew");
    (void)sql::connection_string_server(text);
    return 0;
}
