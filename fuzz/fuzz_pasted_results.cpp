// Bytes as users paste query results and name lists: the line splitter (comma and tab), the
// blocks of rows built from its lines, a task's predecessor list and dotted warehouse names.
// Every reader must take any text, always move forward, and keep its promises: a line gives at
// least one field, no field keeps white space at its ends, a header cell has no blank or
// hyphen, and the name parts are one more than the dots.
#include "base/unicode_text.hpp"
#include "core/connectors/pasted_results.hpp"
#include "fuzz_record.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::require;
namespace connectors = quav::core::connectors;

namespace {

bool trimmed(std::string_view text) { return quav::base::trim_white_space(text).size() == text.size(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::vector<connectors::ResultBlock> blocks(1);
    for (const char delimiter : {',', '\t'}) {
        std::size_t at = 0;
        std::size_t lines = 0;
        while (auto fields = connectors::split_result_line(text, at, delimiter)) {
            require(!fields->empty(), "a pasted line without a field");
            require(++lines <= size, "more lines than bytes");
            connectors::CellTexts cells;
            for (const auto& field : *fields) {
                if (!field) continue;
                require(trimmed(*field), "a field with white space at an end");
                require(*field != "NULL", "NULL kept as text");
                cells.push_back(*field);
            }
            if (cells.empty()) blocks.emplace_back();
            else blocks.back().push_back(std::move(cells));
        }
        require(at >= text.size(), "the splitter stopped before the end");
    }

    std::size_t block = 0;
    while (auto table = connectors::result_block_table(blocks, block)) {
        for (const auto& cell : table->header) {
            require(cell.find_first_of(" -") == std::string::npos, "a header cell with a blank or hyphen");
        }
        for (const auto& row : table->rows)
            for (const auto& cell : row) require(quav::base::ascii_lower(cell) != "null", "a null cell kept");
    }

    const std::string_view half = text.substr(0, size / 2);
    for (const auto& name : connectors::qualify_task_predecessors(text.substr(size / 2), half, "S"))
        require(std::ranges::count(name, '.') >= 2, "a predecessor not fully qualified");

    const auto parts = connectors::warehouse_name_parts(text);
    require(parts.size() == static_cast<std::size_t>(std::ranges::count(text, '.')) + 1, "parts lost at dots");

    const auto labels = connectors::work_item_label_set({std::string(half), std::string(text)});
    for (const auto& label : labels)
        require(label.find_first_of("-_") == std::string::npos, "a label kept a separator");
    return 0;
}
