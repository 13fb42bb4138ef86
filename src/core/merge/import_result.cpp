#include "core/merge/import_result.hpp"

namespace quav::core::merge {

const json::RecordDesc& json_record(const ImportRelationship*) {
    using json::Need;
    using json::Omit;
    static const json::RecordDesc desc = json::make_record("ImportRelationship", {
        json::field<&ImportRelationship::source>("source", Need::required),
        json::field<&ImportRelationship::target>("target", Need::required),
        json::field<&ImportRelationship::label>("label", Need::defaulted, Omit::when_empty),
        json::field<&ImportRelationship::technology>("technology", Need::defaulted, Omit::when_empty),
        json::field<&ImportRelationship::properties>("properties", Need::defaulted, Omit::when_empty),
        json::field<&ImportRelationship::kind>("kind", Need::defaulted),
    });
    return desc;
}

const json::RecordDesc& json_record(const ImportViewSpec*) {
    using json::Need;
    using json::Omit;
    static const json::RecordDesc desc = json::make_record("ImportViewSpec", {
        json::field<&ImportViewSpec::id>("id", Need::required),
        json::field<&ImportViewSpec::name>("name", Need::required),
        json::field<&ImportViewSpec::description>("description", Need::defaulted, Omit::when_empty),
        json::field<&ImportViewSpec::viewpoint>("viewpoint", Need::defaulted),
        json::field<&ImportViewSpec::element_ids>("element_ids", Need::defaulted),
    });
    return desc;
}

const json::RecordDesc& json_record(const ImportResult*) {
    using json::Need;
    using json::Omit;
    static const json::RecordDesc desc = json::make_record("ImportResult", {
        json::field<&ImportResult::source>("source", Need::required),
        json::field<&ImportResult::scope_ids>("scope_ids", Need::defaulted, Omit::when_empty),
        json::field<&ImportResult::elements>("elements", Need::defaulted),
        json::field<&ImportResult::relationships>("relationships", Need::defaulted),
        json::field<&ImportResult::views>("views", Need::defaulted),
    });
    return desc;
}

} // namespace quav::core::merge
