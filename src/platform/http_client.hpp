// The one HTTP client of the program: every connector, the repository listing and the chat
// webhook send their requests through it. libcurl underneath, with the rules a client that
// carries other people's tokens must keep, in one place instead of at every caller:
// - TLS is always verified, against the system's bundle plus a test CA the environment names;
// - credentials (Authorization, secret-like headers, a user and password in the address) travel
//   only over https, or over http to 127.0.0.1; elsewhere they are left off;
// - redirects are followed by this code, at most five, and only on the origin they started from,
//   so a token never follows a redirect to another host or down to plain http;
// - bodies are measured after decoding and capped, so a small packed answer cannot fill memory;
// - failure texts name the host at most: never the path, query, user, header or proxy password.
// One client keeps its connections open, so a run that reads 200 pages shakes hands once.
// Proxies come from the environment (https_proxy, no_proxy, ...), as libcurl reads them.
#pragma once

#include "base/core_error.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav::platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// `remove` sends DELETE (a sign-out), without a body.
enum class HttpMethod : std::uint8_t { get, post, remove };

// What a 3xx answer does: followed on its own origin, or handed back as it came (a webhook's
// address is its secret, and the service is expected to answer it directly).
enum class Redirects : std::uint8_t { follow_same_origin, report };

// Whether the answer's body is kept. A caller that needs only the status discards it, so a
// hostile server cannot make it hold anything.
enum class AnswerBody : std::uint8_t { keep, discard };

// Whether failure texts may name the host. A webhook's whole address is a secret.
enum class HostInMessages : std::uint8_t { named, hidden };

struct HttpRequest {
    HttpMethod method = HttpMethod::get;
    std::string url;
    HttpHeaders headers;
    std::string body; // sent with post
    std::size_t max_body = kDefaultMaxBody;
    AnswerBody answer_body = AnswerBody::keep;
    Redirects redirects = Redirects::follow_same_origin;
    HostInMessages host_in_messages = HostInMessages::named;

    static constexpr std::size_t kDefaultMaxBody = std::size_t{100} << 20;
};

struct HttpAnswer {
    std::uint16_t status = 0;
    std::string body;
    // The last response's headers, names in lower case, in the order they came.
    HttpHeaders headers;
    // Where the answer came from after redirects.
    std::string url;

    // The first header of that name (lower case), or none.
    [[nodiscard]] std::optional<std::string_view> header(std::string_view lower_name) const;
};

struct HttpClientOptions {
    // The whole request, from connecting to the last byte of the body.
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
    std::chrono::milliseconds connect_timeout = std::chrono::seconds(10);
    // A certificate file trusted beside the system's bundle. Empty: the file the environment
    // names in RUVEK_TEST_CA_FILE when the client is made, if any.
    std::string extra_ca_file;
};

class HttpClient {
public:
    // Fails only when libcurl cannot make a handle.
    [[nodiscard]] static base::CoreResult<HttpClient> create(HttpClientOptions options = {});

    HttpClient(HttpClient&&) noexcept;
    HttpClient& operator=(HttpClient&&) noexcept;
    ~HttpClient();

    // The answer whatever its status, or the failure's text (host at most).
    [[nodiscard]] base::CoreResult<HttpAnswer> send(const HttpRequest& request);
    [[nodiscard]] base::CoreResult<HttpAnswer> get(std::string url, HttpHeaders headers = {});

private:
    struct Connection;
    explicit HttpClient(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
};

// Whether a failure of `send` is an answer larger than the request's cap: the service was
// reached and answered, so no "could not reach" belongs before it.
[[nodiscard]] bool is_answer_too_large(std::string_view failure);

// Whether credentials may travel to `url`: over https, or over http only to 127.0.0.1.
[[nodiscard]] bool may_carry_credentials(std::string_view url);

// Authorization, cookies and headers whose name speaks of a token, secret, key or auth
// (X-Tableau-Auth).
[[nodiscard]] bool is_credential_header(std::string_view name);

// The host of an address for messages ("api.github.com"), or "the service" when it has none.
[[nodiscard]] std::string url_host(std::string_view url);

// `candidate` (absolute, or relative to `base`) as an absolute address, only when it has the
// scheme, host and port of `base`. Paging links that services hand back (nextLink,
// statementStatusUrl, Link rel=next) go through here before they are followed.
[[nodiscard]] std::optional<std::string> url_on_origin(std::string_view base, std::string_view candidate);

// The target of rel="next" in a Link header, as written (relative or absolute), or none.
[[nodiscard]] std::optional<std::string> link_next(std::string_view link_header);

// The next page of a paged answer on the answer's own origin: the Link header's rel=next.
[[nodiscard]] std::optional<std::string> next_page_from_link(const HttpAnswer& answer);

// The address of a service: `fallback`, or what RUVEK_BASE_URL_<SERVICE> holds now, when that is
// http(s)://127.0.0.1:port (a local test server); anything else is ignored.
[[nodiscard]] std::string service_base_url(std::string_view service, std::string_view fallback);

// The rule service_base_url applies to the environment's value.
[[nodiscard]] bool is_local_base_url(std::string_view url);

} // namespace quav::platform
