// The 21 relationship kinds. A kind gives the label and verb the pages write on a line that has
// no label of its own (and the exports use as the relationship's verb), and whether such lines
// are drawn dashed. Written as its name; read from a name or a single-key object through the
// JSON layer, like element kinds.
#pragma once

#include "base/json/error.hpp"
#include "base/json/value.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quav::core::vocabulary {

// Declared order is the index, the catalogue's order and the order a reading error lists.
enum class RelKind : std::uint8_t {
    uses,
    calls,
    data_flow,
    reads,
    writes,
    publishes,
    subscribes,
    depends_on,
    deployed_on,
    connects_to,
    realizes,
    serves,
    triggers,
    references,
    owned_by,
    governed_by,
    constrains,
    describes,
    extends,
    annotates,
    implements,
};

inline constexpr std::size_t kRelKindCount = 21;

struct RelKindDescriptor {
    RelKind kind = RelKind::uses;
    std::string_view label;
    std::string_view verb;
    bool dashed = false; // drawn dashed unless the line's own style names another dash
    std::string_view description;
};

[[nodiscard]] std::span<const std::string_view> json_variant_names(const RelKind*);
[[nodiscard]] std::span<const RelKind> all_rel_kinds();

[[nodiscard]] std::string_view name(RelKind kind);
// The name as a new text.
[[nodiscard]] std::string rel_kind_string(RelKind kind);

[[nodiscard]] std::optional<RelKind> find_rel_kind(std::string_view text);
[[nodiscard]] base::json::Result<RelKind> rel_kind_from_str(std::string_view text);
[[nodiscard]] base::json::Result<RelKind> rel_kind_from_value(const base::json::Value& value);

[[nodiscard]] const RelKindDescriptor& rel_kind_descriptor(RelKind kind);
[[nodiscard]] std::span<const RelKindDescriptor> rel_kind_descriptors();

[[nodiscard]] std::string_view rel_kind_label(RelKind kind);
[[nodiscard]] std::string_view rel_kind_verb(RelKind kind);
[[nodiscard]] bool is_dashed(RelKind kind);

} // namespace quav::core::vocabulary
