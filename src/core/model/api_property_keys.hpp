// The property keys the API scan writes on the services it finds in a specification.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kApiOperations = "api.operations";
inline constexpr std::string_view kApiSpecUrl = "api.spec_url";
inline constexpr std::string_view kApiVersion = "api.version";

} // namespace quav::core::model
