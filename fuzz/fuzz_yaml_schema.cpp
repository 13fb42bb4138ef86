// Bytes as a YAML document: yaml-cpp's reader, the conversion into the value tree with its alias
// budget and nesting limit, then the JSON reader of values.
#include "core/schema/yaml_value.hpp"
#include "schema_fuzz.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)quav::core::schema::parse_yaml_value(text);
    quav::fuzz::check_schema_import(text, quav::core::schema::Format::yaml);
    return 0;
}
