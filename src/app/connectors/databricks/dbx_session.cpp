#include "app/connectors/databricks/dbx_session.hpp"
#include "base/try.hpp"

namespace quav::app::connectors::databricks {
namespace {

// Enough for the widest fan-out (four statements, each fetching four chunks) with a spare.
constexpr std::size_t kMostIdleClients = 20;

} // namespace

DbxSession::DbxSession(std::string host, base::Secret token, std::chrono::milliseconds time_limit, TokenRefresh refresh)
    : host_(std::move(host)), time_limit_(time_limit), refresh_(std::move(refresh)), token_(std::move(token)) {}

core::model::CoreResult<std::shared_ptr<DbxSession>>
DbxSession::create(std::string host, base::Secret token, std::chrono::milliseconds time_limit, TokenRefresh refresh) {
    auto session = std::make_shared<DbxSession>(std::move(host), std::move(token), time_limit, std::move(refresh));
    // The first client is made now, so a client that cannot be built fails the sign-in.
    auto first = TRY(session->borrow());
    session->give_back(std::move(first));
    return session;
}

base::Secret DbxSession::token() const {
    const std::lock_guard lock(token_mutex_);
    return token_.copy();
}

core::model::CoreResult<platform::HttpClient> DbxSession::borrow() {
    {
        const std::lock_guard lock(pool_mutex_);
        if (!idle_.empty()) {
            platform::HttpClient client = std::move(idle_.back());
            idle_.pop_back();
            return client;
        }
    }
    return platform::HttpClient::create({.timeout = time_limit_});
}

void DbxSession::give_back(platform::HttpClient client) {
    const std::lock_guard lock(pool_mutex_);
    if (idle_.size() < kMostIdleClients) idle_.push_back(std::move(client));
}

core::model::CoreResult<platform::HttpAnswer>
DbxSession::send_once(const platform::HttpRequest& request, std::optional<std::chrono::milliseconds> time_limit) {
    platform::HttpRequest signed_request = request;
    {
        const std::lock_guard lock(token_mutex_);
        signed_request.headers.emplace_back("Authorization", "Bearer " + std::string(token_.reveal()));
    }
    // A request with a limit of its own gets a client of its own: the limit belongs to a client.
    if (time_limit && *time_limit != time_limit_) {
        auto own = TRY(platform::HttpClient::create({.timeout = *time_limit}));
        auto answer = own.send(signed_request);
        base::wipe(signed_request.headers.back().second);
        return answer;
    }
    auto client = TRY(borrow());
    auto answer = client.send(signed_request);
    base::wipe(signed_request.headers.back().second);
    give_back(std::move(client));
    return answer;
}

core::model::CoreResult<platform::HttpAnswer> DbxSession::send(platform::HttpRequest request,
                                                               std::optional<std::chrono::milliseconds> time_limit) {
    const base::Secret sent_with = token();
    auto answer = send_once(request, time_limit);
    if (!answer || answer->status != 401 || !refresh_) return answer;
    {
        const std::lock_guard refreshing(refresh_mutex_);
        // Another request may have refreshed meanwhile; then its token is used as it is.
        if (token() == sent_with) {
            auto fresh = refresh_();
            if (!fresh || fresh->empty()) return answer;
            const std::lock_guard lock(token_mutex_);
            token_ = base::Secret(std::move(*fresh));
        }
    }
    return send_once(request, time_limit);
}

} // namespace quav::app::connectors::databricks
