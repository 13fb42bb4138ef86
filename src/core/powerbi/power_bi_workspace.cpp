/*
 * Describes the JSON form of a workspace record and builds such records from the items of a
 * listing.
 */
#include "core/powerbi/power_bi_workspace.hpp"

#include "base/json/full_value.hpp"
#include "core/connectors/json_texts.hpp"

namespace quav::core::powerbi {

// The pointer is unnamed and never read; its type alone selects this overload.
const base::json::RecordDesc& json_record(const PbiWorkspace*) {
    using base::json::Need;
    static const base::json::RecordDesc desc =
        base::json::make_record("PbiWorkspace", {
                                                    base::json::field<&PbiWorkspace::id>("id", Need::required),
                                                    base::json::field<&PbiWorkspace::name>("name", Need::required),
                                                });
    return desc;
}

// No item is dropped: one without usable texts still gives a record, so {"id":2} becomes a
// workspace with empty id and name.
std::vector<PbiWorkspace> pbi_workspace_list(const base::json::Value& items) {
    std::vector<PbiWorkspace> workspaces;
    for (const base::json::Value& item : connectors::json_array_or_empty(items))
        workspaces.push_back(
            {.id = connectors::json_text_or_empty(item, "id"), .name = connectors::json_text_or_empty(item, "name")});
    return workspaces;
}

} // namespace quav::core::powerbi
