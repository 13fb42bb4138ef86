#include "base/json/json_texts.hpp"

#include "base/json/writer.hpp"

#include <nlohmann/json.hpp>

namespace quav::base::json {

std::string json_text_or_empty(const Value& value, std::string_view key) {
    if (!value.is_object()) return {};
    const auto found = value.find(key);
    if (found == value.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

const Value& member_or_null(const Value& value, std::string_view key) {
    static const Value null;
    if (!value.is_object()) return null;
    const auto found = value.find(key);
    return found == value.end() ? null : *found;
}

const Value& array_member_or_empty(const Value& value, std::string_view key) {
    static const Value empty = Value::array();
    const Value& found = member_or_null(value, key);
    return found.is_array() ? found : empty;
}

std::string json_value_text(const Value& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    return to_text(value, Layout::compact);
}

} // namespace quav::base::json
