// Partial changes to one element or one relationship, carried by the operations that add and
// update them. Every field is optional: a field left out (or null) leaves the record's field as
// it is, so the pages can change one property without sending the whole record. What a present
// field does (trimming, clearing, replacing or merging) is the edit engine's business; these
// records hold the values exactly as they arrived.
#pragma once

#include "base/json/record.hpp"
#include "core/model/column.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::edit {

struct ElementPatch {
    std::optional<std::string> name;
    std::optional<vocabulary::ElementKind> kind;
    std::optional<std::string> description;
    std::optional<std::string> technology;
    std::optional<std::string> icon;
    // The empty text removes the parent; null never does.
    std::optional<std::string> parent;
    std::optional<std::vector<std::string>> tags;
    std::optional<base::json::TextMap> properties;
    std::optional<std::vector<model::Column>> columns;

    friend bool operator==(const ElementPatch&, const ElementPatch&) = default;
};

struct RelationshipPatch {
    std::optional<vocabulary::RelKind> kind;
    std::optional<std::string> label;
    std::optional<std::string> technology;
    // Merged key by key: an empty value removes its key.
    std::optional<base::json::TextMap> properties;

    friend bool operator==(const RelationshipPatch&, const RelationshipPatch&) = default;
};

// Object form: fields by name, none required. Array form: exactly 9 (or 4) items, null standing
// for a field left alone.
const base::json::RecordDesc& json_record(const ElementPatch*);
const base::json::RecordDesc& json_record(const RelationshipPatch*);

// The position of a patch field named exactly `key`, or none for a key the patch skips.
[[nodiscard]] std::optional<std::size_t> element_patch_field_from_str(std::string_view key);
[[nodiscard]] std::optional<std::size_t> relationship_patch_field_from_str(std::string_view key);

} // namespace quav::core::edit
