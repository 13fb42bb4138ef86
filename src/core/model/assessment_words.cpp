/*
 * Supplies the JSON words for the assessment enumerations from constant arrays in which a word's
 * position is its enumerator's number. The parameter of each overload serves only to select the
 * enumeration by type, so a null pointer will do, and the returned span views storage that lasts
 * for the whole program.
 */
#include "core/model/assessment_words.hpp"

#include <array>

namespace quav::core::model {
namespace {

constexpr std::array<std::string_view, 3> kDepthNames{"metadata", "lineage", "profiling"};
constexpr std::array<std::string_view, 6> kChangeKindNames{"rename_confirmed", "rename_proposed", "replaced",
                                                           "table_renamed",    "added",           "dropped"};
constexpr std::array<std::string_view, 3> kSuggestionKindNames{"foreign_key", "rename", "collapse_hop"};
constexpr std::array<std::string_view, 4> kTierNames{"hint", "probable", "strong", "confirmed"};
constexpr std::array<std::string_view, 4> kCopyKindNames{"pure_copy", "projection", "filtered_copy", "transform"};

// The last enumerator plus one must equal the array's length: profiling is 2, so three words. This
// checks the count alone; two swapped words would still compile and change what stored texts mean.
static_assert(kDepthNames.size() == static_cast<std::size_t>(Depth::profiling) + 1);
static_assert(kChangeKindNames.size() == static_cast<std::size_t>(ChangeKind::dropped) + 1);
static_assert(kSuggestionKindNames.size() == static_cast<std::size_t>(SuggestionKind::collapse_hop) + 1);
static_assert(kTierNames.size() == static_cast<std::size_t>(Tier::confirmed) + 1);
static_assert(kCopyKindNames.size() == static_cast<std::size_t>(CopyKind::transform) + 1);

} // namespace

std::span<const std::string_view> json_variant_names(const Depth*) { return kDepthNames; }
std::span<const std::string_view> json_variant_names(const ChangeKind*) { return kChangeKindNames; }
std::span<const std::string_view> json_variant_names(const SuggestionKind*) { return kSuggestionKindNames; }
std::span<const std::string_view> json_variant_names(const Tier*) { return kTierNames; }
std::span<const std::string_view> json_variant_names(const CopyKind*) { return kCopyKindNames; }

} // namespace quav::core::model
