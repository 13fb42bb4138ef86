/*
 * Signing in yields a host, a token and perhaps a refresh callback; these become a client, which
 * then fetches the user, the warehouses and the catalogs in turn. The steps run strictly in that
 * order, and the first failure returns its error and drops the client built so far. The record
 * descriptors tell the JSON layer which members a reply must have, so they decide which replies
 * count as readable.
 */
#include "app/connectors/databricks/dbx_connection.hpp"

#include "app/connectors/databricks/dbx_rows.hpp"
#include "base/json/full_value.hpp"
#include "base/try.hpp"
#include "core/connectors/page_guard.hpp"

#include <algorithm>

namespace quav::app::connectors::databricks {

using base::json::field;
using base::json::make_record;
using base::json::Need;

// The pointer parameter only selects the overload and is never read. The descriptor is built on
// the first call and lives until the program ends, so the returned reference stays valid. A
// warehouse without an id or a name does not read; one without a state does.
const base::json::RecordDesc& json_record(const Warehouse*) {
    static const auto desc = make_record("Warehouse", {field<&Warehouse::id>("id", Need::required),
                                                       field<&Warehouse::name>("name", Need::required),
                                                       field<&Warehouse::state>("state", Need::defaulted)});
    return desc;
}

// A reply without the member reads as an empty list, so a workspace with no warehouses can still
// connect.
const base::json::RecordDesc& json_record(const WarehouseList*) {
    static const auto desc = make_record("List", {field<&WarehouseList::warehouses>("warehouses", Need::defaulted)});
    return desc;
}

const base::json::RecordDesc& json_record(const CatalogInfo*) {
    static const auto desc =
        make_record("CatalogInfo", {field<&CatalogInfo::name>("name", Need::required),
                                    field<&CatalogInfo::comment>("comment", Need::defaulted),
                                    field<&CatalogInfo::catalog_type>("catalog_type", Need::defaulted)});
    return desc;
}

// Both members may be absent: a page can carry only a token, and the last page need not carry one.
const base::json::RecordDesc& json_record(const CatalogPage*) {
    static const auto desc =
        make_record("Page", {field<&CatalogPage::catalogs>("catalogs", Need::defaulted),
                             field<&CatalogPage::next_page_token>("next_page_token", Need::optional)});
    return desc;
}

const base::json::RecordDesc& json_record(const DbxConnectResult*) {
    static const auto desc =
        make_record("DbxConnection", {field<&DbxConnectResult::host>("host", Need::required),
                                      field<&DbxConnectResult::user>("user", Need::required),
                                      field<&DbxConnectResult::warehouses>("warehouses", Need::required),
                                      field<&DbxConnectResult::catalogs>("catalogs", Need::required)});
    return desc;
}

CoreResult<Connected> connect_workspace(const core::databricks::Credentials& credentials, const CliRun& run,
                                        DbxClientOptions options) {
    auto signed_in = TRY(resolve_credentials(credentials, run));
    // Must come before the options are moved into the client. It replaces any refresh the caller
    // had set, even when the sign-in brings none.
    options.refresh = std::move(signed_in.refresh);
    // The host is passed without a move because the reply reads it again below.
    auto client = TRY(databricks_http_client(signed_in.host, std::move(signed_in.token), std::move(options)));

    auto me = TRY(dbx_get(client, "/api/2.0/preview/scim/v2/Me"));
    // Kept when the reply has no text userName: the call itself succeeding is what proves the
    // token.
    std::string user = "unknown user";
    if (me.is_object()) {
        if (const auto name = me.find("userName"); name != me.end() && name->is_string())
            user = name->get<std::string>();
    }

    auto warehouses = TRY(dbx_get_as<WarehouseList>(client, "/api/2.0/sql/warehouses"));

    std::vector<CatalogInfo> catalogs;
    std::optional<std::string> token;
    // Unity Catalog may answer a page with no catalogs and a token for more: only a token given
    // before, or the shared cap, ends the listing early.
    core::connectors::PageGuard guard("Databricks catalogs");
    for (;;) {
        // Built anew each round, so a query holds one page_token at most.
        QueryPairs query = {{"max_results", "1000"}};
        if (token) query.emplace_back("page_token", *token);
        auto listed = TRY(dbx_get_as<CatalogPage>(client, "/api/2.1/unity-catalog/catalogs", query));
        std::ranges::move(listed.catalogs, std::back_inserter(catalogs));
        // The order matters: the guard sees only a token that is present and not empty. When the
        // guard refuses one, the loop ends without an error and the catalogs gathered so far are
        // returned.
        if (!listed.next_page_token || listed.next_page_token->empty() ||
            !guard.follow_link(*listed.next_page_token))
            break;
        token = std::move(listed.next_page_token);
    }
    // Sorted once all pages are in. The comparison is by bytes, so "Zeta" comes before "alpha",
    // unlike the listing of schemas and tables.
    std::ranges::stable_sort(catalogs, {}, &CatalogInfo::name);

    DbxConnectResult reply{.host = signed_in.host,
                           .user = std::move(user),
                           .warehouses = std::move(warehouses.warehouses),
                           .catalogs = std::move(catalogs)};
    return Connected{std::move(reply), std::move(client)};
}

} // namespace quav::app::connectors::databricks
