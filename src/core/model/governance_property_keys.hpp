// The property keys only the governance findings read.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kRedundancy = "redundancy";

inline constexpr std::string_view kDatabricksOwner = "databricks.owner";

} // namespace quav::core::model
