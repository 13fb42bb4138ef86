// Where a source reader collects what it reads before handing one ImportResult to the merge. A
// reader meets the same table, job or link many times (several pages of an API, lineage rows,
// catalog paths); here they become one element per id and one relationship per (source, target,
// kind). Both maps are ordered, so the result does not depend on the order things were met in.
#pragma once

#include "base/json/record.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/element.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quav::core::merge {

struct RelationshipEntry {
    std::string label;
    base::json::TextMap properties;
    std::set<std::string, std::less<>> evidence;
};

struct RelationshipKey {
    std::string source;
    std::string target;
    vocabulary::RelKind kind = vocabulary::RelKind::uses;

    friend auto operator<=>(const RelationshipKey& a, const RelationshipKey& b) {
        return std::tie(a.source, a.target, a.kind) <=> std::tie(b.source, b.target, b.kind);
    }
    friend bool operator==(const RelationshipKey&, const RelationshipKey&) = default;
};

struct ImportAccumulator {
    explicit ImportAccumulator(std::string tool_name) : tool(std::move(tool_name)) {}

    // Becomes the technology of every relationship of the result.
    std::string tool;
    std::map<std::string, model::Element, std::less<>> elements;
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

// Elements in id order, relationships in key order with their evidence joined, the views
// narrowed to the elements found (each once) and the empty ones dropped.
[[nodiscard]] ImportResult finish_import(ImportAccumulator accumulator, std::string source,
                                         std::vector<std::string> scope, std::vector<ImportViewSpec> views);

} // namespace quav::core::merge
