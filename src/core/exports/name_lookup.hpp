// The display name of an element id for the text exports: the first element in model order
// with that id gives its name, an id no element has is shown as it stands. Built once per export
// over the lineage walks' index, so a report of thousands of rows searches no list per cell.
#pragma once

#include "core/model/lookup.hpp"
#include "core/model/model.hpp"

#include <string_view>
#include <vector>

namespace quav::core::exports {

class NameLookup {
public:
    explicit NameLookup(const model::Model& model) : elements_(model) {}
    [[nodiscard]] std::string_view name_of(std::string_view id) const;
    [[nodiscard]] const model::Element* element(std::string_view id) const { return elements_.find(id); }
    // As model::ancestor_ids, through the index.
    [[nodiscard]] std::vector<std::string_view> ancestors(std::string_view id) const { return elements_.ancestors(id); }

private:
    model::ElementIndex elements_;
};

} // namespace quav::core::exports
