// One body for the schema readers' fuzz targets: the bytes through one reader directly, then
// through the whole frame in that format (tidying and the build), whose result must hold only
// references between the tables it built and one view listing each table once.
#pragma once

#include "core/schema/schema_import.hpp"
#include "fuzz_record.hpp"

#include <set>
#include <string>
#include <string_view>

namespace quav::fuzz {

inline void check_schema_import(std::string_view text, core::schema::Format format) {
    auto result = core::schema::import_schema_text(text, format, "Fuzz");
    if (!result) {
        require(!result.error().text().empty(), "a refusal without a message");
        return;
    }
    std::set<std::string> ids;
    for (const auto& element : result->elements) ids.insert(element.id);
    for (const auto& relationship : result->relationships) {
        require(ids.contains(relationship.source) && ids.contains(relationship.target), "a relationship to nowhere");
    }
    require(result->views.size() == 1, "not one view");
    std::set<std::string> shown(result->views[0].element_ids.begin(), result->views[0].element_ids.end());
    require(shown.size() == result->views[0].element_ids.size(), "a view that lists an element twice");
}

} // namespace quav::fuzz
