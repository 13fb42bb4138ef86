// The relationship branches of apply_edit: add, update and delete.
#include "core/edit/branches.hpp"

#include "base/try.hpp"
#include "core/edit/white_space.hpp"
#include "core/model/ids.hpp"
#include "core/model/key_lines.hpp"
#include "core/model/lookup.hpp"

#include <fmt/format.h>

namespace quav::core::edit::branch {

using model::CoreError;

namespace {

// Takes both property map types through one body. Keys missing from the changes stay as they are:
// {a: 1, b: 2} merged with {a: "", c: 3} gives {b: 2, c: 3}.
template <class Map>
void merge_into(Map& properties, const base::json::TextMap& changes) {
    for (const auto& [key, value] : changes) {
        // An empty value is the request to remove the key, so a merge never stores an empty text.
        // Erasing a key that isn't there does nothing.
        if (value.empty()) {
            properties.erase(key);
        } else {
            properties.insert_or_assign(key, value);
        }
    }
}

} // namespace

void merge_properties(base::json::TextMap& properties, const base::json::TextMap& changes) {
    merge_into(properties, changes);
}
void merge_properties(model::BoxedTextMap& properties, const base::json::TextMap& changes) {
    merge_into(properties, changes);
}

// Checks come first because the new record takes the texts out of op by moving them. If both ends
// are missing, the source is the one reported.
CoreResult<EditOutcome> add_relationship(Model& model, Op::AddRelationship op) {
    if (model::find_element(model, op.source) == nullptr) {
        return std::unexpected(CoreError::not_found(fmt::format("element '{}'", op.source)));
    }
    TRY(model::element_or_error(model, op.target));
    // Equal ends pass only when may_point_at_itself accepts the kind together with the given
    // properties.
    if (op.source == op.target && !model::may_point_at_itself(op.kind, op.properties))
        return std::unexpected(CoreError::invalid("a relationship needs two different elements"));

    model::Relationship line;
    line.id = model::new_id(model, "rel");
    line.kind = op.kind;
    line.source = std::move(op.source);
    line.target = std::move(op.target);
    line.label = std::string(trim_white_space(op.label));
    line.properties = std::move(op.properties);
    // Copied before the record is moved into the list, since the id is also the outcome of the
    // edit.
    std::string id = line.id;
    model.relationships.push_back(model::share(std::move(line)));
    return EditOutcome{std::move(id)};
}

// Fields absent from the patch keep their value. A label or technology that is given but blank is
// trimmed to empty and so clears the field. The two ends are not changed here.
CoreResult<EditOutcome> update_relationship(Model& model, Op::UpdateRelationship op) {
    auto index = model::relationship_index(model, op.id);
    if (!index) return std::unexpected(CoreError::not_found(fmt::format("relationship '{}'", op.id)));
    model::edit(model.relationships[*index], [&](model::Relationship& line) {
        const RelationshipPatch& patch = op.patch;
        if (patch.kind) line.kind = *patch.kind;
        if (patch.label) line.label = std::string(trim_white_space(*patch.label));
        if (patch.technology) line.technology = std::string(trim_white_space(*patch.technology));
        if (patch.properties) merge_properties(line.properties, *patch.properties);
    });
    return EditOutcome{};
}

CoreResult<EditOutcome> delete_relationship(Model& model, Op::DeleteRelationship op) {
    auto removed = std::erase_if(model.relationships, [&](const auto& line) { return line->id == op.id; });
    if (removed == 0) return std::unexpected(CoreError::not_found(fmt::format("relationship '{}'", op.id)));
    // Views keep an entry for a relationship under its id, so id "r7" is looked up as "points.r7".
    // It has to go with the relationship, or the views would hold entries for an id that no longer
    // exists.
    std::string key = fmt::format("points.{}", op.id);
    for (auto& slot : model.views) {
        // Views without the entry are passed over, so model::edit is not called for a record that
        // would stay the same.
        if (!slot->properties.contains(key)) continue;
        model::edit(slot, [&](model::View& view) { view.properties.erase(key); });
    }
    return EditOutcome{};
}

} // namespace quav::core::edit::branch
