// The closed word lists of the data assessment, as they stand in the assessment store. Each
// enumeration's order is its definition: the numbering, and the order in which a reading error
// lists the accepted words.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quav::core::model {

// How far a run looked.
enum class Depth : std::uint8_t { metadata, lineage, profiling };

// What a run found changed in a table since the previous run's snapshot.
enum class ChangeKind : std::uint8_t { rename_confirmed, rename_proposed, replaced, table_renamed, added, dropped };

// What a suggestion proposes.
enum class SuggestionKind : std::uint8_t { foreign_key, rename, collapse_hop };

// The confidence band of a suggestion's score, in rising confidence.
enum class Tier : std::uint8_t { hint, probable, strong, confirmed };

// How a pass-through hop copies its columns.
enum class CopyKind : std::uint8_t { pure_copy, projection, filtered_copy, transform };

std::span<const std::string_view> json_variant_names(const Depth*);
std::span<const std::string_view> json_variant_names(const ChangeKind*);
std::span<const std::string_view> json_variant_names(const SuggestionKind*);
std::span<const std::string_view> json_variant_names(const Tier*);
std::span<const std::string_view> json_variant_names(const CopyKind*);

} // namespace quav::core::model
