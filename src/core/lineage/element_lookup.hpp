// The model's elements by id for the lineage walks, which look elements and their parent
// chains up thousands of times per call: model/lookup.hpp scans the list each time, which on a
// 10,000-table model turns a millisecond trace into seconds. Built once per call from the
// model, read-only after; the first element of an id wins, as in every look-up by id.
#pragma once

#include "core/model/model.hpp"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::lineage {

class ElementLookup {
public:
    explicit ElementLookup(const model::Model& model);

    [[nodiscard]] const model::Element* find(std::string_view id) const;
    [[nodiscard]] bool contains(std::string_view id) const { return by_id_.contains(id); }

    // As model::ancestor_ids: nearest first, ending before a repeat, at a parent that names no
    // element (which is the last entry) or at an element without parent.
    [[nodiscard]] std::vector<std::string_view> ancestors(std::string_view id) const;

private:
    std::unordered_map<std::string_view, const model::Element*> by_id_;
};

} // namespace quav::core::lineage
