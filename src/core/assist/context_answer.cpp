#include "core/assist/context_answer.hpp"

namespace quav::core::assist {

const json::RecordDesc& json_record(const ContextAnswer*) {
    using json::Need;
    static const json::RecordDesc desc = json::make_record("ContextAnswer", {
        json::field<&ContextAnswer::source>("source", Need::required),
        json::field<&ContextAnswer::question>("question", Need::required),
        json::field<&ContextAnswer::text>("text", Need::required),
        json::field<&ContextAnswer::sql>("sql", Need::required),
        json::field<&ContextAnswer::columns>("columns", Need::required),
        json::field<&ContextAnswer::rows>("rows", Need::required),
        json::field<&ContextAnswer::suggestions>("suggestions", Need::required),
    });
    return desc;
}

} // namespace quav::core::assist
