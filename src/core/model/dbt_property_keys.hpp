// The property keys the dbt project and dbt Cloud imports write.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kDbtFqn = "dbt.fqn";
inline constexpr std::string_view kDbtPath = "dbt.path";
inline constexpr std::string_view kDbtUniqueId = "dbt.unique_id";

inline constexpr std::string_view kDbtCloudJobId = "dbt_cloud.job_id";
inline constexpr std::string_view kDbtCloudSteps = "dbt_cloud.steps";

} // namespace quav::core::model
