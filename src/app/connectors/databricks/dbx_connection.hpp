// Connecting to a workspace: sign in, build the client, prove the token by asking who the user
// is, list the SQL warehouses and every Unity Catalog catalog. The caller stores the client only
// when all of that came through, so a failed connect leaves an earlier connection in place.
#pragma once

#include "app/connectors/databricks/dbx_auth.hpp"
#include "app/connectors/databricks/dbx_client.hpp"
#include "base/json/record.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quav::app::connectors::databricks {

struct Warehouse {
    std::string id;
    std::string name;
    std::string state;
};
struct WarehouseList {
    std::vector<Warehouse> warehouses;
};
struct CatalogInfo {
    std::string name;
    std::optional<std::string> comment;
    std::optional<std::string> catalog_type;
};
struct CatalogPage {
    std::vector<CatalogInfo> catalogs;
    std::optional<std::string> next_page_token;
};
struct DbxConnectResult {
    std::string host;
    std::string user;
    std::vector<Warehouse> warehouses;
    std::vector<CatalogInfo> catalogs;
};

const base::json::RecordDesc& json_record(const Warehouse*);
const base::json::RecordDesc& json_record(const WarehouseList*);
const base::json::RecordDesc& json_record(const CatalogInfo*);
const base::json::RecordDesc& json_record(const CatalogPage*);
const base::json::RecordDesc& json_record(const DbxConnectResult*);

struct Connected {
    DbxConnectResult reply;
    DbxClient client;
};

// `options` carries a test's clock or time limit; the sign-in's refresh is added here.
[[nodiscard]] CoreResult<Connected> connect_workspace(const core::databricks::Credentials& credentials,
                                                      const CliRun& run = dbx_run_cli, DbxClientOptions options = {});

} // namespace quav::app::connectors::databricks
