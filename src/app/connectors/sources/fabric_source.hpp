// The Microsoft Fabric REST interface as the source import and the scheduler import read it:
// a session that sends the bearer token only to the Fabric address, and the one paged listing
// both use for workspaces, items and lakehouse tables. Pages are asked for by continuation token
// on the Fabric address itself (never by a link an answer hands back), and the paging stops on a
// token met before or after 1,000 pages, so a service that loops cannot keep a run going.
#pragma once

#include "app/connectors/sources/source_read.hpp"
#include "base/json/value.hpp"
#include "base/secret.hpp"
#include "core/connectors/entra_auth.hpp"
#include "core/sources/source.hpp"
#include "platform/http_client.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quav::app::connectors::sources {

// The Fabric REST address without a version path; RUVEK_BASE_URL_FABRIC names a local test
// server instead. Tokens are asked for the public address, the resource Fabric accepts.
[[nodiscard]] std::string fabric_api();
inline constexpr std::string_view kFabricResource = "https://api.fabric.microsoft.com";

struct FabricSession {
    platform::HttpClient client;
    base::Secret token;
    // "stopped after N pages of Fabric" for every listing the page cap cut, for the reply.
    std::vector<std::string> warnings;

    // GET of fabric_api() + "/v1" + path.
    [[nodiscard]] core::model::CoreResult<base::json::Value> get(std::string_view path);
    // Every member of `member` over the pages of `path` (which may already hold a query).
    [[nodiscard]] core::model::CoreResult<std::vector<base::json::Value>> list(std::string_view path,
                                                                               std::string_view member);
};

[[nodiscard]] core::model::CoreResult<FabricSession> fabric_session(const core::connectors::EntraAuth& auth);

// Ids of workspaces and items enter request paths only when made of ASCII letters, digits and "-".
[[nodiscard]] bool is_fabric_id(std::string_view id);

[[nodiscard]] CoreResult<SourceRead> import_fabric(const core::sources::Source::Fabric& source,
                                                   const Progress& progress);

} // namespace quav::app::connectors::sources
