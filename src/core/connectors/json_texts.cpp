/*
 * Lets lenient reads be chained without copying: each function returns a reference into its
 * argument or to a static fallback, so a hit lives only as long as the value passed in.
 */
#include "core/connectors/json_texts.hpp"

#include "base/json/full_value.hpp"

namespace quav::core::connectors {

const base::json::Value& json_member(const base::json::Value& value, std::string_view key) {
    static const base::json::Value kNull;
    if (!value.is_object()) return kNull;
    const auto found = value.find(key);
    return found == value.end() ? kNull : *found;
}

const base::json::Value& json_array_or_empty(const base::json::Value& value) {
    static const base::json::Value kEmpty = base::json::Value::array();
    return value.is_array() ? value : kEmpty;
}

} // namespace quav::core::connectors
