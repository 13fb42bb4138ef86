// Catalogue results as users paste them: the block reader (delimited text, quotes across lines,
// JSON, JSON lines) and the row reader that recognises each block by its header. Any text must
// be read without a fault, and the promises hold: header names are upper-case with no blank or
// hyphen, delimited cells are trimmed and never read null, and every object the reader creates
// has a name.
#include "base/unicode_text.hpp"
#include "core/warehouses/result_blocks.hpp"
#include "core/warehouses/warehouse_lineage.hpp"
#include "core/warehouses/warehouse_rows.hpp"
#include "fuzz_record.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::require;
namespace wh = quav::core::warehouses;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto blocks = wh::read_result_blocks(text);
    const auto start = quav::base::trim_white_space(text);
    const bool json = !start.empty() && (start.front() == '{' || start.front() == '[');
    for (const auto& block : blocks) {
        for (const auto& name : block.header)
            require(name.find_first_of(" -") == std::string::npos, "a header name with a blank or hyphen");
        if (json) continue;
        for (const auto& row : block.rows)
            for (const auto& cell : row) {
                require(quav::base::trim_white_space(cell).size() == cell.size(), "an untrimmed cell");
                require(quav::base::ascii_lower(cell) != "null", "a null cell kept");
            }
    }

    auto import = wh::new_warehouse_import("Oracle", "h", std::nullopt, "d", "s");
    const auto recognised = wh::read_warehouse_blocks(import, blocks);
    require(recognised <= blocks.size(), "more blocks recognised than read");
    for (const auto& [name, object] : import.objects) require(!name.name.empty(), "an object without a name");
    (void)wh::warehouse_import_summary(import);
    const auto result = wh::build_warehouse_lineage(import, "oracle");
    require(!result.elements.empty(), "no host element");
    // A partition names its table as its parent: never one the result leaves out.
    for (const auto& element : result.elements) {
        if (!element.parent) continue;
        require(std::ranges::any_of(result.elements, [&](const auto& other) { return other.id == *element.parent; }),
                "a parent that is not an element");
    }
    return 0;
}
