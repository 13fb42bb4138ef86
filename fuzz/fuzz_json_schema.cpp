// Bytes as a JSON schema or table list, and the same bytes detected: parse, read, tidy, build.
#include "schema_fuzz.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    quav::fuzz::check_schema_import(text, quav::core::schema::Format::json);
    quav::fuzz::check_schema_import(text, quav::core::schema::Format::automatic);
    return 0;
}
