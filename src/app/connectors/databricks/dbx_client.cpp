/*
 * Builds a workspace client from a checked host and token, then carries requests through its
 * session and turns replies into JSON or a CoreError. dbx_get and dbx_post shape a request,
 * dbx_send_text sends it and sorts the reply by status, and dbx_send parses the text that comes
 * back. Host and token are checked once, when the client is built through databricks_http_client,
 * so the send functions join host and target without looking again. Encoding is split: query pairs
 * are encoded here, while paths are taken as they come.
 */
#include "app/connectors/databricks/dbx_client.hpp"

#include "app/connectors/databricks/dbx_session.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/json/source.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "base/utf8_lossy.hpp"
#include "platform/http_client.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <thread>

namespace quav::app::connectors::databricks {
namespace {

constexpr std::string_view kUserAgent = "quav-studio/1.0.1";
constexpr std::size_t kMessageChars = 300;

class SteadyClock final : public DbxClock {
public:
    Clock::time_point now() override { return Clock::now(); }
    void sleep_for(Clock::duration duration) override { std::this_thread::sleep_for(duration); }
};

// Explicit ranges rather than isalnum, whose answer depends on the locale.
bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string percent_encode(std::string_view text, bool blank_as_plus) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Where char is signed, a byte such as 0xC3 would be negative; as unsigned it prints as
        // "%C3". For example "a b/é" becomes "a+b%2F%C3%A9" in a query and "a%20b%2F%C3%A9" in a
        // path.
        const auto c = static_cast<unsigned char>(ch);
        if (is_unreserved(c)) {
            out += ch;
        } else if (c == ' ' && blank_as_plus) {
            out += '+';
        } else {
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

// The first `count` Unicode scalar values of valid UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size() && seen < count; ++seen) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte alone gives the length of the character, so a cut never falls inside one:
        // with count 1, "é!" (C3 A9 21) gives two bytes. This holds only for valid UTF-8, which
        // dbx_send_text ensures beforehand.
        at += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    return text.substr(0, std::min(at, text.size()));
}

// Picks the text to show for a refused request. A JSON object with a string "message" gives that
// string uncut; any other body, such as a proxy's HTML page, is shown by its first 300 characters.
// The hints for 401 and 403 are added to either.
std::string api_message(std::uint16_t status, const std::string& text) {
    std::string message;
    auto parsed = base::json::parse(text);
    if (parsed && parsed->is_object()) {
        const auto found = parsed->find("message");
        if (found != parsed->end() && found->is_string()) message = found->get<std::string>();
        else message = std::string(first_chars(text, kMessageChars));
    } else {
        message = std::string(first_chars(text, kMessageChars));
    }
    if (status == 401) message += " (the token is invalid or expired)";
    if (status == 403) message += " (your account lacks permission for this)";
    return message;
}

bool is_port(std::string_view text) {
    // At most five digits keep the sum at 99999 or below, so it cannot overflow before the range
    // check.
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

// Letters, digits, '.' and '-' only, so a path, a query, user information ("user@") or a shell
// character such as '&' cannot ride along in the host.
bool is_host_name(std::string_view name) {
    if (name.empty() || name.size() > 253 || name.front() == '.' || name.front() == '-') return false;
    for (const char c : name) {
        const bool fits =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!fits) return false;
    }
    return true;
}

} // namespace

std::shared_ptr<DbxClock> steady_dbx_clock() {
    // One clock for all clients that bring none; it holds no state, so threads can share it.
    static const std::shared_ptr<DbxClock> clock = std::make_shared<SteadyClock>();
    return clock;
}

// Gives the text to show, or std::nullopt when the host will do. The scheme must be in lower case
// and nothing may follow the port, not even a slash, so the host goes through normalize_host
// first.
std::optional<std::string> workspace_host_problem(std::string_view host) {
    std::string_view rest;
    bool plain = false;
    if (host.starts_with("https://")) {
        rest = host.substr(8);
    } else if (host.starts_with("http://")) {
        rest = host.substr(7);
        plain = true;
    } else {
        return fmt::format("'{}' is not a workspace address (https://name or https://name:port)", host);
    }
    std::string_view name = rest;
    // Splits at the first colon: "name:1:2" leaves "1:2" as the port, which is_port refuses, as it
    // does the empty port of "name:".
    if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
        name = rest.substr(0, colon);
        if (!is_port(rest.substr(colon + 1)))
            return fmt::format("'{}' is not a workspace address (https://name or https://name:port)", host);
    }
    if (!is_host_name(name))
        return fmt::format("'{}' is not a workspace address (https://name or https://name:port)", host);
    // Comes after the shape checks, so a malformed http address is reported as malformed and this
    // text is kept for well-formed ones.
    if (plain && name != "127.0.0.1")
        return std::string("a token is sent over http only to 127.0.0.1; use the workspace's https:// address");
    return std::nullopt;
}

base::Secret DbxClient::token() const { return http->token(); }

CoreResult<DbxClient> databricks_http_client(std::string host, base::Secret token, DbxClientOptions options) {
    if (auto problem = workspace_host_problem(host)) return std::unexpected(CoreError::sign_in(*problem));
    // A line break in the token would end its header line and start another. The loop has to run
    // before the token is moved into the session below.
    for (const char c : token.reveal()) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::unexpected(CoreError::sign_in("the token holds a control character"));
    }
    // The host is passed here while still whole and moved into the client only afterwards.
    auto session = TRY_MAP(DbxSession::create(host, std::move(token), options.time_limit, std::move(options.refresh)),
                           [](const CoreError& error) { return CoreError::http(error.text()); });
    return DbxClient{.host = std::move(host),
                     .http = std::move(session),
                     .clock = options.clock ? std::move(options.clock) : steady_dbx_clock()};
}

std::string form_encode(std::string_view text) { return percent_encode(text, true); }
std::string path_segment(std::string_view text) { return percent_encode(text, false); }

// The path is copied unencoded, so variable parts must have gone through path_segment. For example
// "/x" with {a, "b c"} and {d, "&"} gives "/x?a=b+c&d=%26".
std::string dbx_target(std::string_view path, const QueryPairs& query) {
    std::string target(path);
    for (std::size_t i = 0; i < query.size(); ++i) {
        target += i == 0 ? '?' : '&';
        target += form_encode(query[i].first);
        target += '=';
        target += form_encode(query[i].second);
    }
    return target;
}

CoreResult<std::string> dbx_send_text(const DbxClient& client, const DbxRequest& request) {
    platform::HttpRequest http{
        .method = request.method == DbxRequest::Method::post ? platform::HttpMethod::post : platform::HttpMethod::get,
        .url = client.host + request.target,
        .headers = {{"User-Agent", std::string(kUserAgent)}},
        .body = request.body,
    };
    if (request.method == DbxRequest::Method::post) http.headers.emplace_back("Content-Type", "application/json");
    auto answer = client.http->send(std::move(http), request.time_limit);
    if (!answer) {
        // An answer over the cap came from a workspace that was reached: no "could not reach".
        if (platform::is_answer_too_large(answer.error().text()))
            return std::unexpected(CoreError::invalid("Databricks: " + answer.error().text()));
        return std::unexpected(databricks_unreachable(answer.error().text()));
    }
    // Invalid bytes are replaced before anything reads the text, since first_chars steps by lead
    // bytes and an error body may be in any encoding.
    std::string text = base::utf8_lossy(std::move(answer->body));
    // Everything outside 200 to 299 is an error, redirects included.
    if (answer->status >= 200 && answer->status <= 299) return text;
    return std::unexpected(databricks_answer(answer->status, api_message(answer->status, text)));
}

base::json::Result<base::json::Value> dbx_parse_json(std::string_view text) {
    base::json::Value value;
    // Captures nothing and reaches the result through the `into` pointer. On false the value is
    // left unwritten, and the full parse below decides.
    const auto read = [](base::json::Source& source, void* into) {
        auto read_value = base::json::read_value(source);
        if (!read_value) return false;
        *static_cast<base::json::Value*>(into) = std::move(*read_value);
        return true;
    };
    if (base::json::read_valid_text(text, read, &value)) return value;
    return base::json::parse(text);
}

CoreResult<base::json::Value> dbx_send(const DbxClient& client, const DbxRequest& request) {
    auto text = TRY(dbx_send_text(client, request));
    return TRY_MAP(dbx_parse_json(text), CoreError::json);
}

CoreResult<base::json::Value> dbx_get(const DbxClient& client, std::string_view path, const QueryPairs& query) {
    // Leaves time_limit unset, so the limit the client was built with applies.
    return dbx_send(client, {.target = dbx_target(path, query)});
}

CoreResult<base::json::Value> dbx_post(const DbxClient& client, std::string_view path, const base::json::Value& body,
                                       std::chrono::milliseconds time_limit) {
    return dbx_send(client, {.method = DbxRequest::Method::post,
                             .target = std::string(path),
                             .body = base::json::to_text(body),
                             .time_limit = time_limit});
}

std::pair<std::size_t, CoreResult<base::json::Value>> dbx_get_task(DbxClient client, std::string path,
                                                                   std::size_t position) {
    // Client and path are the task's own copies, so the caller's may be gone by now. Handing the
    // position back, on failure too, lets the caller place results that finish out of order.
    auto result = dbx_get(client, path);
    return {position, std::move(result)};
}

} // namespace quav::app::connectors::databricks
