// The property keys the Snowflake import writes on tasks.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kSnowflakeTaskState = "snowflake.task_state";
inline constexpr std::string_view kSnowflakeWarehouse = "snowflake.warehouse";

} // namespace quav::core::model
