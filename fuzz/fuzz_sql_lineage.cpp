// Bytes, as SQL text, through the lineage scanner: view definitions, procedure bodies and query
// texts from databases and repositories are all outside input.
#include "core/scan/sql_lineage.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::require;
namespace scan = quav::core::scan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lineage = scan::scan_sql(text);
    for (const auto* names : {&lineage.sources, &lineage.targets}) {
        for (const auto& name : *names) {
            require(scan::is_table_name(name) || name.starts_with("live."), "a table that fails the table-name test");
        }
    }
    for (const auto& call : lineage.calls) require(!call.starts_with('@'), "a variable recorded as a call");
    for (const auto& join : lineage.joins)
        require(join.left.table < join.right.table, "a join whose tables are not in order");
    const auto joined = scan::join_with_semicolon(lineage.joins);
    require(joined.empty() == lineage.joins.empty(), "join texts that do not match the joins");
    (void)scan::looks_like_sql(text);
    return 0;
}
