// Room core/services: the fixed addresses of the outside services the readers meet.
//
// The fixed service addresses and host names the catalog, BI and warehouse readers build ids and
// requests from. They end up in element ids, so every reader that keys the same object takes the
// value from here: a BigQuery table found by the bq tool, a Tableau data source, a Purview scan
// and a scheduler must all meet on one element.
#pragma once

#include <string_view>

namespace quav::core::services {

// The server every BigQuery project, dataset and table is filed under.
inline constexpr std::string_view BIGQUERY_SERVER = "bigquery.googleapis.com";

// What turns a bare Snowflake account name into the account's host name.
inline constexpr std::string_view SNOWFLAKE_ACCOUNT_SUFFIX = ".snowflakecomputing.com";

// The host suffix of Azure SQL Database servers (the logical servers' own names before it).
inline constexpr std::string_view AZURE_SQL_HOST_SUFFIX = ".database.windows.net";

// A Purview account's data-map host is the account name followed by this.
inline constexpr std::string_view PURVIEW_HOST_SUFFIX = ".purview.azure.com";

// The Entra resource whose tokens the Purview data map accepts.
inline constexpr std::string_view PURVIEW_RESOURCE = "https://purview.azure.net";

// Where a user opens an asset in the Purview portal.
inline constexpr std::string_view PURVIEW_PORTAL = "https://web.purview.azure.com";

// Azure DevOps: organisations live under this host, classic releases under the second one; an
// organisation may also be written as a subdomain of the legacy suffix.
inline constexpr std::string_view AZURE_DEVOPS_HOST = "dev.azure.com";
inline constexpr std::string_view AZURE_DEVOPS_RELEASE_HOST = "vsrm.dev.azure.com";
inline constexpr std::string_view AZURE_DEVOPS_LEGACY_SUFFIX = ".visualstudio.com";

// A Key Vault's host is the vault name followed by this; its tokens are asked for this resource.
inline constexpr std::string_view KEY_VAULT_HOST_SUFFIX = ".vault.azure.net";
inline constexpr std::string_view KEY_VAULT_RESOURCE = "https://vault.azure.net";

} // namespace quav::core::services
