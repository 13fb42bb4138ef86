/*
 * Gives the JSON layer the field table of a saved version, built once and shared by all callers.
 */
#include "core/model/version.hpp"

namespace quav::core::model {

// The pointer has no name and is never read; its type alone selects this overload.
const base::json::RecordDesc& json_record(const Version*) {
    using base::json::Need;
    using base::json::Omit;
    // A function-local static is initialised once, even with concurrent first calls, and the
    // returned reference stays valid afterwards. The note alone may be absent.
    static const base::json::RecordDesc desc = base::json::make_record(
        "Version", {
                       base::json::field<&Version::name>("name", Need::required),
                       base::json::field<&Version::saved_at>("saved_at", Need::required),
                       base::json::field<&Version::note>("note", Need::defaulted, Omit::when_empty),
                       base::json::field<&Version::elements>("elements", Need::required),
                       base::json::field<&Version::relationships>("relationships", Need::required),
                       base::json::field<&Version::views>("views", Need::required),
                       base::json::field<&Version::snapshot>("snapshot", Need::required),
                   });
    return desc;
}

} // namespace quav::core::model
