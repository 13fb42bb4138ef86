// Which Azure resources (Resource Graph rows) become model elements, of which kind and product,
// and on which host names each answers. The host names become the element's identity, so the
// same service met elsewhere (an app setting, a runtime call, a code scan, a database connector)
// is recognised as the same thing. Pure functions over the rows; nothing is read or called.
#pragma once

#include "base/json/value.hpp"
#include "core/vocabulary/element_kind.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::azure {

struct ResourceClass {
    std::string technology;
    vocabulary::ElementKind kind;
    // In rule order; may hold empty texts, which the caller drops.
    std::vector<std::string> hosts;
};

// The public host suffix of Azure AI Search services, after the service's name.
inline constexpr std::string_view kSearchHostSuffix = ".search.windows.net";

// None for a type that makes no element.
[[nodiscard]] std::optional<ResourceClass> classify_azure_resource(const base::json::Value& row,
                                                                   std::string_view search_host_suffix = kSearchHostSuffix);

// The normalised host of a URL-like setting: after "://", before the first "/" or "?", without
// port, "tcp:" prefix or trailing dots, lower-cased.
[[nodiscard]] std::string url_host(std::string_view text);

// The text at "/properties" + suffix, or the empty text when it is missing or not a string.
[[nodiscard]] std::string resource_property_text(const base::json::Value& row, std::string_view suffix);

} // namespace quav::core::azure
