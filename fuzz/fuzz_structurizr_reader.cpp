// Bytes as a Structurizr DSL workspace (as recognition decodes them) through the reader and the assembly, then
// through the import plan; the same bytes through the DSL quoting, whose output must read back
// as one string holding the text on one line.
#include "core/interchange/diagram_import_step.hpp"
#include "core/interchange/structurizr_import.hpp"
#include "core/interchange/structurizr_reader.hpp"
#include "core/interchange/text_helpers.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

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
        require(result.error() == "no elements found in the Structurizr workspace", "an unexpected refusal");
        return 0;
    }
    require(!result->diagrams.empty(), "a workspace without a diagram");
    for (const auto& diagram : result->diagrams) {
        std::unordered_set<std::string> ids;
        for (const auto& element : diagram.elements) ids.insert(element.source_id);
        require(!ids.empty(), "a diagram without elements");
        for (const auto& element : diagram.elements)
            if (element.parent) require(ids.contains(*element.parent), "a parent that is no element");
        for (const auto& line : diagram.relationships)
            require(ids.contains(line.source) && ids.contains(line.target), "a relationship end that is no element");
        require(diagram.node_ids.has_value(), "a view without its shown list");
        for (const auto& id : *diagram.node_ids) require(ids.contains(id), "a shown id that is no element");
    }
    auto plan = interchange::diagram_to_import(*result);
    require(plan.import.views.size() == result->diagrams.size(), "a view lost on import");
    return 0;
}
