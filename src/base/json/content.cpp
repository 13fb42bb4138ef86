/*
 * Resolves a buffered record's tag to a position in the caller's `names`, handing each refusal
 * back as an error, and words the error for a pair cut short.
 */
#include "base/json/content.hpp"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

namespace quav::base::json {

// `given` counts the items read before the array ended: `[5]` gives 1.
std::string pair_invalid_length(int given) { return fmt::format("invalid length {}, expected a tuple of size 2", given); }

Result<std::size_t> read_tag(const Value& object, std::string_view tag, std::span<const std::string_view> names,
                             std::string_view expecting) {
    ValueSource probe(object);
    if (!object.is_object()) return std::unexpected(probe.wrong_type(expecting));
    const auto& members = object.get_ref<const Value::object_t&>();
    const auto found = members.find(std::string(tag));
    if (found == members.end()) return std::unexpected(Error{fmt::format("missing field `{}`", tag)});
    const Value& value = found->second;
    if (value.is_string()) {
        const auto& name = value.get_ref<const std::string&>();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return i;
        }
        // Text is matched by name alone, so "1" is not read as index 1.
        return std::unexpected(Error{unknown_variant(name, names)});
    }
    // A tag may also be the variant's position in the table, wherever the record arrives from.
    if (value.is_number_unsigned()) {
        const auto index = value.get<std::uint64_t>();
        // Compared before the cast, so no large number is narrowed into range: with three names, 2
        // passes and 3 is refused.
        if (index < names.size()) return static_cast<std::size_t>(index);
        return std::unexpected(Error{invalid_value(fmt::format("integer `{}`", index),
                                                   fmt::format("variant index 0 <= i < {}", names.size()))});
    }
    // Negative numbers, fractions, null, booleans and containers end here, reported against the
    // tag's own value rather than the object.
    ValueSource tag_source(value);
    return std::unexpected(tag_source.wrong_type("variant identifier"));
}

} // namespace quav::base::json
