/*
 * Reads from a line's properties the texts that set it apart from similar lines, and decides
 * whether it may start and end at one element. The templates hold the logic once for both map
 * types. Results are views into the map's text, so they must not outlive it.
 */
#include "core/model/key_lines.hpp"

#include "core/model/property_keys.hpp"

namespace quav::core::model {

namespace {

template <class Map>
std::string_view pairs_in(const Map& properties) {
    const auto found = properties.find(kColumnPairs);
    // A missing key and an empty text give the same result, so callers need only test for empty.
    return found == properties.end() ? std::string_view() : std::string_view(found->second);
}

template <class Map>
LineDistinction distinction_in(const Map& properties) {
    const auto found = properties.find(kMessage);
    return {pairs_in(properties), found == properties.end() ? std::string_view() : std::string_view(found->second)};
}

} // namespace

LineDistinction line_distinction_of(const base::json::TextMap& properties) { return distinction_in(properties); }
LineDistinction line_distinction_of(const BoxedTextMap& properties) { return distinction_in(properties); }

std::string_view column_pairs_of(const base::json::TextMap& properties) { return pairs_in(properties); }
std::string_view column_pairs_of(const BoxedTextMap& properties) { return pairs_in(properties); }

// Either sign is enough: a references line needs no recorded pairs.
bool may_point_at_itself(vocabulary::RelKind kind, const base::json::TextMap& properties) {
    return kind == vocabulary::RelKind::references || !column_pairs_of(properties).empty();
}
bool may_point_at_itself(vocabulary::RelKind kind, const BoxedTextMap& properties) {
    return kind == vocabulary::RelKind::references || !column_pairs_of(properties).empty();
}

} // namespace quav::core::model
