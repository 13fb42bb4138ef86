/*
 * Maps a Decision to and from its JSON fields, where by is the only one that may be absent; it is
 * left out when empty.
 */
#include "core/model/assessment_decision.hpp"

namespace quav::core::model {

using base::json::field;
using base::json::Need;
using base::json::Omit;

const base::json::RecordDesc& json_record(const Decision*) {
    // accept is required, so a record without it is refused instead of being read as the default
    // false, a rejection.
    static const base::json::RecordDesc desc =
        base::json::make_record("Decision", {
                                                field<&Decision::suggestion>("suggestion", Need::required),
                                                field<&Decision::accept>("accept", Need::required),
                                                field<&Decision::run>("run", Need::required),
                                                field<&Decision::by>("by", Need::defaulted, Omit::when_empty),
                                                field<&Decision::at>("at", Need::required),
                                            });
    return desc;
}

} // namespace quav::core::model
