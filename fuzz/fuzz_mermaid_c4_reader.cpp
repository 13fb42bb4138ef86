// Bytes as a Mermaid C4 diagram, as the diagram import decodes them, through the reader and the
// import plan; then the same text as pasted model text, which must reach the same reader and
// never the flowchart's.
#include "core/interchange/mermaid_c4_import.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/schema/schema_import.hpp"
#include "diagram_checks.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using quav::fuzz::require;
namespace interchange = quav::core::interchange;
namespace schema = quav::core::schema;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = interchange::utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
    const bool c4 = interchange::is_mermaid_c4(text);
    auto result = interchange::import_mermaid_c4("fuzz", text);
    if (!result) {
        const std::string& message = result.error().text();
        require(message == (c4 ? "no Mermaid C4 elements found (Person, System, Container, Component, boundary or "
                                 "node macros)"
                               : "not a Mermaid C4 diagram: its first line is none of C4Context, C4Container, "
                                 "C4Component, C4Dynamic or C4Deployment"),
                "an unexpected refusal");
    } else {
        require(c4, "a diagram read from a text without a C4 header");
        require(result->diagrams.size() == 1 && result->diagrams[0].viewpoint.has_value(),
                "not one diagram of a C4 level");
        require(!result->diagrams[0].name.empty(), "a diagram without a name");
        quav::fuzz::require_consistent(*result);
    }
    if (!c4) return 0;
    auto pasted = schema::import_schema_text(text, schema::Format::mermaid, "fuzz");
    require(pasted.has_value() == result.has_value(), "pasted text read otherwise than the diagram file");
    return 0;
}
