// Signing in as a person: the browser flow (authorization code with PKCE, answered on a loopback
// listener) and the device-code flow, each tried first as a silent refresh with the refresh
// token an earlier sign-in left for the same tenant and app registration. What the person must
// do reaches the pages through the sign-in prompt slot.
#pragma once

#include "app/connectors/entra/entra_sign_in.hpp"

#include <chrono>
#include <string_view>

namespace quav::app::connectors {

inline constexpr std::string_view kBrowserPrompt = "Finish signing in to Microsoft in your browser…";

struct BrowserWaits {
    // The whole wait for the redirect, and the most one connection may take to send its head.
    std::chrono::milliseconds total = std::chrono::seconds(300);
    std::chrono::milliseconds per_connection = std::chrono::seconds(10);
};

// `auth` is the browser or device-code choice.
[[nodiscard]] core::model::CoreResult<EntraToken>
sign_in_interactive(const core::connectors::EntraAuth& auth, std::string_view scope, platform::HttpClient& client,
                    const EntraEndpoints& endpoints, BrowserWaits waits = {});

// Opens an https address (or http to 127.0.0.1 when the sign-in endpoint is a local test server)
// with $BROWSER, else xdg-open; does not wait and ignores a failure. Anything else is not opened.
void open_in_browser(std::string_view address, const EntraEndpoints& endpoints);

} // namespace quav::app::connectors
