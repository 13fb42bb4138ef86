/*
 * Describes Relationship to the JSON reader and writer: four fields are required, the other three
 * may be absent and are left out when empty.
 */
#include "core/model/relationship.hpp"

namespace quav::core::model {

const base::json::RecordDesc& json_record(const Relationship*) {
    using base::json::Need;
    using base::json::Omit;
    // Built once, on the first call, so the returned reference stays valid. A new member needs a
    // field here too, or equality compares something the JSON drops.
    static const base::json::RecordDesc desc = base::json::make_record(
        "Relationship",
        {
            base::json::field<&Relationship::id>("id", Need::required),
            base::json::field<&Relationship::kind>("kind", Need::required),
            base::json::field<&Relationship::source>("source", Need::required),
            base::json::field<&Relationship::target>("target", Need::required),
            base::json::field<&Relationship::label>("label", Need::defaulted, Omit::when_empty),
            base::json::field<&Relationship::technology>("technology", Need::defaulted, Omit::when_empty),
            base::json::field<&Relationship::properties>("properties", Need::defaulted, Omit::when_empty),
        });
    return desc;
}

} // namespace quav::core::model
