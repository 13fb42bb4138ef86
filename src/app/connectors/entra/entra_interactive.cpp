/*
 * Gets an access token for a person and leaves any refresh token that comes with it in the shared
 * token cache. sign_in_interactive checks the ids, tries a stored refresh token first and
 * otherwise runs the browser or the device-code flow. Both flows return the token endpoint's JSON,
 * which finish turns into a token. The browser flow has to listen before it opens the address,
 * because the redirect names the listener's port. Either flow blocks its caller until it succeeds,
 * fails or runs out of time, while the browser program runs on a detached thread.
 */
#include "app/connectors/entra/entra_interactive.hpp"

#include "base/auth_prompt.hpp"
#include "base/child_process.hpp"
#include "base/first_failure.hpp"
#include "base/json/full_value.hpp"
#include "base/try.hpp"
#include "base/utf8_lossy.hpp"

#include <openssl/evp.h>

#include <fmt/format.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace quav::app::connectors {
namespace {

using core::connectors::EntraAuth;
using core::model::CoreError;
using core::model::CoreResult;
using Clock = std::chrono::steady_clock;

// Sent once the redirect checks out, before the code is exchanged, so it speaks for the redirect
// and not for the token request that follows.
constexpr std::string_view kSuccessPage =
    "<html><body style='font-family:sans-serif;padding:40px'><h2>Signed in to Ruvek</h2><p>You can close this "
    "tab.</p></body></html>";
constexpr std::string_view kFailurePage =
    "<html><body style='font-family:sans-serif;padding:40px'><h2>Sign-in did not finish</h2><p>Return to Ruvek and "
    "try again.</p></body></html>";

CoreError system_error(int code) { return CoreError::unreachable(std::strerror(code)); }

// Owns one descriptor and closes it on every way out of a scope. Copying is off because two owners
// would close the same number twice. A failed call's -1 may be stored, so callers construct first
// and test fd afterwards.
struct Socket {
    int fd = -1;
    explicit Socket(int descriptor) : fd(descriptor) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

// Makes the PKCE challenge from the verifier. The 32 digest bytes become 43 characters: 44 of
// base64 less one '='. Only the bytes counted in length are encoded, as the buffer has room for
// longer digests.
std::string sha256_base64url(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    return base64url(std::string_view(reinterpret_cast<const char*>(digest), length));
}

// Gives -1 for anything but a hex digit, which lets form_decode test both digits before it
// combines them.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Escapes are decoded byte by byte, so a character such as %C3%A9 is complete only once both bytes
// are in; the UTF-8 repair therefore runs on the finished text and not on each piece.
std::string form_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            // A percent sign without two hex digits after it is copied as it stands: "%41" becomes
            // "A", but in "%4" the test 0 + 2 < 2 fails and both characters are kept.
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
                   hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return base::utf8_lossy(out);
}

// The query pairs of a request target; a later pair replaces an earlier one of the same key.
std::map<std::string, std::string> query_pairs(std::string_view target) {
    std::map<std::string, std::string> pairs;
    const std::size_t question = target.find('?');
    if (question == std::string_view::npos) return pairs;
    std::string_view query = target.substr(question + 1);
    // Drops a fragment. Without a '#', find gives npos and substr keeps the whole query.
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t equals = pair.find('=');
        // Skips the empty pair in "a=1&&b=2"; a key without '=' gets an empty value. Splitting
        // comes before decoding, so an encoded %26 or %3D stays inside its value.
        if (!pair.empty())
            pairs.insert_or_assign(form_decode(pair.substr(0, equals)),
                                   equals == std::string_view::npos ? std::string() : form_decode(pair.substr(equals + 1)));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return pairs;
}

void answer_page(int connection, std::string_view status, std::string_view page) {
    const std::string reply = fmt::format(
        "HTTP/1.1 {}\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
        status, page.size(), page);
    // A browser that went away misses the page; the sign-in's outcome does not depend on it.
    std::size_t sent = 0;
    while (sent < reply.size()) {
        // send may take only part of the reply, hence the loop. Without MSG_NOSIGNAL, writing to a
        // connection the browser has closed would raise SIGPIPE, which ends the process by
        // default.
        const ssize_t count = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        sent += static_cast<std::size_t>(count);
    }
}

// The request head of one connection: up to the blank line, at most 16 KiB, within `limit`.
// What arrived so far when the time or the room runs out, or the connection closes.
std::string read_head(int connection, std::chrono::milliseconds limit) {
    // Fixed once for the whole head, so a client that sends a byte at a time cannot stretch the
    // wait.
    const auto deadline = Clock::now() + limit;
    std::string head;
    char buffer[4096];
    // The whole text is searched on each round because the blank line can be split between two
    // reads.
    while (head.size() < 16384 && head.find("\r\n\r\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd watched{connection, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        // The loop condition keeps 16384 - head.size() above zero, so a count of 0 means that the
        // peer closed and not that no room was offered.
        const ssize_t count = ::recv(connection, buffer, std::min(sizeof buffer, 16384 - head.size()), 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        head.append(buffer, static_cast<std::size_t>(count));
    }
    return head;
}

// Runs the authorization code flow up to the token endpoint's answer. That answer may itself be an
// error object; finish sorts this out, so a returned value does not yet mean a token.
CoreResult<base::json::Value> browser_flow(std::string_view tenant, const std::string& client_id,
                                           const std::string& offline_scope, platform::HttpClient& client,
                                           const EntraEndpoints& endpoints, BrowserWaits waits) {
    Socket listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener.fd < 0) return std::unexpected(system_error(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which is why getsockname has to be asked after
    // bind. The loopback address keeps other machines from connecting.
    address.sin_port = 0;
    if (::bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.fd, 8) != 0)
        return std::unexpected(system_error(errno));
    socklen_t length = sizeof address;
    if (::getsockname(listener.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return std::unexpected(system_error(errno));
    // The same text goes into the authorize address and into the code exchange below; OAuth
    // requires the two to match.
    const std::string redirect_uri = fmt::format("http://localhost:{}", ntohs(address.sin_port));
    // 48 random bytes give 64 characters, inside the 43 to 128 that PKCE allows. The 16 bytes of
    // state give 22.
    std::string verifier = random_urlsafe_text(48);
    const std::string challenge = sha256_base64url(verifier);
    const std::string state = random_urlsafe_text(16);
    const TokenForm query{{"client_id", client_id},      {"response_type", "code"},
                          {"redirect_uri", redirect_uri}, {"response_mode", "query"},
                          {"scope", offline_scope},       {"code_challenge", challenge},
                          {"code_challenge_method", "S256"}, {"state", state},
                          {"prompt", "select_account"}};
    const std::string authorize =
        fmt::format("{}/{}/oauth2/v2.0/authorize?{}", endpoints.authority, tenant, form_encode(query));
    base::auth_prompt(kBrowserPrompt);
    // The socket is already listening, so a redirect that arrives at once waits in its queue until
    // the loop accepts it.
    open_in_browser(authorize, endpoints);

    // Browsers ask for more than the redirect (a favicon, a prefetch): those get 404 and the wait
    // goes on; the first request for the redirect path decides.
    const auto deadline = Clock::now() + waits.total;
    std::map<std::string, std::string> pairs;
    for (;;) {
        // Worked out anew on each round, so requests answered with 404 do not extend the total
        // wait. When poll times out, the loop comes back here and this check ends the flow.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::unexpected(CoreError::sign_in("the browser sign-in was not finished within 5 minutes"));
        pollfd watched{listener.fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return std::unexpected(system_error(errno));
        if (ready == 0) continue;
        Socket connection(::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.fd < 0) {
            // A client can give up between poll and accept; that is no reason to end the sign-in.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return std::unexpected(system_error(errno));
        }
        // Connections are served one at a time. One that sends nothing holds the loop for
        // waits.per_connection at most; its empty head then yields an empty path and gets the 404.
        // The views below point into head, which has to outlive them.
        const std::string head = base::utf8_lossy(read_head(connection.fd, waits.per_connection));
        // The request line's second word is the target.
        std::string_view line = head;
        line = line.substr(0, line.find_first_of("\r\n"));
        // For "GET /?code=a&state=b HTTP/1.1" the target becomes "/?code=a&state=b" and the path
        // "/".
        const std::size_t first_space = line.find(' ');
        std::string_view target =
            first_space == std::string_view::npos ? std::string_view() : line.substr(first_space + 1);
        target = target.substr(0, target.find(' '));
        const std::string_view path = target.substr(0, target.find_first_of("?#"));
        if (path != "/") {
            answer_page(connection.fd, "404 Not Found", "");
            continue;
        }
        pairs = query_pairs(target);
        // The state ties the redirect to this sign-in; a request that does not echo it is refused
        // even if it carries a code.
        const bool good = pairs.contains("code") && pairs.contains("state") && pairs["state"] == state;
        answer_page(connection.fd, "200 OK", good ? kSuccessPage : kFailurePage);
        break;
    }
    // Repeated because the loop's own result ended with its scope. A missing state reads as an
    // empty string here, which cannot equal the 22 characters that were sent.
    const bool good = pairs.contains("code") && pairs["state"] == state;
    if (!good) {
        std::string reason = pairs.contains("error_description") ? pairs["error_description"]
                             : pairs.contains("error")           ? pairs["error"]
                                                                 : std::string("no code returned");
        return std::unexpected(CoreError::sign_in("browser sign-in: " + reason));
    }
    TokenForm form{{"grant_type", "authorization_code"}, {"client_id", client_id},      {"code", pairs["code"]},
                   {"redirect_uri", redirect_uri},        {"code_verifier", verifier}, {"scope", offline_scope}};
    // The form holds its own copies by now, so wiping these earlier would send blanked values.
    // post_token_form wipes the form it is given.
    base::wipe(verifier);
    base::wipe(pairs["code"]);
    return post_token_form(client, endpoints, tenant, std::move(form));
}

// Needs a JSON object; device_code_flow makes sure of that by finding "device_code" first. A
// negative number, a fraction or a string gives nullopt, and the caller's default applies.
std::optional<std::uint64_t> non_negative(const base::json::Value& answer, const char* name) {
    const auto found = answer.find(name);
    if (found == answer.end() || !found->is_number_integer()) return std::nullopt;
    if (found->is_number_unsigned()) return found->get<std::uint64_t>();
    const auto value = found->get<std::int64_t>();
    return value >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(value)) : std::nullopt;
}

// A missing member and one that is not a string both read as empty; has_text tells an empty string
// from an absent one.
std::string text_of(const base::json::Value& answer, const char* name) {
    const auto found = answer.is_object() ? answer.find(name) : answer.end();
    return found != answer.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool has_text(const base::json::Value& answer, const char* name) {
    const auto found = answer.is_object() ? answer.find(name) : answer.end();
    return found != answer.end() && found->is_string();
}

// Asks for a device code, shows it to the person, then polls the token endpoint until an answer
// carries no error. The device code is wiped on each return once it has been read out.
CoreResult<base::json::Value> device_code_flow(std::string_view tenant, const std::string& client_id,
                                               const std::string& offline_scope, platform::HttpClient& client,
                                               const EntraEndpoints& endpoints) {
    auto started = TRY(
        post_token_form(client, endpoints, tenant, {{"client_id", client_id}, {"scope", offline_scope}}, "devicecode"));
    if (!has_text(started, "device_code")) {
        const std::string reason = has_text(started, "error_description") ? text_of(started, "error_description")
                                                                          : "not allowed for this app registration";
        return std::unexpected(CoreError::sign_in("device code: " + reason));
    }
    const std::string verification =
        has_text(started, "verification_uri") ? text_of(started, "verification_uri") : endpoints.device_login;
    base::auth_prompt(fmt::format("Go to {} and enter the code {}", verification, text_of(started, "user_code")));
    open_in_browser(verification, endpoints);
    // 5 seconds is the interval the device flow standard sets for servers that name none.
    std::uint64_t interval = non_negative(started, "interval").value_or(5);
    const std::uint64_t lifetime = non_negative(started, "expires_in").value_or(900);
    // The cap of one day keeps an enormous number from the server from overflowing the clock
    // arithmetic; the sleep below is capped at an hour likewise.
    const auto deadline = Clock::now() + std::chrono::seconds(std::min<std::uint64_t>(lifetime, 86400));
    std::string device_code = text_of(started, "device_code");
    for (;;) {
        // Checked before the sleep, so a lifetime of 0 ends the flow without a single poll.
        if (Clock::now() >= deadline) {
            base::wipe(device_code);
            return std::unexpected(CoreError::sign_in("the device code expired before sign-in finished"));
        }
        std::this_thread::sleep_for(std::chrono::seconds(std::min<std::uint64_t>(interval, 3600)));
        auto answer = post_token_form(client, endpoints, tenant,
                                      {{"grant_type", "urn:ietf:params:oauth:grant-type:device_code"},
                                       {"client_id", client_id},
                                       {"device_code", device_code}});
        // A failed request or an answer that is not JSON ends the flow; only the two error codes
        // below lead to another poll.
        if (!answer) {
            base::wipe(device_code);
            return std::unexpected(std::move(answer.error()));
        }
        if (!has_text(*answer, "error")) {
            base::wipe(device_code);
            return std::move(*answer);
        }
        const std::string error = text_of(*answer, "error");
        if (error == "slow_down") {
            // The longer interval stays for all later polls: 5, then 10, then 15 seconds if the
            // server keeps asking.
            interval += 5;
            continue;
        }
        if (error == "authorization_pending") continue;
        base::wipe(device_code);
        std::string reason =
            has_text(*answer, "error_description") ? text_of(*answer, "error_description") : "sign-in failed";
        // Keeps the first line of the description: "AADSTS70020: expired\r\ntrace" is reported as
        // "AADSTS70020: expired".
        reason = reason.substr(0, reason.find('\n'));
        if (reason.ends_with('\r')) reason.pop_back();
        return std::unexpected(CoreError::sign_in("device code: " + reason));
    }
}

// Keeps a refresh token the answer carries, then reads its access token.
CoreResult<EntraToken> finish(base::json::Value& answer, const std::string& refresh_key) {
    // Done before the access token is read, so the refresh token is kept even if the answer turns
    // out to have no access token. It is moved out of the JSON into the Secret.
    if (has_text(answer, "refresh_token")) {
        auto& text = answer["refresh_token"].get_ref<std::string&>();
        entra_token_cache().store_refresh_token(refresh_key, base::Secret(std::move(text)));
    }
    return read_token_response(answer, "Sign-in");
}

} // namespace

// auth has to hold Browser or DeviceCode; with any other choice the std::get calls below throw.
CoreResult<EntraToken> sign_in_interactive(const EntraAuth& auth, std::string_view scope, platform::HttpClient& client,
                                           const EntraEndpoints& endpoints, BrowserWaits waits) {
    const bool browser = std::holds_alternative<EntraAuth::Browser>(auth.variant);
    const std::string given_tenant =
        browser ? std::get<EntraAuth::Browser>(auth.variant).tenant : std::get<EntraAuth::DeviceCode>(auth.variant).tenant;
    const std::string given_client = browser ? std::get<EntraAuth::Browser>(auth.variant).client_id
                                             : std::get<EntraAuth::DeviceCode>(auth.variant).client_id;
    const std::string tenant = entra_tenant(given_tenant);
    auto client_id = TRY(require_entra_id(given_client, "Client id (app registration)"));
    // Only a check, its result is dropped. It matters because the tenant becomes part of the
    // request path.
    TRY(require_entra_id(tenant, "Tenant"));
    // Neither id can contain a colon, so two different pairs never share a key. The method is not
    // part of it: a token left by a browser sign-in also serves a later device-code one.
    const std::string refresh_key = tenant + ":" + client_id;
    // Without offline_access the answer would bring no refresh token to keep.
    const std::string offline_scope = std::string(scope) + " offline_access";

    if (auto refresh = entra_token_cache().refresh_token(refresh_key)) {
        auto answer = post_token_form(client, endpoints, tenant,
                                      {{"grant_type", "refresh_token"},
                                       {"client_id", client_id},
                                       {"refresh_token", std::string(refresh->reveal())},
                                       {"scope", offline_scope}});
        // A refresh that fails (an expired refresh token) is not reported: the person signs in.
        if (answer && has_text(*answer, "access_token")) return finish(*answer, refresh_key);
        // Called only to store the new refresh token; its error is dropped, and the person signs
        // in below.
        if (answer && has_text(*answer, "refresh_token")) finish(*answer, refresh_key);
    }
    auto answer = TRY(browser ? browser_flow(tenant, client_id, offline_scope, client, endpoints, waits)
                              : device_code_flow(tenant, client_id, offline_scope, client, endpoints));
    return finish(answer, refresh_key);
}

void open_in_browser(std::string_view address, const EntraEndpoints& endpoints) {
    const bool local_authority = platform::is_local_base_url(endpoints.authority);
    // The verification address comes from the server's answer, so the scheme is checked here, for
    // both flows, before a program is handed the text.
    const bool allowed = address.starts_with("https://") || (local_authority && address.starts_with("http://127.0.0.1:"));
    if (!allowed) return;
    std::string program = "xdg-open";
    // An empty variable counts as unset. From a list such as "first:second" only "first" is used.
    if (const char* chosen = std::getenv("BROWSER"); chosen != nullptr && *chosen != '\0') {
        const std::string_view list(chosen);
        program = std::string(list.substr(0, list.find(':')));
    }
    // Not waited for by the sign-in; a thread of its own reaps the child when it ends.
    std::thread([program = std::move(program), url = std::string(address)] {
        // The thread can outlive this call, so it owns copies of the program name and address; the
        // caller's string_view would dangle.
        base::ChildProcessRequest request;
        request.program = program;
        request.arguments = {url};
        request.deadline = std::chrono::minutes(5);
        // The browser it may start is the user's, and stays when the program ends.
        request.ended_with_program = false;
        // A browser that could not be started is the sign-in's own time-out to tell of.
        base::FirstFailure ignored;
        ignored.run([&] { (void)base::run_child_process(request); });
    }).detach();
}

} // namespace quav::app::connectors
