#include "core/model/relationship.hpp"

namespace quav::core::model {

const json::RecordDesc& json_record(const Relationship*) {
    using json::Need;
    using json::Omit;
    static const json::RecordDesc desc = json::make_record("Relationship", {
        json::field<&Relationship::id>("id", Need::required),
        json::field<&Relationship::kind>("kind", Need::required),
        json::field<&Relationship::source>("source", Need::required),
        json::field<&Relationship::target>("target", Need::required),
        json::field<&Relationship::label>("label", Need::defaulted, Omit::when_empty),
        json::field<&Relationship::technology>("technology", Need::defaulted, Omit::when_empty),
        json::field<&Relationship::properties>("properties", Need::defaulted, Omit::when_empty),
    });
    return desc;
}

} // namespace quav::core::model
