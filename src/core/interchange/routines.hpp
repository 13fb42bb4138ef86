// Small routines that live with the interchange code but serve the edit engine's import step,
// the assistant and the zip reader: slugs of diagram names, moved bend points, trimmed names,
// kind words, the new-line test of change summaries, element search ranks.
#pragma once

#include "core/model/model.hpp"
#include "core/model/view_membership.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quav::core::interchange {

// Lower-cased; letters and digits kept, each run of other characters one "-", none at either
// end; "diagram" when nothing is left. "Sales & Orders (v2)" gives "sales-orders-v2".
[[nodiscard]] std::string diagram_slug(std::string_view name);

// "x,y;x,y" moved by (dx, dy), each coordinate rounded half away from zero; pieces that do not
// read as a point are dropped.
[[nodiscard]] std::string shift_points(std::string_view points, double dx, double dy);

// The text without white space at both ends, or none when nothing is left.
[[nodiscard]] std::optional<std::string> trimmed_or_none(std::string text);

[[nodiscard]] std::optional<std::string> element_kind_word(vocabulary::ElementKind kind);
[[nodiscard]] std::optional<std::string> rel_kind_word(vocabulary::RelKind kind);

// (source, target, kind in its CamelCase form: "Uses", "DataFlow" ...).
using RelationshipKey = std::tuple<std::string, std::string, std::string>;
[[nodiscard]] RelationshipKey relationship_key(const model::Relationship& relationship);
[[nodiscard]] bool relationship_is_new(const std::set<RelationshipKey>& known, const model::Relationship& relationship);

// 0: the words are the whole name; 1: every word is in the name; 2: every word is somewhere in
// name, id, technology or description; none otherwise. The words come lower-cased.
[[nodiscard]] std::optional<int> search_rank(const std::vector<std::string>& words, const model::Element& element);

[[nodiscard]] bool relationship_within(const std::set<std::string, std::less<>>& ids,
                                       const model::Relationship& relationship);

// "{context}: {message}".
[[nodiscard]] std::string context_message(std::string_view context, std::string message);

} // namespace quav::core::interchange
