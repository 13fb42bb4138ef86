// Bytes as Mermaid text: the ER reader and the flowchart reader alone, then the whole import
// (which sends the text to one of them by its "erDiagram", or to the C4 reader by its header).
#include "core/schema/mermaid_reader.hpp"
#include "schema_fuzz.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)quav::core::schema::read_mermaid_er(text);
    (void)quav::core::schema::read_mermaid_flowchart(text, "Fuzz");
    quav::fuzz::check_schema_import(text, quav::core::schema::Format::mermaid);
    return 0;
}
