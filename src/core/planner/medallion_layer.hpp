// The medallion layer a lakehouse table, dataset or schema belongs to, judged from names alone:
// its own name or those of its schema and catalog. The planner puts storage elements into the
// bronze, silver or gold lane by it.
#pragma once

#include "core/vocabulary/lane.hpp"

#include <span>
#include <string_view>

namespace quav::core::planner {

// Bronze, silver or gold, or storage when no word decides. The names are lower-cased and cut
// into words (runs of ASCII letters and digits); an explicit layer word anywhere beats every
// hint word, bronze beats silver beats gold, and the hint lists are tried in a fixed order:
// data-vault words (silver), mart and report words (gold), landing words (bronze), cleaning
// words (silver).
[[nodiscard]] vocabulary::Lane medallion_layer(std::span<const std::string_view> names);

} // namespace quav::core::planner
