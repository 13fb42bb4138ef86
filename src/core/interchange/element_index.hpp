// The model's elements by id, the first element of each id winning as in the model's own
// look-ups, built once per export or import step: the model keeps no index, and a scan per
// look-up made a 10,000-shape export quadratic.
#pragma once

#include "core/model/model.hpp"

#include <string_view>
#include <unordered_map>

namespace quav::core::interchange {

class ElementIndex {
public:
    explicit ElementIndex(const model::Model& model) {
        by_id_.reserve(model.elements.size());
        for (const auto& element : model.elements) by_id_.try_emplace(element->id, element.get());
    }

    [[nodiscard]] const model::Element* find(std::string_view id) const {
        auto found = by_id_.find(id);
        return found == by_id_.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<std::string_view, const model::Element*> by_id_;
};

} // namespace quav::core::interchange
