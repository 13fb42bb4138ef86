// What the benchmark programs share: a fixed pseudo-random sequence, so every machine and
// every run measures the same generated model, and the model form kept in version texts.
#pragma once

#include "core/model/model.hpp"

#include <cstddef>
#include <cstdint>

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

} // namespace quav::bench
