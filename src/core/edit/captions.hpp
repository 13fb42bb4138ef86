// Captions and look-ups over the model for the labels of the undo history and for placing
// elements: an element's name, a line's caption, a counted noun, and a few tests on what an
// edit touches. Plain functions without state; ids that name nothing fall back to the id itself
// (or to "line"), so none of them fails.
#pragma once

#include "core/model/model.hpp"
#include "core/model/node.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quav::core::edit {

// An index of elements by id, keyed by views into the model's own ids.
using ElementsById = std::unordered_map<std::string_view, const model::Element*>;
using IdSet = std::unordered_set<std::string_view>;

// The name of the first element with `id`, or `id` itself.
[[nodiscard]] std::string element_name_or_id(const model::SharedList<model::Element>& elements, std::string_view id);

// The name of the first view with `id`, or `id` itself.
[[nodiscard]] std::string view_name_or_id(const model::Model& model, std::string_view id);

// "{source} → {target}" with the element names of the first relationship with `id`; "line"
// when there is none.
[[nodiscard]] std::string relationship_caption(const model::Model& model, std::string_view id);

// The labels call the caption of a line its description.
[[nodiscard]] inline std::string line_description(const model::Model& model, std::string_view id) {
    return relationship_caption(model, id);
}

// "1 box" for one, "{count} boxes" for any other count, 0 included.
[[nodiscard]] std::string count_phrase(std::uint64_t count, std::string_view singular, std::string_view plural);

[[nodiscard]] inline std::string count_noun(std::uint64_t count, std::string_view singular, std::string_view plural) {
    return count_phrase(count, singular, plural);
}

// True when every key begins with "style." (byte for byte); true for an empty map.
[[nodiscard]] bool only_style_keys(const base::json::TextMap& properties);

// True when some id names a known element that is not skipped and is no pipeline.
[[nodiscard]] bool any_non_pipeline(std::span<const std::string> ids, const ElementsById& elements, const IdSet& skip);

// True when, for some id naming a known element, "{name} {technology}" lower-cased contains one
// of `words` (which the caller gives in lower case).
[[nodiscard]] bool any_mentions(std::span<const std::string> ids, const ElementsById& elements,
                                std::span<const std::string_view, 8> words);

// An element shown with its members on the reference architecture.
struct StackGroup {
    std::string element;
    std::vector<std::string> members;
    bool collapsed = false;
};

inline constexpr double kGroupHeaderHeight = 40;
inline constexpr double kGroupRowHeight = 102;
inline constexpr double kGroupColumnOffset = 220;
inline constexpr double kEmptyGroupHeight = 84;

// Appends a node for the group and, collapsed or not, one per member (in two columns when
// shown open); a collapsed group with members joins `collapsed`. Returns the height used.
double stack_group(const StackGroup& group, double x, double y, std::vector<model::Node>& nodes,
                   std::vector<std::string>& collapsed);

} // namespace quav::core::edit
