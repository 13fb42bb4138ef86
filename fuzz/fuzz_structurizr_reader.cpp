// Bytes as a Structurizr DSL workspace (as recognition decodes them) through the reader and the assembly, then
// through the import plan; the same bytes through the DSL quoting, whose output must read back
// as one string holding the text on one line.
#include "core/interchange/structurizr_import.hpp"
#include "core/interchange/structurizr_reader.hpp"
#include "core/interchange/text_helpers.hpp"
#include "diagram_checks.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using quav::fuzz::require;
namespace interchange = quav::core::interchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    auto lines = interchange::tokenize_dsl("x " + interchange::dsl_quote(bytes));
    std::string single = "\"";
    interchange::append_single_line(single, bytes);
    require(lines.size() == 1 && lines[0].size() == 2 && lines[0][1] == single, "dsl_quote did not read back");

    // Straight to the reader: recognition would hand a text holding "<mxfile" to draw.io.
    auto result = interchange::import_structurizr("fuzz", interchange::utf8_lossy(bytes));
    if (!result) {
        // The refusal may go on to name the includes and references the reader did not follow.
        require(result.error().text().starts_with("no elements found in the Structurizr workspace"),
                "an unexpected refusal");
        return 0;
    }
    require(!result->diagrams.empty(), "a workspace without a diagram");
    for (const auto& diagram : result->diagrams) require(diagram.node_ids.has_value(), "a view without its shown list");
    quav::fuzz::require_consistent(*result);
    return 0;
}
