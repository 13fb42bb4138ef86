// The property keys of an application's fit, lifecycle dates and cost, read by the portfolio.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kApmBusinessFit = "apm.business_fit";
inline constexpr std::string_view kApmCriticality = "apm.criticality";
inline constexpr std::string_view kApmTechnicalFit = "apm.technical_fit";
inline constexpr std::string_view kApmTime = "apm.time";

inline constexpr std::string_view kLifecyclePlan = "lifecycle.plan";
inline constexpr std::string_view kLifecycleLive = "lifecycle.live";
inline constexpr std::string_view kLifecycleSunset = "lifecycle.sunset";
inline constexpr std::string_view kLifecycleRetire = "lifecycle.retire";

inline constexpr std::string_view kCostAnnual = "cost.annual";
inline constexpr std::string_view kCostCurrency = "cost.currency";

} // namespace quav::core::model
