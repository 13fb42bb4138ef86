/*
 * Describes the import request's JSON form as one required field; the description is built on the
 * first call and returned by reference from then on.
 */
#include "app/connectors/sources/source_records.hpp"

#include "base/json/tagged.hpp"

namespace quav::app::connectors::sources {

namespace json = base::json;
using json::Need;

const json::RecordDesc& json_record(const SourceImportRequest*) {
    using R = SourceImportRequest;
    static const auto desc =
        json::make_record("SourceImportRequest", {json::field<&R::source>("source", Need::required)});
    return desc;
}

} // namespace quav::app::connectors::sources
