// The property keys the assessment room writes and reads: how a suggested line passes columns through,
// whether its evidence has gone stale, and the outcome of profiling a table.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kAssessPassthroughClass = "assess.passthrough.class";
inline constexpr std::string_view kAssessStale = "assess.stale";

inline constexpr std::string_view kProfileAt = "profile.at";
inline constexpr std::string_view kProfileResult = "profile.result";
inline constexpr std::string_view kProfileViolated = "profile.violated";

} // namespace quav::core::model
