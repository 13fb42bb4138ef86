/*
 * Reads members and texts out of a parsed value, testing types first so that a mismatch yields a
 * fallback. The array lookup builds on the plain member lookup; both return references, while the
 * other functions return new strings.
 */
#include "base/json/json_texts.hpp"

#include "base/json/writer.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>

namespace quav::base::json {

std::string json_text_or_empty(const Value& value, std::string_view key) {
    if (!value.is_object()) return {};
    const auto found = value.find(key);
    if (found == value.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

const Value& member_or_null(const Value& value, std::string_view key) {
    // Static because it is returned by reference; a member that is found lives only as long as
    // `value`.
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

std::optional<std::string> json_whole_number_text(const Value& value) {
    // Tested first because `is_number_integer` also holds for unsigned values: 9223372036854775808
    // must give none here, not be dumped below.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<std::int64_t>::max()}
                   ? std::optional<std::string>(value.dump())
                   : std::nullopt;
    if (value.is_number_integer()) return value.dump();
    if (!value.is_number_float()) return std::nullopt;
    // NaN fails the `trunc` comparison and infinity the range check, so the cast below stays
    // defined; it turns 4.0 into "4".
    const double number = value.get<double>();
    // 2^63 is the first double beyond the signed range.
    if (number != std::trunc(number) || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
        return std::nullopt;
    return std::to_string(static_cast<std::int64_t>(number));
}

} // namespace quav::base::json
