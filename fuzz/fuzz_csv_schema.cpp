// Bytes as csv schema text: the reader alone (its patterns under their match limits), then the
// whole import in that format.
#include "core/schema/csv_reader.hpp"
#include "schema_fuzz.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)quav::core::schema::read_csv_schema(text);
    quav::fuzz::check_schema_import(text, quav::core::schema::Format::csv);
    return 0;
}
