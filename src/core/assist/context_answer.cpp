/*
 * Describes the JSON form of a data source's answer through one description, built on first use
 * and shared by later calls.
 */
#include "core/assist/context_answer.hpp"

namespace quav::core::assist {

const base::json::RecordDesc& json_record(const ContextAnswer*) {
    using base::json::Need;
    // All fields are required, so an answer without SQL or rows must still carry those keys, with
    // "" or []. The order here is the order of the written keys, which the record tests compare
    // exactly.
    static const base::json::RecordDesc desc = base::json::make_record(
        "ContextAnswer", {
                             base::json::field<&ContextAnswer::source>("source", Need::required),
                             base::json::field<&ContextAnswer::question>("question", Need::required),
                             base::json::field<&ContextAnswer::text>("text", Need::required),
                             base::json::field<&ContextAnswer::sql>("sql", Need::required),
                             base::json::field<&ContextAnswer::columns>("columns", Need::required),
                             base::json::field<&ContextAnswer::rows>("rows", Need::required),
                             base::json::field<&ContextAnswer::suggestions>("suggestions", Need::required),
                         });
    return desc;
}

} // namespace quav::core::assist
