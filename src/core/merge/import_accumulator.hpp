// Where a source reader collects what it reads before handing one ImportResult to the merge. A
// reader meets the same table, job or link many times (several pages of an API, lineage rows,
// catalog paths); here they become one element per id and one relationship per (source, target,
// kind). Both maps are ordered, so the result does not depend on the order things were met in.
#pragma once

#include "base/json/record.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/element.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <memory_resource>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quav::core::merge {

struct RelationshipEntry {
    std::string label;
    base::json::TextMap properties;
    // Sorted, each note once. Nearly always one note or none, so a vector, not a set.
    std::vector<std::string> evidence;
};

// The ends view the accumulator's own copy of each id (`ends`): an id that is the end of many
// relationships is held once while reading, not once per relationship end.
struct RelationshipKey {
    std::string_view source;
    std::string_view target;
    vocabulary::RelKind kind = vocabulary::RelKind::uses;

    friend auto operator<=>(const RelationshipKey& a, const RelationshipKey& b) {
        return std::tie(a.source, a.target, a.kind) <=> std::tie(b.source, b.target, b.kind);
    }
    friend bool operator==(const RelationshipKey&, const RelationshipKey&) = default;
};

// The accumulator's elements by id; the map's nodes come from the accumulator's own arena.
using ImportElements = std::pmr::map<std::string, model::Element, std::less<>>;

struct ImportAccumulator {
    explicit ImportAccumulator(std::string tool_name);

    ImportAccumulator(ImportAccumulator&&) = default;
    // The element map must not outlive the arena it allocates from, which a member-wise move
    // assignment would free first.
    ImportAccumulator& operator=(ImportAccumulator&&) = delete;

    // Becomes the technology of every relationship of the result.
    std::string tool;
    // The element map's nodes live in an arena of their own, handed back whole once
    // finish_import has moved the elements out and before the result's relationships are laid
    // out: a large run never holds its element nodes beside the whole result.
    std::unique_ptr<std::pmr::memory_resource> element_nodes;
    ImportElements elements;
    // Each relationship end once, with the number of relationship ends that view it.
    std::map<std::string, std::size_t, std::less<>> ends;
    std::map<RelationshipKey, RelationshipEntry> relationships;
};

// The first element added under an id wins whole; the id comes back either way.
std::string add_element(ImportAccumulator& accumulator, model::Element element);

// Null when refused: an empty end, or both ends the same. The first non-empty label wins; a
// non-empty note joins the evidence.
RelationshipEntry* add_relationship(ImportAccumulator& accumulator, vocabulary::RelKind kind, std::string_view source,
                                    std::string_view target, std::string_view label, std::string note);
RelationshipEntry* add_relationship_str(ImportAccumulator& accumulator, vocabulary::RelKind kind,
                                        std::string_view source, std::string_view target, std::string_view label,
                                        std::string_view note);

// A `references` from child to parent table, its column pairs listed once each ("child>parent",
// comma separated, first seen first), n:1 unless the reader chose otherwise.
void add_foreign_key(ImportAccumulator& accumulator, std::string_view child, std::string_view parent,
                     std::string_view child_column, std::string_view parent_column);

[[nodiscard]] const model::Element* find_import_element(const ImportAccumulator& accumulator, std::string_view id);

// The ids that name an accumulated element, each at its first place; every finished import's
// views are narrowed so.
[[nodiscard]] std::vector<std::string> keep_known_view_ids(const ImportAccumulator& accumulator,
                                                           std::vector<std::string> ids);

// Elements in id order, relationships in key order with their evidence joined, the views
// narrowed to the elements found (each once) and the empty ones dropped.
[[nodiscard]] ImportResult finish_import(ImportAccumulator accumulator, std::string source,
                                         std::vector<std::string> scope, std::vector<ImportViewSpec> views);

} // namespace quav::core::merge
