#include "core/powerbi/power_bi_workspace.hpp"

namespace quav::core::powerbi {

const base::json::RecordDesc& json_record(const PbiWorkspace*) {
    using base::json::Need;
    static const base::json::RecordDesc desc =
        base::json::make_record("PbiWorkspace", {
                                                    base::json::field<&PbiWorkspace::id>("id", Need::required),
                                                    base::json::field<&PbiWorkspace::name>("name", Need::required),
                                                });
    return desc;
}

} // namespace quav::core::powerbi
