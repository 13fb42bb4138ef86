// The Azure DevOps and Key Vault source, reading half: signs in, reads one organisation project by
// project (variable groups, service connections, build pipelines and their YAML, classic
// releases), then lists the secrets, certificates and keys of every Key Vault named by the user or
// by what was read, and hands it all to the mapping. Only list requests reach Key Vault: no value
// is ever asked for.
#pragma once

#include "app/connectors/sources/source_read.hpp"
#include "core/sources/source.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quav::app::connectors::sources {

inline constexpr std::size_t kMostVaultItems = 5000;

[[nodiscard]] CoreResult<SourceRead> import_azure_devops(const core::sources::Source::AzureDevops& source,
                                                         const Progress& progress);

// The list address of a vault ("https://{vault}.vault.azure.net/", or RUVEK_BASE_URL_AZURE_DEVOPS_KEYVAULT
// followed by "/{vault}/").
[[nodiscard]] std::string key_vault_address(std::string_view vault);

// The next page of a vault listing, only when it stays on the vault's own address: https (as the
// vault's), the vault's host, port 443 or none. The token travels with it.
[[nodiscard]] std::optional<std::string> key_vault_next_page(std::string_view vault_address, std::string_view next_link);

} // namespace quav::app::connectors::sources
