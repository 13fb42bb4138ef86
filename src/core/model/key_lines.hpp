// What tells foreign-key lines apart from the rest: a key may point at its own table, and two
// keys between the same two tables differ by their column pairs.
#pragma once

#include "base/json/record.hpp"
#include "core/model/boxed_text_map.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <string_view>

namespace quav::core::model {

// A foreign key may point at its own table (an employee's manager): a line that records column
// pairs, or of the kind data models give their keys. Every other line needs two ends.
[[nodiscard]] bool may_point_at_itself(vocabulary::RelKind kind, const base::json::TextMap& properties);
[[nodiscard]] bool may_point_at_itself(vocabulary::RelKind kind, const BoxedTextMap& properties);

// The column pairs a line records ("from>to,…"), empty when it records none.
[[nodiscard]] std::string_view column_pairs_of(const base::json::TextMap& properties);
[[nodiscard]] std::string_view column_pairs_of(const BoxedTextMap& properties);

// What keeps a line apart from others of the same ends and kind: its column pairs and the
// message it carries, both empty for a line that folds with the rest. Two keys of one column
// pair that an entity diagram names apart ("places", "ships to") stay two lines. The texts
// view into the properties.
struct LineDistinction {
    std::string_view pairs;
    std::string_view message;

    [[nodiscard]] bool empty() const { return pairs.empty() && message.empty(); }
    friend auto operator<=>(const LineDistinction&, const LineDistinction&) = default;
};

[[nodiscard]] LineDistinction line_distinction_of(const base::json::TextMap& properties);
[[nodiscard]] LineDistinction line_distinction_of(const BoxedTextMap& properties);

} // namespace quav::core::model
