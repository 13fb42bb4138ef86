/*
 * Builds one field table for each patch type and finds a key's position by searching that same
 * table. The order of the entries therefore fixes two things at once: the item positions of the
 * array form and the indexes the lookups return. Moving or inserting an entry shifts both for the
 * entries after it.
 */
#include "core/edit/op_patch.hpp"

namespace quav::core::edit {

// Every field is Need::optional: left out of an object it is none, but the array form has no
// defaults to fall back on, so all nine (or four) positions must stand.
const base::json::RecordDesc& json_record(const ElementPatch*) {
    using base::json::Need;
    using base::json::Omit;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and later calls share one table.
    static const base::json::RecordDesc desc = base::json::make_record(
        "ElementPatch",
        {
            base::json::field<&ElementPatch::name>("name", Need::optional, Omit::when_none),
            base::json::field<&ElementPatch::kind>("kind", Need::optional, Omit::when_none),
            base::json::field<&ElementPatch::description>("description", Need::optional, Omit::when_none),
            base::json::field<&ElementPatch::technology>("technology", Need::optional, Omit::when_none),
            base::json::field<&ElementPatch::icon>("icon", Need::optional, Omit::when_none),
            base::json::field<&ElementPatch::parent>("parent", Need::optional, Omit::when_none),
            base::json::field<&ElementPatch::tags>("tags", Need::optional, Omit::when_none),
            base::json::field<&ElementPatch::properties>("properties", Need::optional, Omit::when_none),
            base::json::field<&ElementPatch::columns>("columns", Need::optional, Omit::when_none),
        });
    return desc;
}

const base::json::RecordDesc& json_record(const RelationshipPatch*) {
    using base::json::Need;
    using base::json::Omit;
    static const base::json::RecordDesc desc = base::json::make_record(
        "RelationshipPatch",
        {
            base::json::field<&RelationshipPatch::kind>("kind", Need::optional, Omit::when_none),
            base::json::field<&RelationshipPatch::label>("label", Need::optional, Omit::when_none),
            base::json::field<&RelationshipPatch::technology>("technology", Need::optional, Omit::when_none),
            base::json::field<&RelationshipPatch::properties>("properties", Need::optional, Omit::when_none),
        });
    return desc;
}

namespace {

// Compares keys exactly, case included, and stops at the first match: in the relationship table
// "label" gives 1, while "Label" runs through all four entries and gives none.
std::optional<std::size_t> field_position(const base::json::RecordDesc& desc, std::string_view key) {
    for (std::size_t i = 0; i < desc.fields.size(); ++i) {
        if (desc.fields[i].key == key) return i;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::size_t> element_patch_field_from_str(std::string_view key) {
    // The null pointer only picks the json_record overload by its type; the parameter is unnamed
    // there and never dereferenced.
    return field_position(json_record(static_cast<const ElementPatch*>(nullptr)), key);
}

std::optional<std::size_t> relationship_patch_field_from_str(std::string_view key) {
    return field_position(json_record(static_cast<const RelationshipPatch*>(nullptr)), key);
}

} // namespace quav::core::edit
