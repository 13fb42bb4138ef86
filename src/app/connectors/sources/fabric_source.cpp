/*
 * Reads Microsoft Fabric workspaces over REST and turns them into an import. fabric_session signs
 * in and yields a session that holds the HTTP client, the token and the warnings of cut listings.
 * import_fabric lists the workspaces, keeps those the name filter wants, lists the items of each
 * and asks further about lakehouses and warehouses. The answers gather in workspace records, which
 * are mapped once the loop is over. A failed workspace or item listing ends the import, while a
 * failed lakehouse or warehouse request leaves only that part empty.
 */
#include "app/connectors/sources/fabric_source.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/entra/entra_token.hpp"
#include "app/connectors/reply_fields.hpp"
#include "app/connectors/send_for_json.hpp"
#include "base/json/full_value.hpp"
#include "base/json/json_texts.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/list_collection.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/connectors/shared_routines.hpp"
#include "core/powerbi/fabric_mapping.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace quav::app::connectors::sources {
namespace {

using base::json::json_text_or_empty;
using base::json::member_or_null;
using base::json::Value;
using core::model::CoreError;
using core::model::CoreResult;
namespace powerbi = core::powerbi;

constexpr std::size_t kTablesPerPage = 100;

} // namespace

std::string fabric_api() { return platform::service_base_url("FABRIC", kFabricResource); }

// Ids are pasted into request paths without encoding, so a "/" or "?" inside one would change
// which address is asked. Test an id here before building a path from it.
bool is_fabric_id(std::string_view id) { return only_safe_chars(id, "-"); }

// Signs in first, so a failed sign-in returns before the client is built.
CoreResult<FabricSession> fabric_session(const core::connectors::EntraAuth& auth) {
    base::Secret token = TRY(entra_access_token(auth, kFabricResource));
    platform::HttpClient client = TRY(connector_http_client(std::chrono::seconds(60)));
    return FabricSession{.client = std::move(client), .token = std::move(token)};
}

// The path must start with a slash and be encoded already, since it is joined on as it stands:
// "/workspaces" becomes the base address plus "/v1/workspaces".
CoreResult<Value> FabricSession::get(std::string_view path) {
    platform::HttpRequest request{.url = fmt::format("{}/v1{}", fabric_api(), path)};
    request.headers.emplace_back("Authorization", fmt::format("Bearer {}", token.reveal()));
    return send_for_json(client, std::move(request), "Fabric");
}

// An error on any page returns at once and drops the items already gathered. A stop by the guard
// still returns them, and its warning, if it has one, stays in the session for the caller to
// report.
CoreResult<std::vector<Value>> FabricSession::list(std::string_view path, std::string_view member) {
    std::vector<Value> items;
    core::connectors::PageGuard guard("Fabric");
    std::string next(path);
    for (;;) {
        const Value answer = TRY(get(next));
        const Value& page = array_member(answer, member);
        for (const Value& item : page) items.push_back(item);
        const Value& token = member_or_null(answer, "continuationToken");
        // Without a string token this was the last page. The type is tested first because the
        // guard takes the token as text.
        if (!token.is_string() || !guard.follow(page.size(), token.get<std::string>())) break;
        // The next address is built from the original path, not from the previous address, so
        // tokens do not pile up. A path that already holds a query, such as
        // "tables?maxResults=100", gets "&"; a plain one such as "/workspaces" gets "?".
        next = fmt::format("{}{}continuationToken={}", path, path.find('?') == std::string_view::npos ? '?' : '&',
                           core::connectors::percent_encode(token.get<std::string>()));
    }
    if (auto warning = guard.warning()) warnings.push_back(std::move(*warning));
    return items;
}

CoreResult<SourceRead> import_fabric(const core::sources::Source::Fabric& source, const Progress& progress) {
    FabricSession session = TRY(fabric_session(source.auth));
    const std::vector<std::string> filter = core::connectors::collect_name_filter(source.workspaces);
    progress("Reading Fabric workspaces\u2026");
    const std::vector<Value> workspaces = TRY(session.list("/workspaces", "value"));

    std::vector<powerbi::FabricWorkspaceRecord> records;
    std::vector<std::string> notes;
    std::size_t item_count = 0;
    for (const Value& workspace : workspaces) {
        const std::string id = json_text_or_empty(workspace, "id");
        const std::string name = json_text_or_empty(workspace, "displayName");
        if (!is_fabric_id(id)) continue;
        // An empty filter keeps every workspace. Otherwise a piece has to occur somewhere in the
        // lowercased name or equal the whole lowercased id: "sales" keeps "Sales EU", but part of
        // an id does not match that id.
        if (!filter.empty()) {
            const std::string lower_name = base::to_lower(name);
            const std::string lower_id = base::ascii_lower(id);
            const bool wanted = std::ranges::any_of(filter, [&](const std::string& piece) {
                return lower_name.find(piece) != std::string::npos || piece == lower_id;
            });
            if (!wanted) continue;
        }
        progress(fmt::format("Reading {}\u2026", name));
        powerbi::FabricWorkspaceRecord record{.items =
                                                  TRY(session.list(fmt::format("/workspaces/{}/items", id), "value")),
                                              .lakehouses = {},
                                              .warehouses = {},
                                              .workspace = workspace};
        // Counted before the items are looked at by type, so the total in the message includes
        // those that are neither lakehouse nor warehouse.
        item_count += record.items.size();
        for (const Value& item : record.items) {
            const std::string item_id = json_text_or_empty(item, "id");
            const std::string type = json_text_or_empty(item, "type");
            if (!is_fabric_id(item_id)) continue;
            if (type == "Lakehouse") {
                // Neither result goes through TRY, so one unreadable lakehouse does not end the
                // import. It is recorded anyway, with a default Value for its detail or an empty
                // table list.
                auto detail = session.get(fmt::format("/workspaces/{}/lakehouses/{}", id, item_id));
                auto tables = session.list(
                    fmt::format("/workspaces/{}/lakehouses/{}/tables?maxResults={}", id, item_id, kTablesPerPage),
                    "data");
                if (!tables)
                    notes.push_back(fmt::format(
                        "{}: tables not listed ({}). Scan its SQL endpoint with the SQL Server connector.",
                        json_text_or_empty(item, "displayName"), core::model::fmt_core_error(tables.error())));
                record.lakehouses.push_back({.id = item_id,
                                             .detail = detail ? std::move(*detail) : Value(),
                                             .tables = tables ? std::move(*tables) : std::vector<Value>{}});
            } else if (type == "Warehouse") {
                auto detail = session.get(fmt::format("/workspaces/{}/warehouses/{}", id, item_id));
                record.warehouses.push_back({.id = item_id, .detail = detail ? std::move(*detail) : Value()});
            }
        }
        records.push_back(std::move(record));
    }

    SourceRead read;
    read.messages.push_back(fmt::format("Read {} Fabric workspace{}, {} items and {} lakehouse tables.", records.size(),
                                        plural(records.size()), item_count,
                                        powerbi::fabric_lakehouse_table_count(records)));
    for (std::string& note : notes) read.messages.push_back(std::move(note));
    for (std::string& warning : session.warnings) read.messages.push_back(std::move(warning));
    // One hint is enough however many warehouses there are; a warehouse whose detail request
    // failed counts too, since it was recorded all the same.
    if (std::ranges::any_of(records, [](const auto& record) { return !record.warehouses.empty(); }))
        read.messages.push_back("Warehouse columns and keys: scan each warehouse's SQL endpoint with the SQL Server "
                                "connector (Microsoft Entra ID sign-in).");
    read.import = powerbi::map_fabric_workspaces(records);
    return read;
}

} // namespace quav::app::connectors::sources
