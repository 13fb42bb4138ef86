/*
 * Maps a Change to and from its JSON fields. An empty before or after is left out when writing and
 * takes its default when absent.
 */
#include "core/model/assessment_change.hpp"

namespace quav::core::model {

using base::json::field;
using base::json::Need;
using base::json::Omit;

// The pointer only selects the overload and is not read; the description is built once, on the
// first call.
const base::json::RecordDesc& json_record(const Change*) {
    static const base::json::RecordDesc desc =
        base::json::make_record("Change", {
                                              field<&Change::kind>("kind", Need::required),
                                              field<&Change::table>("table", Need::required),
                                              field<&Change::before>("before", Need::defaulted, Omit::when_empty),
                                              field<&Change::after>("after", Need::defaulted, Omit::when_empty),
                                          });
    return desc;
}

} // namespace quav::core::model
