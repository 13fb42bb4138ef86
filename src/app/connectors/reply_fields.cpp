/*
 * Lenient readers for JSON answers, plus two text helpers. The two lookups return references,
 * either into the caller's value, which must outlive them, or to a shared static fallback.
 */
#include "app/connectors/reply_fields.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"

#include <cmath>
#include <limits>

namespace quav::app::connectors {

const base::json::Value& array_member(const base::json::Value& value, std::string_view key) {
    static const base::json::Value empty = base::json::Value::array();
    if (!value.is_object()) return empty;
    const auto found = value.find(key);
    return found != value.end() && found->is_array() ? *found : empty;
}

const base::json::Value& at_pointer(const base::json::Value& value, std::string_view pointer) {
    // Static, so that the returned reference stays valid after the call.
    static const base::json::Value null;
    const base::json::Value* at = &value;
    // Starting at 1 skips the leading slash: "/data/items" yields "data" from 1 to 5, then "items"
    // from 6 to 11, and 12 ends the loop. An empty pointer returns the whole value. Arrays are not
    // indexed; a step into one gives null.
    for (std::size_t start = 1; start <= pointer.size();) {
        std::size_t end = pointer.find('/', start);
        if (end == pointer.npos) end = pointer.size();
        if (!at->is_object()) return null;
        const auto found = at->find(pointer.substr(start, end - start));
        if (found == at->end()) return null;
        at = &*found;
        start = end + 1;
    }
    return *at;
}

std::string first_chars(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    // Advances by whole decoded characters, so the cut never splits one.
    for (std::size_t taken = 0; at < text.size() && taken < count; ++taken) at += base::decode_char(text, at).length;
    return std::string(text.substr(0, at));
}

std::optional<std::int64_t> whole_seconds(const base::json::Value& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto seconds = value.get<std::uint64_t>();
        return seconds > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(seconds);
    }
    if (!value.is_number_float()) return std::nullopt;
    const double seconds = std::trunc(value.get<double>());
    if (std::isnan(seconds)) return 0;
    // This bound is 2 to the power 63, one past the largest int64; casting such a double would be
    // undefined.
    if (seconds >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (seconds <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(seconds);
}

bool only_safe_chars(std::string_view text, std::string_view extra) {
    if (text.empty()) return false;
    for (const char c : text) {
        // Explicit ASCII ranges keep the result independent of the locale.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain && extra.find(c) == std::string_view::npos) return false;
    }
    return true;
}

} // namespace quav::app::connectors
