// The three rules every assessment heuristic and the profiling results share: how evidence
// becomes a score and a tier, how a suggestion joins a list that may already hold its id, and
// the order in which suggestions are shown.
#pragma once

#include "core/assess/records.hpp"

#include <vector>

namespace quav::core::assess {

// 1 - prod(1 - w) over the weights, each clamped to 0..1; a NaN weight counts 0, so one bad
// weight cannot turn the whole score into NaN. No evidence scores 0.
[[nodiscard]] double score_evidence(const std::vector<Evidence>& evidence);

// confirmed from 0.95, strong from 0.8, probable from 0.6, else hint.
[[nodiscard]] Tier tier_for(double score);

// Score and tier recomputed from the suggestion's evidence.
void rescore(Suggestion& suggestion);

// Folds the evidence of `incoming` whose signals the listed suggestion of the same id lacks into
// it and rescores it; appends `incoming` unchanged when the list has no such id.
void merge_suggestion(std::vector<Suggestion>& list, Suggestion incoming);

// Higher score first (IEEE total order), then id in byte order.
[[nodiscard]] bool comes_before(const Suggestion& a, const Suggestion& b);

// Stable: suggestions that compare equal keep their order.
void sort_suggestions(std::vector<Suggestion>& list);

} // namespace quav::core::assess
