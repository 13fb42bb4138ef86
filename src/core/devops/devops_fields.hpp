// The small readers the Azure DevOps fetch and mapping share: the organisation a user typed, a
// vault name in any of the forms people write it, and texts found in replies by JSON Pointer.
// The public hosts are settings of their own (service_settings.hpp); tests point the fetch at
// local servers instead.
#pragma once

#include "base/json/value.hpp"
#include "core/model/core_error.hpp"
#include "core/services/service_settings.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::devops {

inline constexpr std::string_view kDevOpsHost = services::AZURE_DEVOPS_HOST;
inline constexpr std::string_view kReleaseHost = services::AZURE_DEVOPS_RELEASE_HOST;
inline constexpr std::string_view kLegacyOrgSuffix = services::AZURE_DEVOPS_LEGACY_SUFFIX;
inline constexpr std::string_view kKeyVaultSuffix = services::KEY_VAULT_HOST_SUFFIX;
inline constexpr std::string_view kKeyVaultResource = services::KEY_VAULT_RESOURCE;

// The organisation of a bare name, its address (with or without more path) or the legacy
// subdomain form; letters, digits, "-", "_" and "." only.
[[nodiscard]] model::CoreResult<std::string> parse_devops_org(std::string_view text);

// The text at a JSON Pointer, or empty when the pointer finds no text.
[[nodiscard]] std::string json_str_field(const base::json::Value& value, std::string_view pointer);

// The integer at a JSON Pointer as a signed 64-bit number: 0 for anything else.
[[nodiscard]] std::int64_t json_int_field(const base::json::Value& value, std::string_view pointer);

// The vault name of a name or address: 3 to 24 lower-case letters, digits and "-", or none.
[[nodiscard]] std::optional<std::string> normalize_vault_name(std::string_view text);

// Vault names of a comma-separated setting: addresses reduced to their name, lower-cased, kept
// when 3 to 24 letters, digits or "-". The caller sorts them.
[[nodiscard]] std::vector<std::string> key_vault_names(std::string_view vaults);

} // namespace quav::core::devops
