// The scoring rule and the order of assessment suggestions, as profiling re-scores them.
#pragma once

#include "core/assess/suggestion.hpp"

#include <span>
#include <vector>

namespace quav::core::assess {

// 1 - product of (1 - weight), each weight clamped to 0..1 (NaN counts 0); no evidence scores 0.
[[nodiscard]] double evidence_score(std::span<const Evidence> evidence);
// confirmed from 0.95, strong from 0.8, probable from 0.6, else hint.
[[nodiscard]] Tier score_tier(double score);
// Highest score first in the total order of floats, then id in byte order; stable.
void sort_suggestions(std::vector<Suggestion>& suggestions);

} // namespace quav::core::assess
