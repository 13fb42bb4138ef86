// The property keys of a view the reference-architecture planner lays out in lanes.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kLanes = "lanes";

inline constexpr std::string_view kLinesRoute = "lines.route";

inline constexpr std::string_view kRefPlanner = "ref.planner";

} // namespace quav::core::model
