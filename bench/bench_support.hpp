// What the benchmark programs share: a fixed pseudo-random sequence, so every machine and
// every run measures the same generated model, the model form kept in version texts, and the
// two ways a figure is read off a run (heap growth, median time).
#pragma once

#include "core/model/model.hpp"

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quav::bench {

class Sequence {
public:
    explicit Sequence(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return state_ >> 33;
    }
    std::size_t below(std::size_t count) { return static_cast<std::size_t>(next() % count); }

private:
    std::uint64_t state_;
};

// A version's or draft's text holds the model without its own versions and drafts.
inline core::model::Model without_history(core::model::Model model) {
    model.versions.clear();
    model.drafts.clear();
    return model;
}

// Bytes the allocator has handed out and not had back: what a step left behind on the heap.
inline std::size_t heap_in_use() { return mallinfo2().uordblks; }

// The upper median, so that a single slow outlier in a short run cannot move it.
inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::ranges::sort(values);
    return values[values.size() / 2];
}

} // namespace quav::bench
