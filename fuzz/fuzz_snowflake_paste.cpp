// Bytes as users paste Snowflake results from Snowsight or a CSV export: the paste reader, then
// the mapping of whatever it recognised. Any text must be read or refused with the one message;
// a recognised paste maps into elements whose parents and view members all exist.
#include "core/snowflake/snowflake_account.hpp"
#include "core/snowflake/snowflake_mapping.hpp"
#include "core/snowflake/snowflake_paste.hpp"
#include "fuzz_record.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

using quav::fuzz::require;
namespace snowflake = quav::core::snowflake;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view account = text.substr(0, std::min<std::size_t>(size, 24));
    auto metadata = snowflake::parse_snowflake_results_text(text, account);
    if (!metadata) {
        require(metadata.error().detail == snowflake::kNoSnowflakeResults, "a refusal with another message");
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
