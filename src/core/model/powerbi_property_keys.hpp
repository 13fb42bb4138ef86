// The property keys the Power BI and Fabric imports write.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kFabricItem = "fabric.item";
inline constexpr std::string_view kFabricUrl = "fabric.url";

inline constexpr std::string_view kHealthError = "health.error";
inline constexpr std::string_view kHealthRunning = "health.running";

inline constexpr std::string_view kIdentityFabricItem = "key.fabric_item";

inline constexpr std::string_view kOnelakeTables = "onelake.tables";

inline constexpr std::string_view kSqlEndpoint = "sql.endpoint";

} // namespace quav::core::model
