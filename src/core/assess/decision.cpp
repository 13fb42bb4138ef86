/*
 * Describes how a Decision maps to JSON, with `by` as the one key that may be absent and that is
 * left out when empty.
 */
#include "core/assess/decision.hpp"

namespace quav::core::assess {

using json::field;
using json::Need;
using json::Omit;

// The pointer just selects this overload by type; the description is built on the first call and
// shared afterwards.
const json::RecordDesc& json_record(const Decision*) {
    static const json::RecordDesc desc =
        json::make_record("Decision", {
                                          field<&Decision::suggestion>("suggestion", Need::required),
                                          field<&Decision::accept>("accept", Need::required),
                                          field<&Decision::run>("run", Need::required),
                                          field<&Decision::by>("by", Need::defaulted, Omit::when_empty),
                                          field<&Decision::at>("at", Need::required),
                                      });
    return desc;
}

} // namespace quav::core::assess
