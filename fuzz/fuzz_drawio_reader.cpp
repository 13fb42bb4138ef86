// Bytes into the diagram-format recognition and the draw.io reader (named .drawio, so every
// input that is no zip reaches the XML reader), then what is read through the import plan; and
// the same bytes through the XML escaping, whose output must always parse as an attribute.
#include "core/interchange/diagram_import_step.hpp"
#include "core/interchange/sniff_diagram_format.hpp"
#include "core/interchange/text_helpers.hpp"
#include "core/interchange/xml_reader.hpp"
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

    const std::string attribute = "<a b=\"" + interchange::xml_escape(bytes) + "\"/>";
    require(interchange::parse_xml(attribute).has_value(), "xml_escape wrote text that is not well formed");

    auto result = interchange::sniff_diagram_format("fuzz.drawio", bytes);
    if (!result) {
        require(!result.error().text().empty(), "a refusal without a message");
        return 0;
    }
    bool any = false;
    for (const auto& page : result->diagrams) {
        std::unordered_set<std::string> ids;
        for (const auto& element : page.elements) ids.insert(element.source_id);
        any = any || !page.elements.empty();
        for (const auto& element : page.elements)
            if (element.parent) require(ids.contains(*element.parent), "a parent that is no shape of the page");
        for (const auto& line : page.relationships)
            require(ids.contains(line.source) && ids.contains(line.target), "a connector end that is no shape");
    }
    require(any, "an import without shapes was accepted");
    auto plan = interchange::diagram_to_import(*result);
    require(plan.import.views.size() == result->diagrams.size(), "a page without its view");
    return 0;
}
