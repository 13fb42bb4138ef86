#include "app/connectors/schedulers/scheduler_records.hpp"

#include "base/json/tagged.hpp"

namespace quav::app::connectors::schedulers {

namespace json = base::json;
using json::Need;

const json::RecordDesc& json_record(const SchedulerImportRequest*) {
    using R = SchedulerImportRequest;
    static const auto desc =
        json::make_record("SchedulerImportRequest", {json::field<&R::source>("source", Need::required)});
    return desc;
}

} // namespace quav::app::connectors::schedulers
