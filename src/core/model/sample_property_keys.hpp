// The property keys only the sample models write: decision records, capability maturity, costs.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kAdrAuthor = "adr.author";
inline constexpr std::string_view kAdrContext = "adr.context";
inline constexpr std::string_view kAdrDecision = "adr.decision";

inline constexpr std::string_view kCapImportance = "cap.importance";
inline constexpr std::string_view kCapMaturity = "cap.maturity";
inline constexpr std::string_view kCapTargetMaturity = "cap.target_maturity";

inline constexpr std::string_view kCostDbus = "cost.dbus";
inline constexpr std::string_view kCostListUsd = "cost.list_usd";

inline constexpr std::string_view kPbiSource = "pbi.source";

inline constexpr std::string_view kStateShow = "state.show";

inline constexpr std::string_view kUcFormat = "uc.format";
inline constexpr std::string_view kUcTagLayer = "uc.tag.layer";

} // namespace quav::core::model
