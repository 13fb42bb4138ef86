// The Databricks workspace client: every request the program sends to a workspace goes through
// here. A client is the workspace address and a shared session (the bearer token and a small pool
// of HTTP clients, so that requests from several threads run side by side and reuse their
// connections); copies share the session. One reply step turns status and body into a JSON value
// (or a record read straight from the text) or one `CoreError`, whose display texts are
// what the user finally reads for every Databricks failure.
//
// The client knows nothing of paging or interface paths. It retries nothing, with one exception:
// a token that came from a command-line tool expires, so a 401 reply makes the session ask the
// tool again (once) and send that request once more.
//
// Waiting (statement polls) goes through the client's clock, so tests can run a fifteen-minute
// poll in no time.
#pragma once

#include "base/json/record.hpp"
#include "base/json/value.hpp"
#include "base/secret.hpp"
#include "core/model/core_error.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::app::connectors::databricks {

// The error of the Databricks rooms is the core's own error. Its Http and Api kinds name the
// service here ("could not reach Databricks: …", "Databricks returned 401: …"); a statement the
// warehouse refused is Sql ("SQL failed: …"), and a message of this room's own is Invalid.
using core::model::CoreError;
using core::model::CoreResult;
using core::model::fmt_core_error;

[[nodiscard]] inline CoreError databricks_unreachable(std::string text) {
    return CoreError::http("Databricks", std::move(text));
}
[[nodiscard]] inline CoreError databricks_answer(std::uint16_t status, std::string text) {
    return CoreError::api("Databricks", status, std::move(text));
}

// Monotonic time and waiting, replaceable in tests.
class DbxClock {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~DbxClock() = default;
    [[nodiscard]] virtual Clock::time_point now() = 0;
    virtual void sleep_for(Clock::duration duration) = 0;
};
[[nodiscard]] std::shared_ptr<DbxClock> steady_dbx_clock();

// Asks a command-line tool for a fresh token; set for tokens that expire.
using TokenRefresh = std::function<CoreResult<std::string>()>;

struct DbxClientOptions {
    // Every request, from sending to the last byte of the reply (a POST may set its own).
    std::chrono::milliseconds time_limit = std::chrono::seconds(120);
    TokenRefresh refresh;
    std::shared_ptr<DbxClock> clock; // none: the steady clock
};

class DbxSession;

// Cloned freely; a clone shares the session, its token and its connections.
struct DbxClient {
    std::string host; // scheme and host name (and port), no trailing slash
    std::shared_ptr<DbxSession> http;
    std::shared_ptr<DbxClock> clock;

    // The token in use now (a refresh may have replaced the one signed in with).
    [[nodiscard]] base::Secret token() const;
};

// The host must be https://name[:port], or http:// to 127.0.0.1 or localhost (a token never
// travels in the clear elsewhere); the token must hold no control character. Both are taken as
// given otherwise: the caller normalises the host and trims the token.
[[nodiscard]] std::optional<std::string> workspace_host_problem(std::string_view host);
[[nodiscard]] CoreResult<DbxClient> databricks_http_client(std::string host, base::Secret token,
                                                           DbxClientOptions options = {});

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// One request before the token is added. `target` is a path ("/api/2.0/…", with its query when
// it has one) put after the host.
struct DbxRequest {
    enum class Method : std::uint8_t { get, post };
    Method method = Method::get;
    std::string target;
    std::string body; // compact JSON, sent as application/json with a post
    std::optional<std::chrono::milliseconds> time_limit;
};

// Sends with the bearer token and reads the reply: a 2xx body as one JSON value, anything else
// as `Api` with the reply's "message" (or its first 300 characters) and the 401/403 hint.
[[nodiscard]] CoreResult<base::json::Value> dbx_send(const DbxClient& client, const DbxRequest& request);
// The same reply step, handing back the 2xx body as text for a typed reader.
[[nodiscard]] CoreResult<std::string> dbx_send_text(const DbxClient& client, const DbxRequest& request);

// A reply's JSON text as one value. Replies are large (a result chunk of thousands of rows, a
// listing page of tables with every column), so the fast reader goes first; the full reader
// reads again only a text the fast one refuses, and its result and errors stand.
[[nodiscard]] base::json::Result<base::json::Value> dbx_parse_json(std::string_view text);

// GET host + path, the pairs form-encoded as the query (no "?" without pairs).
[[nodiscard]] CoreResult<base::json::Value> dbx_get(const DbxClient& client, std::string_view path,
                                                    const QueryPairs& query = {});
// POST host + path with `body` as compact JSON, under its own time limit.
[[nodiscard]] CoreResult<base::json::Value> dbx_post(const DbxClient& client, std::string_view path,
                                                     const base::json::Value& body,
                                                     std::chrono::milliseconds time_limit);

// The GET of a task that owns its client copy; yields its position whatever the outcome.
[[nodiscard]] std::pair<std::size_t, CoreResult<base::json::Value>> dbx_get_task(DbxClient client, std::string path,
                                                                                 std::size_t position);

// A 2xx reply read straight into a record; a misfit is `Json` like a text that is not JSON.
template <class T>
[[nodiscard]] CoreResult<T> dbx_read_reply(const CoreResult<std::string>& text) {
    if (!text) return std::unexpected(text.error());
    return TRY_MAP(base::json::from_text<T>(*text), CoreError::json);
}
[[nodiscard]] std::string dbx_target(std::string_view path, const QueryPairs& query);
template <class T>
[[nodiscard]] CoreResult<T> dbx_get_as(const DbxClient& client, std::string_view path, const QueryPairs& query = {}) {
    return dbx_read_reply<T>(dbx_send_text(client, {.target = dbx_target(path, query)}));
}

// Form encoding of one name or value: a blank becomes "+", every byte but letters, digits and
// "-._~" is percent-encoded.
[[nodiscard]] std::string form_encode(std::string_view text);
// One path segment percent-encoded (letters, digits and "-._~" stay), so an id from a reply or
// the user cannot reach another path ("../", "?", "#").
[[nodiscard]] std::string path_segment(std::string_view text);

} // namespace quav::app::connectors::databricks
