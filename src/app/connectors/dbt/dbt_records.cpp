/*
 * Maps the JSON arguments of a dbt import onto the request struct: `options` has to be present,
 * while `cloud` may be left out.
 */
#include "app/connectors/dbt/dbt_records.hpp"

#include "base/json/tagged.hpp"

namespace quav::app::connectors::dbt {

namespace json = base::json;
using json::Need;

const json::RecordDesc& json_record(const DbtImportRequest*) {
    using R = DbtImportRequest;
    static const auto desc = json::make_record("DbtImportRequest", {json::field<&R::options>("options", Need::required),
                                                                    json::field<&R::cloud>("cloud", Need::optional)});
    return desc;
}

} // namespace quav::app::connectors::dbt
