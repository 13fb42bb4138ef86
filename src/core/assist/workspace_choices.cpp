/*
 * Describes the two workspace records to the JSON layer, tying each struct member to its key and
 * marking all of them as required.
 */
#include "core/assist/workspace_choices.hpp"

namespace quav::core::assist {

// The pointer is unnamed and never read; its type alone picks the overload.
const base::json::RecordDesc& json_record(const GenieSpace*) {
    using base::json::Need;
    // Built on the first call and kept from then on, so the returned reference stays valid between
    // calls.
    static const base::json::RecordDesc desc = base::json::make_record(
        "GenieSpace", {
                          base::json::field<&GenieSpace::id>("id", Need::required),
                          base::json::field<&GenieSpace::title>("title", Need::required),
                          base::json::field<&GenieSpace::description>("description", Need::required),
                      });
    return desc;
}

const base::json::RecordDesc& json_record(const ServingEndpoint*) {
    using base::json::Need;
    // `ready` is marked required like the texts, although the struct gives it a default.
    static const base::json::RecordDesc desc = base::json::make_record(
        "ServingEndpoint", {
                               base::json::field<&ServingEndpoint::name>("name", Need::required),
                               base::json::field<&ServingEndpoint::task>("task", Need::required),
                               base::json::field<&ServingEndpoint::model>("model", Need::required),
                               base::json::field<&ServingEndpoint::ready>("ready", Need::required),
                           });
    return desc;
}

} // namespace quav::core::assist
