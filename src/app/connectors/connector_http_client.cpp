#include "app/connectors/connector_http_client.hpp"
#include "base/try.hpp"
#include "platform/test_ca.hpp"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <vector>

namespace quav::app::connectors {
namespace {

// More clients than this at once to one host are not expected (a Power BI scan reads refresh
// history on eight); extra clients are let go.
constexpr std::size_t kMostIdlePerAddress = 8;

class KeptClients {
public:
    std::optional<platform::HttpClient> take(const std::string& key) {
        std::lock_guard lock(mutex_);
        const auto found = idle_.find(key);
        if (found == idle_.end() || found->second.empty()) return std::nullopt;
        platform::HttpClient client = std::move(found->second.back());
        found->second.pop_back();
        return client;
    }

    void give_back(const std::string& key, platform::HttpClient client) {
        std::lock_guard lock(mutex_);
        auto& idle = idle_[key];
        if (idle.size() < kMostIdlePerAddress) idle.push_back(std::move(client));
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::vector<platform::HttpClient>, std::less<>> idle_;
};

KeptClients& kept_clients() {
    // Never destroyed: a connector task may still sign in while the process winds down.
    static auto* kept = new KeptClients;
    return *kept;
}

} // namespace

core::model::CoreResult<platform::HttpClient> connector_http_client(std::chrono::seconds timeout) {
    auto client = platform::HttpClient::create({.timeout = timeout, .connect_timeout = std::chrono::seconds(10)});
    if (!client) return std::unexpected(core::model::CoreError::http(client.error().text()));
    return std::move(*client);
}

core::model::CoreError send_failure(const core::model::CoreError& failure) {
    if (platform::is_answer_too_large(failure.text())) return core::model::CoreError::api(failure.text());
    return core::model::CoreError::http(failure.text());
}

LentHttpClient::LentHttpClient(std::string key, platform::HttpClient client)
    : key_(std::move(key)), client_(std::move(client)) {}

LentHttpClient::LentHttpClient(LentHttpClient&& other) noexcept
    : key_(std::move(other.key_)), client_(std::move(other.client_)) {
    other.client_.reset();
}

LentHttpClient::~LentHttpClient() {
    if (client_) kept_clients().give_back(key_, std::move(*client_));
}

core::model::CoreResult<LentHttpClient> lend_connector_http_client(std::string_view address,
                                                                   std::chrono::seconds timeout) {
    // A kept client trusts what the environment named when it was made; one made for another
    // test authority is never lent for a server on the same address.
    std::string key = fmt::format("{} {} {}", timeout.count(), address, platform::test_ca_file());
    if (auto idle = kept_clients().take(key)) return LentHttpClient(std::move(key), std::move(*idle));
    auto made = TRY(connector_http_client(timeout));
    return LentHttpClient(std::move(key), std::move(made));
}

} // namespace quav::app::connectors
