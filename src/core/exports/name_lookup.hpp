// The display name of an element id for the text exports: the first element in model order
// with that id gives its name, an id no element has is shown as it stands. Built once per export
// so a report of thousands of rows does not search the element list for every cell.
#pragma once

#include "core/model/model.hpp"

#include <string>
#include <string_view>
#include <unordered_map>

namespace quav::core::exports {

class NameLookup {
public:
    explicit NameLookup(const model::Model& model);
    [[nodiscard]] std::string_view name_of(std::string_view id) const;
    [[nodiscard]] const model::Element* element(std::string_view id) const;

private:
    std::unordered_map<std::string_view, const model::Element*> first_by_id_;
};

} // namespace quav::core::exports
