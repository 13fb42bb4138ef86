// The property keys the DevOps import writes on pipelines, and the secret report that reads them.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kDevopsUrl = "devops.url";
inline constexpr std::string_view kDevopsVariables = "devops.variables";

inline constexpr std::string_view kSecretAlsoIn = "secret.also_in";
inline constexpr std::string_view kSecretChangeIn = "secret.change_in";
inline constexpr std::string_view kSecretCopies = "secret.copies";
inline constexpr std::string_view kSecretKnown = "secret.known";
inline constexpr std::string_view kSecretStore = "secret.store";
inline constexpr std::string_view kSecretUsedBy = "secret.used_by";

} // namespace quav::core::model
