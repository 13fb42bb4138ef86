// Bytes as PlantUML text (as recognition decodes them) through the reader (its patterns with their match
// limits), then through the import plan; the same bytes through the PlantUML quoting, whose
// output must stay on one line and call no preprocessor function.
#include "core/interchange/plantuml_export.hpp"
#include "core/interchange/plantuml_import.hpp"
#include "core/interchange/text_helpers.hpp"
#include "diagram_checks.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using quav::fuzz::require;
namespace interchange = quav::core::interchange;

namespace {

bool calls_a_function(std::string_view quoted) {
    for (std::size_t at = quoted.find('%'); at != std::string_view::npos; at = quoted.find('%', at + 1)) {
        if (quoted.substr(at).starts_with("%chr(37)")) continue;
        char next = at + 1 < quoted.size() ? quoted[at + 1] : '\0';
        if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '_') return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::string quoted = interchange::plantuml_quote(bytes);
    require(quoted.find_first_of("\n\r\x0b\x0c") == std::string::npos, "plantuml_quote left a line break");
    require(quoted.find("\u2028") == std::string::npos && quoted.find("\u0085") == std::string::npos,
            "plantuml_quote left a Unicode line break");
    require(!calls_a_function(quoted), "plantuml_quote left a function call");

    // Straight to the reader: recognition would hand a text holding "<mxfile" to draw.io.
    auto result = interchange::import_plantuml("fuzz", interchange::utf8_lossy(bytes));
    if (!result) {
        require(result.error().text() ==
                    "no PlantUML elements found (C4-PlantUML macros or component/deployment declarations)",
                "an unexpected refusal");
        return 0;
    }
    quav::fuzz::require_consistent(*result);
    return 0;
}
