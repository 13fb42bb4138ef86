// What every mapping of outside answers must keep, whatever the answer: ids non-empty and
// unique, and every view member among the elements; and the items of an answer that may be a
// list or a single object.
#pragma once

#include "core/merge/import_result.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <set>
#include <string_view>
#include <vector>

namespace quav::fuzz {

inline void check_import(const core::merge::ImportResult& result) {
    std::set<std::string_view> ids;
    for (const auto& element : result.elements) {
        require(!element.id.empty(), "an element without id");
        require(ids.insert(element.id).second, "an element id twice");
    }
    for (const auto& view : result.views)
        for (const auto& member : view.element_ids) require(ids.contains(member), "a view member that is no element");
}

inline std::vector<base::json::Value> items(const base::json::Value& value) {
    if (value.is_array()) return {value.begin(), value.end()};
    return {value};
}

} // namespace quav::fuzz
