#include "core/assist/workspace_choices.hpp"

namespace quav::core::assist {

const json::RecordDesc& json_record(const GenieSpace*) {
    using json::Need;
    static const json::RecordDesc desc = json::make_record("GenieSpace", {
        json::field<&GenieSpace::id>("id", Need::required),
        json::field<&GenieSpace::title>("title", Need::required),
        json::field<&GenieSpace::description>("description", Need::required),
    });
    return desc;
}

const json::RecordDesc& json_record(const ServingEndpoint*) {
    using json::Need;
    static const json::RecordDesc desc = json::make_record("ServingEndpoint", {
        json::field<&ServingEndpoint::name>("name", Need::required),
        json::field<&ServingEndpoint::task>("task", Need::required),
        json::field<&ServingEndpoint::model>("model", Need::required),
        json::field<&ServingEndpoint::ready>("ready", Need::required),
    });
    return desc;
}

} // namespace quav::core::assist
