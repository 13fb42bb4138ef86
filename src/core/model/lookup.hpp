// Look-ups by id. The model keeps no index: each look-up scans its list in order, so when two
// records share an id the first one is found. The pointers returned point into the model's
// shared records and stay valid while the model (or any copy) holds those records. A pass that
// looks up many ids builds one ElementIndex instead.
#pragma once

#include "base/id_table.hpp"
#include "core/model/core_error.hpp"
#include "core/model/model.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::model {

[[nodiscard]] const Element* find_element(const Model& model, std::string_view id);
[[nodiscard]] const Relationship* find_relationship(const Model& model, std::string_view id);
[[nodiscard]] const View* find_view(const Model& model, std::string_view id);

// Positions in the lists, for the copy-on-write edits.
[[nodiscard]] std::optional<std::size_t> element_index(const Model& model, std::string_view id);
[[nodiscard]] std::optional<std::size_t> relationship_index(const Model& model, std::string_view id);
[[nodiscard]] std::optional<std::size_t> view_index(const Model& model, std::string_view id);

// As find_*, failing with NotFound for "element '{id}'", "relationship '{id}'", "view '{id}'".
[[nodiscard]] CoreResult<const Element*> element_or_error(const Model& model, std::string_view id);
[[nodiscard]] CoreResult<const Relationship*> relationship_or_error(const Model& model, std::string_view id);
[[nodiscard]] CoreResult<const View*> view_or_error(const Model& model, std::string_view id);

// The elements by id, for the passes (exports, the assessment's heuristics, key inference, the
// lineage walks) that look ids up thousands of times: a scan per look-up made a 10,000-table
// pass quadratic, and a trace of a millisecond took seconds. Built once per pass; the first
// element of an id wins, as in the look-ups above. It points into the records of the list it
// was built from and names their positions there, so it is read while that list is unchanged.
class ElementIndex {
public:
    explicit ElementIndex(const SharedList<Element>& elements);
    explicit ElementIndex(const Model& model) : ElementIndex(model.elements) {}

    [[nodiscard]] const Element* find(std::string_view id) const;
    [[nodiscard]] bool contains(std::string_view id) const { return by_id_.contains(id); }
    // The element's position in the list, failing with NotFound for "element '{id}'".
    [[nodiscard]] CoreResult<std::size_t> position_or_error(std::string_view id) const;
    // None for an id no element has.
    [[nodiscard]] std::optional<std::size_t> position(std::string_view id) const {
        const auto* found = by_id_.find(id);
        return found == nullptr ? std::nullopt : std::optional(found->position);
    }

    // As ancestor_ids: nearest first, ending before a repeat, at a parent that names no element
    // (which is the last entry) or at an element without parent.
    [[nodiscard]] std::vector<std::string_view> ancestors(std::string_view id) const;
    // True when `ancestor` is in the chain of `id`, as by `ancestors` but without building it.
    [[nodiscard]] bool has_ancestor(std::string_view id, std::string_view ancestor) const;

private:
    struct Entry {
        const Element* element;
        std::size_t position;
    };
    base::IdTable<Entry> by_id_;
};

} // namespace quav::core::model
