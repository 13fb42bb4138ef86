/*
 * Maps PbiWorkspace to a JSON object whose id and name are both required.
 */
#include "core/merge/power_bi_workspace.hpp"

namespace quav::core::merge {

// The argument only selects the overload by type and is never read.
const json::RecordDesc& json_record(const PbiWorkspace*) {
    using json::Need;
    static const json::RecordDesc desc =
        json::make_record("PbiWorkspace", {
                                              json::field<&PbiWorkspace::id>("id", Need::required),
                                              json::field<&PbiWorkspace::name>("name", Need::required),
                                          });
    return desc;
}

} // namespace quav::core::merge
