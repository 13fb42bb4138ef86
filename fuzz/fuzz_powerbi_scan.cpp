// Saved Power BI scanner results as users paste them, and the Power Query expressions inside
// them: the reader must refuse or take any bytes, and the mapping and the source finder must
// keep their promises on what they take: every element id is one of the import's own forms, a
// relationship never runs from an element to itself, and an expression over the pattern limits
// yields no source at all.
#include "core/powerbi/m_sources.hpp"
#include "core/powerbi/scan_mapping.hpp"
#include "fuzz_record.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

using quav::fuzz::require;
namespace powerbi = quav::core::powerbi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const powerbi::MSourceScan sources = powerbi::powerbi_m_sources(text);
    require(!sources.over_limit || sources.sources.empty(), "sources kept past a pattern limit");
    for (const auto& source : sources.sources) {
        if (const auto* delta = std::get_if<powerbi::DeltaTable>(&source))
            require(std::ranges::count(delta->full_name, '.') >= 2, "a Delta table without three parts");
    }

    auto scan = powerbi::parse_powerbi_scan_text(text);
    if (!scan) return 0;
    require(scan->result.is_object() && scan->result["workspaces"].is_array(), "a scan without a workspace list");
    const powerbi::PowerBiImport mapped = powerbi::map_powerbi_scan(*scan);
    for (const auto& element : mapped.import.elements) {
        const std::string_view id = element.id;
        require(id.starts_with("pbi:") || id.starts_with("host:") || id.starts_with("sqldb:") ||
                    id.starts_with("sqlschema:") || id.starts_with("sqlobj:") || id.starts_with("path:") ||
                    id.starts_with("uc:"),
                "an element id of no known form");
    }
    for (const auto& relationship : mapped.import.relationships)
        require(relationship.source != relationship.target, "a relationship from an element to itself");
    for (const auto& view : mapped.import.views)
        if (view.id == "pbi-lineage")
            require(view.element_ids.size() <= 500 + mapped.import.elements.size(), "lineage view unbounded");
    // A scan given up to the mapping frees its workspaces as it goes and must map the same.
    require(powerbi::map_powerbi_scan(std::move(*scan)).import == mapped.import, "a scan given up maps otherwise");
    return 0;
}
