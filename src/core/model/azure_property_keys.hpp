// The property keys the Azure estate import writes: where a resource lives, which trigger starts a
// Data Factory pipeline, and which lines were seen at run time.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kAdfTrigger = "adf.trigger";

inline constexpr std::string_view kAzureLocation = "azure.location";

inline constexpr std::string_view kRuntimeCalls = "runtime.calls";

} // namespace quav::core::model
