// The kinds of data endpoint the text scanners recognise, in their fixed order (callers compare
// codes), and the rule that names the kind of a host from its service domain or URL scheme.
#pragma once

#include "core/vocabulary/element_kind.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace quav::core::scan {

enum class EndpointKind : std::uint8_t {
    sql_server,
    postgresql,
    mysql,
    oracle,
    snowflake,
    databricks,
    azure_storage,
    key_vault,
    service_bus,
    event_hubs,
    kafka,
    cosmos_db,
    redis,
    app_service,
    api_management,
    azure_ai,
    http_api,
};

inline constexpr std::size_t kEndpointKindCount = 17;

[[nodiscard]] std::string_view display_name(EndpointKind kind);
[[nodiscard]] vocabulary::ElementKind host_element_kind(EndpointKind kind);
// SQL Server to Snowflake: the kinds whose findings name a database element.
[[nodiscard]] bool names_database(EndpointKind kind);

// `host` lower-case; the scheme, when the host came from a URL, decides where no domain does.
[[nodiscard]] EndpointKind endpoint_kind_from_host(std::string_view host, std::optional<std::string_view> scheme);

// The Azure Service Bus namespace domain, under which Event Hubs' Kafka endpoint lives too.
inline constexpr std::string_view kServiceBusDomain = "servicebus.windows.net";

} // namespace quav::core::scan
