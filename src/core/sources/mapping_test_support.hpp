// Looking an element of an import result up by id, for the mapping tests.
#pragma once

#include "core/merge/import_result.hpp"

#include <string_view>

namespace quav::core::sources::testing {

inline const model::Element* find(const merge::ImportResult& result, std::string_view id) {
    for (const auto& element : result.elements)
        if (element.id == id) return &element;
    return nullptr;
}

} // namespace quav::core::sources::testing
