// Elements by id for the heuristics that look up many ids in one pass; the model's own look-up
// scans the list, which made a run over ten thousand tables quadratic. The first element with
// an id wins, as with the model's look-up.
#pragma once

#include "core/model/model.hpp"

#include <string_view>
#include <unordered_map>

namespace quav::core::assess {

class ElementIndex {
public:
    explicit ElementIndex(const model::Model& model) {
        by_id_.reserve(model.elements.size());
        for (const auto& element : model.elements) by_id_.try_emplace(element->id, element.get());
    }

    [[nodiscard]] const model::Element* find(std::string_view id) const {
        const auto found = by_id_.find(id);
        return found == by_id_.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<std::string_view, const model::Element*> by_id_;
};

} // namespace quav::core::assess
