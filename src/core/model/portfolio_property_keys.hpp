// The property keys of what an application costs, read by the portfolio.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kCostAnnual = "cost.annual";
inline constexpr std::string_view kCostCurrency = "cost.currency";

} // namespace quav::core::model
