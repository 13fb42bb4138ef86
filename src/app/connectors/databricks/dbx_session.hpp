// What copies of one workspace client share: the bearer token (replaced when a command-line
// tool hands out a fresh one) and a pool of HTTP clients. One libcurl handle serves one request
// at a time, so each request borrows an idle client (or makes one) and gives it back; the pool
// grows to the most requests that ever ran at once, and each client keeps its connections.
#pragma once

#include "app/connectors/databricks/dbx_client.hpp"
#include "platform/http_client.hpp"

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quav::app::connectors::databricks {

class DbxSession {
public:
    [[nodiscard]] static core::model::CoreResult<std::shared_ptr<DbxSession>>
    create(std::string host, base::Secret token, std::chrono::milliseconds time_limit, TokenRefresh refresh);

    // Adds the bearer token and sends; a 401 with a refreshable token asks the tool once and
    // sends once more with what it gave.
    [[nodiscard]] core::model::CoreResult<platform::HttpAnswer>
    send(platform::HttpRequest request, std::optional<std::chrono::milliseconds> time_limit);

    [[nodiscard]] base::Secret token() const;

    DbxSession(std::string host, base::Secret token, std::chrono::milliseconds time_limit, TokenRefresh refresh);

private:
    [[nodiscard]] core::model::CoreResult<platform::HttpAnswer>
    send_once(const platform::HttpRequest& request, std::optional<std::chrono::milliseconds> time_limit);
    [[nodiscard]] core::model::CoreResult<platform::HttpClient> borrow();
    void give_back(platform::HttpClient client);

    std::string host_;
    std::chrono::milliseconds time_limit_;
    TokenRefresh refresh_;
    mutable std::mutex token_mutex_;
    base::Secret token_;
    std::mutex refresh_mutex_;
    std::mutex pool_mutex_;
    std::vector<platform::HttpClient> idle_;
};

} // namespace quav::app::connectors::databricks
