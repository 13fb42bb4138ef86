/*
 * Filters JSON arrays down to views of their strings; json_schema_type_names works on the list
 * collect_json_strs returns, so both treat odd input alike.
 */
#include "core/sources/json_schema_steps.hpp"

#include "base/json/full_value.hpp"

namespace quav::core::sources {

std::vector<std::string_view> collect_json_strs(const base::json::Value* array) {
    std::vector<std::string_view> texts;
    if (array == nullptr || !array->is_array()) return texts;
    // get_ref gives the string inside the tree; a copy would leave the view dangling.
    for (const base::json::Value& item : *array)
        if (item.is_string()) texts.emplace_back(item.get_ref<const std::string&>());
    return texts;
}

std::vector<std::string_view> json_schema_type_names(const base::json::Value& items) {
    std::vector<std::string_view> names;
    for (const std::string_view name : collect_json_strs(&items))
        if (name != "null") names.push_back(name);
    return names;
}

} // namespace quav::core::sources
