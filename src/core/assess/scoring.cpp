/*
 * Combines evidence weights into a score, maps scores to tiers and keeps suggestion lists merged
 * and ordered. Merging goes through rescore, so a suggestion that gains evidence gets a score and
 * tier that match it.
 */
#include "core/assess/scoring.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace quav::core::assess {

namespace {

// The IEEE 754 totalOrder key of a double as a signed integer: -NaN < -inf < ... < -0 < +0 <
// ... < +inf < +NaN.
std::int64_t total_order_key(double value) {
    const auto bits = std::bit_cast<std::int64_t>(value);
    // Negative doubles grow in magnitude as their bits grow, so their lower 63 bits are flipped to
    // reverse them. -0.0 becomes -1 and +0.0 stays 0, which puts them side by side in the right
    // order.
    return bits < 0 ? bits ^ INT64_MAX : bits;
}

bool has_signal(const Suggestion& suggestion, const std::string& signal) {
    return std::ranges::any_of(suggestion.evidence, [&](const Evidence& item) { return item.signal == signal; });
}

} // namespace

double score_evidence(const std::vector<Evidence>& evidence) {
    double remaining = 1.0;
    for (const Evidence& item : evidence) {
        const double weight = std::isnan(item.weight) ? 0.0 : std::clamp(item.weight, 0.0, 1.0);
        remaining *= 1.0 - weight;
    }
    return 1.0 - remaining;
}

Tier tier_for(double score) {
    if (score >= 0.95) return Tier::confirmed;
    if (score >= 0.8) return Tier::strong;
    if (score >= 0.6) return Tier::probable;
    return Tier::hint;
}

void rescore(Suggestion& suggestion) {
    suggestion.score = score_evidence(suggestion.evidence);
    suggestion.tier = tier_for(suggestion.score);
}

void merge_suggestion(std::vector<Suggestion>& list, Suggestion incoming) {
    const auto found = std::ranges::find(list, incoming.id, &Suggestion::id);
    if (found == list.end()) {
        list.push_back(std::move(incoming));
        return;
    }
    for (Evidence& item : incoming.evidence) {
        // A signal already present keeps its first weight, even when the incoming one is higher.
        if (!has_signal(*found, item.signal)) found->evidence.push_back(std::move(item));
    }
    rescore(*found);
}

bool comes_before(const Suggestion& a, const Suggestion& b) {
    // Comparing integer keys keeps the ordering consistent when a score is NaN, as the sort
    // requires; plain comparison of doubles would not.
    const auto ka = total_order_key(a.score);
    const auto kb = total_order_key(b.score);
    if (ka != kb) return ka > kb;
    return a.id < b.id;
}

void sort_suggestions(std::vector<Suggestion>& list) { std::ranges::stable_sort(list, comes_before); }

} // namespace quav::core::assess
