#include "core/assess/suggestion_order.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace quav::core::assess {

namespace {

// IEEE 754 totalOrder as an integer key: flipping the bits of negatives makes the integer
// order of the keys the total order of the floats (-NaN < -inf < ... < -0 < +0 < ... < +NaN).
std::int64_t total_order_key(double value) {
    const auto bits = std::bit_cast<std::int64_t>(value);
    return bits < 0 ? bits ^ INT64_MAX : bits;
}

} // namespace

double evidence_score(std::span<const Evidence> evidence) {
    double missing = 1.0;
    for (const auto& item : evidence) {
        const double weight = std::isnan(item.weight) ? 0.0 : std::clamp(item.weight, 0.0, 1.0);
        missing *= 1.0 - weight;
    }
    return 1.0 - missing;
}

Tier score_tier(double score) {
    if (score >= 0.95) return Tier::confirmed;
    if (score >= 0.8) return Tier::strong;
    if (score >= 0.6) return Tier::probable;
    return Tier::hint;
}

void sort_suggestions(std::vector<Suggestion>& suggestions) {
    std::ranges::stable_sort(suggestions, [](const Suggestion& a, const Suggestion& b) {
        const auto ka = total_order_key(a.score);
        const auto kb = total_order_key(b.score);
        if (ka != kb) return ka > kb;
        return a.id < b.id;
    });
}

} // namespace quav::core::assess
