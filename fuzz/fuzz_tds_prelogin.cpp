// Bytes as a SQL Server's pre-login answer: the reader never reads past what it was given, and
// an encryption word comes only from an answer whose header gives its whole length.
#include "platform/tds_prelogin.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const auto length = quav::platform::tds_packet_length(reply);
    if (quav::platform::tds_prelogin_encryption(reply))
        require(length && *length == reply.size(), "a word from an answer of another length");
    return 0;
}
