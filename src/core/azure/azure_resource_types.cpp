/*
 * Classifies a resource row by looking up its lower-cased type in a fixed table, which gives
 * product, kind and the rule for finding host names. The row's "kind" text or a storage flag may
 * then refine product and kind, and last the rule reads the hosts. Hosts taken from properties
 * pass through normalize_server, directly or by way of url_host, so that different spellings of
 * one host agree. A property that is missing or not text yields an empty text and not an error.
 */
#include "core/azure/azure_resource_types.hpp"

#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"
#include "core/connectors/element_builders.hpp"

#include <array>

namespace quav::core::azure {
namespace {

using vocabulary::ElementKind;

// How the hosts are found: normalised reads one property holding a bare host, url one holding a
// URL, host_names a list, storage up to four endpoints, and search builds the host from the
// resource's name.
enum class HostRule : std::uint8_t { none, normalised, url, host_names, storage, search };

// The views refer to string literals, so they stay valid for the whole run. The path is read only
// under the normalised and url rules; the other rows leave it empty.
struct TypeRow {
    std::string_view type;
    std::string_view technology;
    ElementKind kind;
    HostRule rule;
    std::string_view path; // below "/properties"
};

// Types must be written in lower case, since they are compared as they stand with a lower-cased
// row type. The whole type has to match: "microsoft.web/sites/slots" does not fall under
// "microsoft.web/sites".
constexpr std::array kTypes{
    TypeRow{"microsoft.web/sites", "Azure App Service", ElementKind::application, HostRule::host_names, ""},
    TypeRow{"microsoft.web/staticsites", "Azure Static Web Apps", ElementKind::user_interface, HostRule::normalised,
            "/defaultHostname"},
    TypeRow{"microsoft.app/containerapps", "Azure Container Apps", ElementKind::service, HostRule::normalised,
            "/configuration/ingress/fqdn"},
    TypeRow{"microsoft.containerservice/managedclusters", "Azure Kubernetes Service", ElementKind::cluster,
            HostRule::normalised, "/fqdn"},
    TypeRow{"microsoft.sql/servers", "Azure SQL", ElementKind::server, HostRule::normalised, "/fullyQualifiedDomainName"},
    TypeRow{"microsoft.sql/servers/databases", "Azure SQL Database", ElementKind::database, HostRule::none, ""},
    TypeRow{"microsoft.sql/managedinstances", "Azure SQL Managed Instance", ElementKind::server, HostRule::normalised,
            "/fullyQualifiedDomainName"},
    TypeRow{"microsoft.dbforpostgresql/flexibleservers", "Azure Database for PostgreSQL", ElementKind::database,
            HostRule::normalised, "/fullyQualifiedDomainName"},
    TypeRow{"microsoft.dbformysql/flexibleservers", "Azure Database for MySQL", ElementKind::database,
            HostRule::normalised, "/fullyQualifiedDomainName"},
    TypeRow{"microsoft.documentdb/databaseaccounts", "Azure Cosmos DB", ElementKind::database, HostRule::url,
            "/documentEndpoint"},
    TypeRow{"microsoft.cache/redis", "Azure Cache for Redis", ElementKind::database, HostRule::normalised, "/hostName"},
    TypeRow{"microsoft.storage/storageaccounts", "Azure Storage", ElementKind::storage, HostRule::storage, ""},
    TypeRow{"microsoft.keyvault/vaults", "Azure Key Vault", ElementKind::key_vault, HostRule::url, "/vaultUri"},
    TypeRow{"microsoft.servicebus/namespaces", "Azure Service Bus", ElementKind::queue, HostRule::url,
            "/serviceBusEndpoint"},
    TypeRow{"microsoft.eventhub/namespaces", "Azure Event Hubs", ElementKind::event_stream, HostRule::url,
            "/serviceBusEndpoint"},
    TypeRow{"microsoft.datafactory/factories", "Azure Data Factory", ElementKind::pipeline, HostRule::none, ""},
    TypeRow{"microsoft.synapse/workspaces", "Azure Synapse", ElementKind::data_warehouse, HostRule::none, ""},
    TypeRow{"microsoft.databricks/workspaces", "Azure Databricks", ElementKind::data_lake, HostRule::normalised,
            "/workspaceUrl"},
    TypeRow{"microsoft.apimanagement/service", "Azure API Management", ElementKind::api_gateway, HostRule::url,
            "/gatewayUrl"},
    TypeRow{"microsoft.network/frontdoors", "Azure Front Door", ElementKind::load_balancer, HostRule::none, ""},
    TypeRow{"microsoft.cdn/profiles", "Azure Front Door", ElementKind::load_balancer, HostRule::none, ""},
    TypeRow{"microsoft.network/applicationgateways", "Azure Application Gateway", ElementKind::load_balancer,
            HostRule::none, ""},
    TypeRow{"microsoft.network/loadbalancers", "Azure Load Balancer", ElementKind::load_balancer, HostRule::none, ""},
    TypeRow{"microsoft.network/virtualnetworks", "Azure Virtual Network", ElementKind::network, HostRule::none, ""},
    TypeRow{"microsoft.network/azurefirewalls", "Azure Firewall", ElementKind::firewall, HostRule::none, ""},
    TypeRow{"microsoft.compute/virtualmachines", "Azure Virtual Machine", ElementKind::virtual_machine, HostRule::none,
            ""},
    TypeRow{"microsoft.cognitiveservices/accounts", "Azure AI services", ElementKind::service, HostRule::url,
            "/endpoint"},
    TypeRow{"microsoft.search/searchservices", "Azure AI Search", ElementKind::service, HostRule::search, ""},
    TypeRow{"microsoft.logic/workflows", "Azure Logic Apps", ElementKind::pipeline, HostRule::none, ""},
    TypeRow{"microsoft.fabric/capacities", "Microsoft Fabric", ElementKind::data_warehouse, HostRule::none, ""},
    TypeRow{"microsoft.purview/accounts", "Microsoft Purview", ElementKind::service, HostRule::none, ""},
};

// The contains test comes first because at() throws on a missing path. A value of another type
// counts as missing, so {"type":5} reads as empty. The pointer's constructor throws on malformed
// text, which matters for callers that pass a path from outside.
std::string pointer_text(const base::json::Value& row, const std::string& pointer) {
    const nlohmann::json::json_pointer path(pointer);
    if (!row.contains(path)) return {};
    const auto& value = row.at(path);
    return value.is_string() ? value.get<std::string>() : std::string();
}

std::string lower(std::string text) { return base::to_lower(text); }

} // namespace

// The suffix needs its leading slash: "/a/b" reads "/properties/a/b", while "a" would ask for a
// key named "propertiesa".
std::string resource_property_text(const base::json::Value& row, std::string_view suffix) {
    try {
        return pointer_text(row, "/properties" + std::string(suffix));
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

std::string url_host(std::string_view text) {
    // The scheme is optional: "tcp:Server.Example,1433" has no "://" and goes on whole, leaving
    // prefix and port to normalize_server.
    if (const std::size_t scheme = text.find("://"); scheme != std::string_view::npos) {
        text.remove_prefix(scheme + 3);
        text = text.substr(0, text.find("://"));
    }
    // This must come before normalising, which expects a server and not a path:
    // "Host.Example:5671/path?x=1" becomes "Host.Example:5671" and then "host.example".
    text = text.substr(0, text.find_first_of("/?"));
    return connectors::normalize_server(text);
}

std::optional<ResourceClass> classify_azure_resource(const base::json::Value& row, std::string_view search_host_suffix) {
    if (!row.is_object()) return std::nullopt;
    // A missing or non-text type becomes empty and matches no table row. A missing kind is empty
    // too, so the refinements below find nothing and the table's values stand.
    const std::string type = lower(pointer_text(row, "/type"));
    const std::string kind = lower(pointer_text(row, "/kind"));
    const auto found = std::ranges::find(kTypes, std::string_view(type), &TypeRow::type);
    if (found == kTypes.end()) return std::nullopt;
    ResourceClass result{.technology = std::string(found->technology), .kind = found->kind, .hosts = {}};
    // The kind can be a comma-separated list such as "functionapp,linux", hence a search within
    // the text and not a comparison.
    if (found->type == "microsoft.web/sites" && kind.find("functionapp") != std::string::npos) {
        result.technology = "Azure Functions";
        result.kind = ElementKind::service;
    }
    if (found->type == "microsoft.cognitiveservices/accounts" && kind.find("openai") != std::string::npos)
        result.technology = "Azure OpenAI";
    // The iterator may be the end and the value may be no object, so each use below tests both
    // before looking inside.
    const auto properties = row.find("properties");
    if (found->type == "microsoft.storage/storageaccounts" && properties != row.end() && properties->is_object()) {
        const auto hns = properties->find("isHnsEnabled");
        // Only a JSON true turns storage into a data lake. The type is tested before get<bool>,
        // which would throw on the text "true"; such an account stays plain "Azure Storage".
        if (hns != properties->end() && hns->is_boolean() && hns->get<bool>()) {
            result.technology = "ADLS Gen2";
            result.kind = ElementKind::data_lake;
        }
    }
    switch (found->rule) {
    case HostRule::none: break;
    case HostRule::normalised:
        // A missing property still adds an entry, an empty text, which the caller has to drop. The
        // url rule does the same.
        result.hosts.push_back(connectors::normalize_server(resource_property_text(row, found->path)));
        break;
    case HostRule::url: result.hosts.push_back(url_host(resource_property_text(row, found->path))); break;
    case HostRule::host_names:
        if (properties != row.end() && properties->is_object()) {
            const auto names = properties->find("hostNames");
            // Items that are not text are skipped: ["Shop.Example", 7, "api.shop.example."] gives
            // "shop.example" and "api.shop.example".
            if (names != properties->end() && names->is_array())
                for (const auto& name : *names)
                    if (name.is_string()) result.hosts.push_back(connectors::normalize_server(name.get<std::string>()));
        }
        break;
    case HostRule::storage:
        // The order of this list is the order of the hosts in the result, blob first. Endpoints
        // the account lacks are skipped here, so no empty texts arise under this rule.
        for (const std::string_view endpoint :
             {"/primaryEndpoints/blob", "/primaryEndpoints/dfs", "/primaryEndpoints/queue", "/primaryEndpoints/table"}) {
            std::string host = url_host(resource_property_text(row, endpoint));
            if (!host.empty()) result.hosts.push_back(std::move(host));
        }
        break;
    // The name "Find" with the default suffix gives "find.search.windows.net". The suffix is
    // appended as passed, so another one must bring its leading dot and be in lower case.
    case HostRule::search: result.hosts.push_back(lower(pointer_text(row, "/name")) + std::string(search_host_suffix)); break;
    }
    return result;
}

} // namespace quav::core::azure
