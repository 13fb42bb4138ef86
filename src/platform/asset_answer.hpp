// How a request for a page path is answered from the embedded store, the same in both doors:
// unknown paths fall back to the index page (the pages route themselves), HTML answers carry the
// content-security policy with the store's script hashes.
#pragma once

#include "platform/asset_store.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quav::platform {

struct AssetAnswer {
    std::string key; // the store key that answered
    std::string body;
    std::string content_type;
    std::optional<std::string> content_security_policy; // HTML answers only
};

// `path` is the request's path without its query, as it came over the wire (still
// percent-encoded).
[[nodiscard]] AssetAnswer answer_asset(const AssetStore& store, std::string_view path);

// Percent-decodes `path`; the decoded bytes that are not UTF-8 become U+FFFD. A "%" that starts
// no escape stays as it is.
[[nodiscard]] std::string percent_decode(std::string_view path);

} // namespace quav::platform
