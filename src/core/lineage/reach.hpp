// What derived lineage views show: the elements within some hops of one element along its data
// lineage, and the catalogs and schemas that contain them, so that tables are drawn inside
// their containers.
#pragma once

#include "core/lineage/trace.hpp"
#include "core/model/model.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::lineage {

// The element, then what is found within `upstream` hops against the flow, then what is found
// within `downstream` hops along it, each id once. A step through a pass-through list counts
// one hop, so a pass never goes past its count; listed ids that name no element are skipped.
// The id need not name an element. Hop counts of 0 give just [element_id].
[[nodiscard]] std::vector<std::string> lineage_reach(const model::Model& model, std::string_view element_id,
                                                     std::uint64_t upstream, std::uint64_t downstream);

// `ids` as given (repeats stay), then for each in order its catalog and schema ancestors,
// nearest first, that are not listed yet. Ancestors of other kinds are passed over but their
// own ancestors are still looked at.
[[nodiscard]] std::vector<std::string> expand_with_ancestors(const model::Model& model, std::vector<std::string> ids);

// The traced element, then the elements of the upstream, downstream and impact lists, each once.
[[nodiscard]] std::vector<std::string> trace_member_ids(const TraceReport& trace);

} // namespace quav::core::lineage
