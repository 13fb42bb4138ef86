/*
 * Maps endpoint kinds to their display name and element kind, and hosts to their endpoint kind.
 * The first two are plain look-ups in kKinds by enum code; the last walks kDomains and turns to
 * the URL scheme only when no domain fits. All tables are constant, so the functions keep no
 * state.
 */
#include "core/scan/endpoint_kind.hpp"

#include "base/unicode_text.hpp"

#include <array>
#include <utility>

namespace quav::core::scan {
namespace {

using vocabulary::ElementKind;

struct KindRow {
    std::string_view name;
    ElementKind element;
};

// Row n belongs to the enumerator with code n, so a kind added to or moved in the enum needs the
// same change here, or every later kind gets its neighbour's row.
constexpr std::array<KindRow, kEndpointKindCount> kKinds{{
    {"SQL Server", ElementKind::server},
    {"PostgreSQL", ElementKind::server},
    {"MySQL", ElementKind::server},
    {"Oracle", ElementKind::server},
    {"Snowflake", ElementKind::data_warehouse},
    {"Databricks", ElementKind::data_lake},
    {"Azure Storage", ElementKind::storage},
    {"Key Vault", ElementKind::key_vault},
    {"Service Bus", ElementKind::queue},
    {"Event Hubs", ElementKind::event_stream},
    {"Kafka", ElementKind::event_stream},
    {"Cosmos DB", ElementKind::database},
    {"Redis", ElementKind::database},
    {"App Service", ElementKind::application},
    {"API Management", ElementKind::api_gateway},
    {"Azure AI", ElementKind::service},
    {"HTTP API", ElementKind::software_system},
}};

// In test order: the first domain the host lies below decides.
constexpr std::array<std::pair<std::string_view, EndpointKind>, 17> kDomains{{
    {"database.windows.net", EndpointKind::sql_server},
    {"postgres.database.azure.com", EndpointKind::postgresql},
    {"mysql.database.azure.com", EndpointKind::mysql},
    {"vault.azure.net", EndpointKind::key_vault},
    {kServiceBusDomain, EndpointKind::service_bus},
    {"core.windows.net", EndpointKind::azure_storage},
    {"azuredatabricks.net", EndpointKind::databricks},
    {"cloud.databricks.com", EndpointKind::databricks},
    {"gcp.databricks.com", EndpointKind::databricks},
    {"documents.azure.com", EndpointKind::cosmos_db},
    {"redis.cache.windows.net", EndpointKind::redis},
    {"azurewebsites.net", EndpointKind::app_service},
    {"azure-api.net", EndpointKind::api_management},
    {"openai.azure.com", EndpointKind::azure_ai},
    {"cognitiveservices.azure.com", EndpointKind::azure_ai},
    {"search.windows.net", EndpointKind::azure_ai},
    {"snowflakecomputing.com", EndpointKind::snowflake},
}};

// The dot test keeps "myvault.azure.net" from passing as a host below "vault.azure.net". The
// domain itself does not count as below, and the size test runs first so that the index cannot
// wrap.
bool below_domain(std::string_view host, std::string_view domain) {
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

} // namespace

std::string_view display_name(EndpointKind kind) { return kKinds[static_cast<std::size_t>(kind)].name; }

vocabulary::ElementKind host_element_kind(EndpointKind kind) { return kKinds[static_cast<std::size_t>(kind)].element; }

// Code 4 is Snowflake; the test depends on the five database kinds staying first in the enum.
bool names_database(EndpointKind kind) { return static_cast<std::uint8_t>(kind) <= 4; }

EndpointKind endpoint_kind_from_host(std::string_view host, std::optional<std::string_view> scheme) {
    for (const auto& [domain, kind] : kDomains) {
        if (below_domain(host, domain)) return kind;
    }
    if (scheme) {
        const std::string lower = base::ascii_lower(*scheme);
        if (lower == "redis" || lower == "rediss") return EndpointKind::redis;
        // The prefix test also covers "mongodb+srv".
        if (lower.starts_with("mongodb")) return EndpointKind::cosmos_db;
    }
    return EndpointKind::http_api;
}

} // namespace quav::core::scan
