// The HTTP client a connector run builds for itself: the platform's one client with the run's
// time-out per request and 10 seconds to connect. Callers pass 60 seconds for most services,
// 90 for the catalogs and BI services that answer slowly, 120 for Tableau.
//
// Sign-ins are short and many (one per resource a scan reaches), so they borrow a kept client
// instead: one sign-in after another to the same host reuses one connection and shakes hands
// once for the life of the program. A reader that runs often against one service, or whose
// workers each need a connection, borrows the same way. A libcurl handle serves one thread, so a
// client is lent to one borrower at a time; borrowers running at once each get their own.
#pragma once

#include "core/model/core_error.hpp"
#include "platform/http_client.hpp"

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quav::app::connectors {

// Fails only when the client cannot be built, as an `http` error.
[[nodiscard]] core::model::CoreResult<platform::HttpClient> connector_http_client(std::chrono::seconds timeout);

// A failed send as an error: an `http` one for a service that was not reached, an `api` one
// for a service whose answer was larger than the request allowed.
[[nodiscard]] core::model::CoreError send_failure(const core::model::CoreError& failure);

// A kept client on loan; it goes back to the clients kept for its address when the loan ends.
class LentHttpClient {
public:
    LentHttpClient(std::string key, platform::HttpClient client);
    LentHttpClient(LentHttpClient&& other) noexcept;
    LentHttpClient& operator=(LentHttpClient&&) = delete;
    LentHttpClient(const LentHttpClient&) = delete;
    LentHttpClient& operator=(const LentHttpClient&) = delete;
    ~LentHttpClient();

    [[nodiscard]] platform::HttpClient& operator*() { return *client_; }
    [[nodiscard]] platform::HttpClient* operator->() { return &*client_; }

private:
    std::string key_;
    std::optional<platform::HttpClient> client_;
};

// An idle client kept for `address` (its scheme, host and port) and `timeout`, or a new one.
[[nodiscard]] core::model::CoreResult<LentHttpClient> lend_connector_http_client(std::string_view address,
                                                                                 std::chrono::seconds timeout);

} // namespace quav::app::connectors
