// Bytes as users paste Snowflake results from Snowsight or a CSV export: the paste reader, then
// the mapping of whatever it recognised. Any text must be read or refused: with the one message
// for text that holds no results, or with the encoding refusal when the text truly is UTF-16 or
// UTF-32 (a mark, or the zero bytes of two characters below U+0080) or holds a byte that is no
// UTF-8; a recognised paste maps into elements whose parents and view members all exist.
#include "base/unicode_text.hpp"
#include "core/snowflake/snowflake_account.hpp"
#include "core/snowflake/snowflake_mapping.hpp"
#include "core/snowflake/snowflake_paste.hpp"
#include "fuzz_record.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

using quav::fuzz::require;
namespace snowflake = quav::core::snowflake;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view account = text.substr(0, std::min<std::size_t>(size, 24));
    auto metadata = snowflake::parse_snowflake_results_text(text, account);
    if (!metadata) {
        const std::string& said = metadata.error().detail;
        if (said == snowflake::kNoSnowflakeResults) return 0;
        const auto byte = [&](std::size_t i) { return i < size ? data[i] : 0x100U; };
        const bool marked = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
                            text.starts_with(std::string_view("\0\0\xFE\xFF", 4));
        // Zero bytes where two ASCII characters put them in UTF-16 or UTF-32 (or one, in a text of
        // one character's length).
        const bool wide = size >= 2 && (byte(0) == 0) != (byte(1) == 0) &&
                          (size < 4 || ((byte(2) == 0) == (byte(0) == 0) && (byte(3) == 0) == (byte(1) == 0)));
        const bool four_wide = size >= 4 && ((byte(0) != 0 && byte(1) == 0 && byte(2) == 0 && byte(3) == 0) ||
                                             (byte(0) == 0 && byte(1) == 0 && byte(2) == 0 && byte(3) != 0));
        if (said.starts_with("the pasted text is in UTF-")) {
            require(said.ends_with(", and Ruvek reads it in UTF-8; save it as UTF-8 and try again"),
                    "an encoding refusal in other words");
            require(marked || wide || four_wide, "a text called UTF-16 or UTF-32 that is neither");
            return 0;
        }
        require(said.starts_with("the pasted text is not UTF-8: the byte 0x"), "a refusal with another message");
        const std::string_view unmarked = text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
        require(!quav::base::is_valid_utf8(unmarked), "valid UTF-8 called not UTF-8");
        return 0;
    }
    require(metadata->account.ends_with(snowflake::kAccountDomain), "an account host outside the domain");
    for (const auto& block : metadata->columns)
        for (const auto& row : block.rows)
            for (const auto& cell : row.cells()) require(!cell || (!cell->empty() && *cell != "NULL"), "an empty cell kept");

    const auto result = snowflake::map_snowflake_metadata(*metadata);
    std::set<std::string_view> ids;
    for (const auto& element : result.elements) ids.insert(element.id);
    require(ids.size() == result.elements.size(), "an element id twice");
    for (const auto& element : result.elements)
        if (element.parent && element.kind != quav::core::model::ElementKind::data_warehouse)
            require(ids.contains(*element.parent), "a parent that is not imported");
    for (const auto& id : result.scope_ids) require(ids.contains(id), "a root id without its element");
    for (const auto& view : result.views)
        for (const auto& id : view.element_ids) require(ids.contains(id), "a view member without its element");
    return 0;
}
