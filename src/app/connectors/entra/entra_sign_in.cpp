/*
 * Turns each configured sign-in method into an access token with its lifetime in seconds.
 * entra_sign_in picks the method: command-line tools are run as child processes, managed identity
 * asks the machine's metadata address, and the others post a form to the tenant's token endpoint.
 * Form-based methods share post_token_form for sending and read_token_response for reading, and
 * the interactive flows use the same two. Ids pass through require_entra_id before they reach a
 * request. Buffers that held forms or answers are wiped after use.
 */
#include "app/connectors/entra/entra_sign_in.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/entra/entra_certificate.hpp"
#include "app/connectors/entra/entra_interactive.hpp"
#include "base/base64.hpp"
#include "base/child_process.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8_lossy.hpp"
#include "platform/cli_runner.hpp"

#include <openssl/rand.h>

#include <fmt/format.h>

#include <charconv>
#include <ctime>

namespace quav::app::connectors {
namespace {

using core::connectors::EntraAuth;
using core::model::CoreError;
using core::model::CoreResult;

// Tool tokens carry their real expiry in the token; one that does not say is kept briefly.
constexpr std::uint64_t kUnknownToolExpiry = 300;

// The lifetime is read before the text is moved into the Secret; the other way round there would
// be nothing left to parse. An expired token gives 0 and not the 300 second fallback, which is for
// tokens whose expiry cannot be read.
EntraToken tool_token(std::string text) {
    const auto left = jwt_seconds_left(text);
    return {.access_token = base::Secret(std::move(text)), .expires_in = left.value_or(kUnknownToolExpiry)};
}

// Gives an empty string when the value is no object, the member is missing or it is not a string,
// so callers need no checks of their own.
std::string member_text(const base::json::Value& value, const char* name) {
    if (!value.is_object()) return {};
    const auto found = value.find(name);
    return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

CoreResult<EntraToken> azure_cli_sign_in(const EntraScope& scope) {
    const bool as_scope = scope.scope.starts_with("api://") || scope.scope.find(":scope:") != std::string::npos;
    auto ran = platform::run_cli({"az", "account", "get-access-token", as_scope ? "--scope" : "--resource",
                                  as_scope ? scope.scope : scope.resource, "--query", "accessToken", "-o", "tsv"});
    if (!ran)
        return std::unexpected(CoreError::sign_in("Azure CLI: " + ran.error().text() + ". Run `az login` first."));
    return tool_token(std::move(*ran));
}

CoreResult<EntraToken> azure_developer_cli_sign_in(const EntraScope& scope) {
    auto ran = platform::run_cli({"azd", "auth", "token", "--output", "json", "--scope", scope.scope});
    if (!ran)
        return std::unexpected(
            CoreError::sign_in("Azure Developer CLI: " + ran.error().text() + ". Run `azd auth login` first."));
    auto answer = base::json::parse(*ran);
    // The tool's output holds the token in clear, so it is wiped as soon as it has been parsed,
    // before the result is looked at.
    base::wipe(*ran);
    if (!answer) return std::unexpected(CoreError::json(answer.error().text()));
    std::string token = member_text(*answer, "token");
    if (answer->is_object() && answer->contains("token")) base::wipe((*answer)["token"].get_ref<std::string&>());
    return tool_token(std::move(token));
}

// A program started directly, its output trimmed: first line of its complaint, without a closing
// full stop, when it fails.
CoreResult<std::string> run_program_sync(const std::string& program, std::vector<std::string> arguments,
                                         std::vector<std::pair<std::string, std::string>> environment) {
    // The program gets its arguments as a list and no shell reads them, so they need no quoting.
    base::ChildProcessRequest request;
    request.program = program;
    request.arguments = std::move(arguments);
    request.set_environment = std::move(environment);
    request.deadline = platform::kCliTimeLimit;
    const auto ran = base::run_child_process(request);
    if (!ran)
        return std::unexpected(CoreError::io(fmt::format("{} is not installed ({})", program, ran.error().message())));
    // Looked at before the exit code, so a run that was cut off is reported as such and not by
    // whatever it printed.
    if (ran->timed_out) return std::unexpected(CoreError::io(fmt::format("{} did not finish (timed out)", program)));
    if (ran->exit_code != 0) {
        const std::string complaint = base::utf8_lossy(ran->error_output);
        std::string_view rest = complaint;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            std::string_view line = base::trim_white_space(rest.substr(0, end));
            // The caller ends the sentence with its remedy, as for the other tools.
            while (line.ends_with('.')) line.remove_suffix(1);
            if (!line.empty()) return std::unexpected(CoreError::io(std::string(line)));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
        return std::unexpected(CoreError::io("failed"));
    }
    const std::string output = base::utf8_lossy(ran->output);
    const std::string_view trimmed = base::trim_white_space(output);
    // A success without output would otherwise become an empty token.
    if (trimmed.empty()) return std::unexpected(CoreError::io(fmt::format("{} returned nothing", program)));
    return std::string(trimmed);
}

// The resource travels in the environment, never inside the script text, so nothing in it can
// change what PowerShell runs.
CoreResult<EntraToken> powershell_sign_in(const EntraScope& scope) {
    std::string resource = scope.resource;
    while (resource.ends_with('/')) resource.pop_back();
    std::erase(resource, '\'');
    // ErrorActionPreference 'Stop' turns a cmdlet error into a failed run instead of a printed
    // message with exit code 0. The token can come back as a plain or a secure string depending on
    // the module; the NetworkCredential step turns the latter into text.
    const std::string script =
        "$ErrorActionPreference='Stop'; $t = Get-AzAccessToken -ResourceUrl $env:RUVEK_AZ_RESOURCE; $v = $t.Token; "
        "if ($v -is [securestring]) { $v = [System.Net.NetworkCredential]::new('', $v).Password }; $v";
    const std::vector<std::string> arguments{"-NoProfile", "-NonInteractive", "-Command", script};
    const std::vector<std::pair<std::string, std::string>> environment{{"RUVEK_AZ_RESOURCE", resource}};
    auto ran = run_program_sync("pwsh", arguments, environment);
    // Tried after any failure of pwsh, not only when it is missing. If both fail, the error shown
    // is this one's.
    if (!ran) ran = run_program_sync("powershell", arguments, environment);
    if (!ran)
        return std::unexpected(
            CoreError::sign_in("Azure PowerShell: " + ran.error().text() + ". Run Connect-AzAccount first."));
    return tool_token(std::move(*ran));
}

// Keeps the unreserved characters of a URL and writes every other byte as %XX: a space becomes %20
// and "é" becomes %C3%A9. The loop variable is unsigned so that bytes above 127 format as two hex
// digits and not as negative numbers.
std::string percent_encode(std::string_view text) {
    std::string out;
    for (const unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~')
            out += static_cast<char>(c);
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

// Asks the metadata service of the machine, so no secret is involved. A blank client id is left
// out of the query, which leaves the choice of identity to the service; any other has to pass the
// id check.
CoreResult<EntraToken> managed_identity_sign_in(const EntraAuth::ManagedIdentity& method, const EntraScope& scope,
                                                const EntraEndpoints& endpoints) {
    TokenForm query{{"api-version", "2018-02-01"}, {"resource", scope.resource}};
    if (!base::trim_white_space(method.client_id).empty()) {
        query.emplace_back("client_id", TRY(require_entra_id(method.client_id, "Client id")));
    }
    auto client = TRY(lend_connector_http_client(endpoints.instance_metadata, std::chrono::seconds(5)));
    // The metadata service turns away requests without the Metadata header.
    const auto answer = client->get(
        endpoints.instance_metadata + "/metadata/identity/oauth2/token?" + form_encode(query), {{"Metadata", "true"}});
    if (!answer)
        return std::unexpected(CoreError::sign_in(
            "no managed identity here: this only works on an Azure VM, Dev Box or Cloud PC with an identity"));
    // An answer that came through may still be an error object; read_token_response makes it a
    // sign-in error.
    auto value = TRY_MAP(base::json::parse(answer->body), CoreError::json);
    return read_token_response(value, "Managed identity");
}

// The ids are checked before the secret is copied into a form, so a mistyped id sends nothing.
CoreResult<EntraToken> secret_sign_in(platform::HttpClient& client, const EntraAuth::ServicePrincipalSecret& method,
                                      const EntraScope& scope, const EntraEndpoints& endpoints) {
    auto tenant = TRY(require_entra_id(method.tenant, "Tenant id"));
    auto client_id = TRY(require_entra_id(method.client_id, "Client id"));
    // White space around the secret, as left by copying and pasting, would make the service refuse
    // it.
    TokenForm form{{"grant_type", "client_credentials"},
                   {"client_id", client_id},
                   {"client_secret", std::string(base::trim_white_space(method.secret.reveal()))},
                   {"scope", scope.scope}};
    return request_entra_token(client, endpoints, tenant, std::move(form), "Service principal");
}

CoreResult<EntraToken> certificate_sign_in(platform::HttpClient& client,
                                           const EntraAuth::ServicePrincipalCertificate& method,
                                           const EntraScope& scope, const EntraEndpoints& endpoints) {
    auto tenant = TRY(require_entra_id(method.tenant, "Tenant id"));
    auto client_id = TRY(require_entra_id(method.client_id, "Client id"));
    // A signed assertion takes the place of the secret. It is built from the same checked tenant
    // and client id that the request uses, so the two cannot disagree. A certificate or key that
    // cannot be used ends the sign-in here, before any request.
    auto assertion = TRY(certificate_client_assertion(endpoints.authority, tenant, client_id, method.cert_path,
                                                      method.key_password.reveal()));
    TokenForm form{{"grant_type", "client_credentials"},
                   {"client_id", client_id},
                   {"client_assertion_type", "urn:ietf:params:oauth:client-assertion-type:jwt-bearer"},
                   {"client_assertion", std::move(assertion)},
                   {"scope", scope.scope}};
    return request_entra_token(client, endpoints, tenant, std::move(form), "Certificate sign-in");
}

} // namespace

// Overwrites the values before the strings are released; clearing alone would leave them in freed
// memory. The keys are fixed parameter names and need no wiping.
void wipe_form(TokenForm& form) {
    for (auto& [key, value] : form) base::wipe(value);
    form.clear();
}

// Serves both as a request body and as the query of an address. Pairs keep their order, and {a: "b
// c"}, {d: "e"} becomes "a=b%20c&d=e". An empty form gives an empty string.
std::string form_encode(const TokenForm& form) {
    std::string body;
    for (const auto& [key, value] : form) {
        if (!body.empty()) body += '&';
        body += percent_encode(key);
        body += '=';
        body += percent_encode(value);
    }
    return body;
}

CoreResult<EntraToken> entra_sign_in(const EntraAuth& auth, const EntraScope& scope, const EntraEndpoints& endpoints) {
    // Kept between sign-ins: the resources of one scan, and the scans after it, shake hands with
    // the sign-in host once.
    auto client = TRY(lend_connector_http_client(endpoints.authority, std::chrono::seconds(60)));
    // Each branch is compiled only for its own type, since the methods do not share the same
    // members. The interactive branch passes the whole auth, as sign_in_interactive tells its two
    // choices apart itself.
    return std::visit(
        [&](const auto& method) -> CoreResult<EntraToken> {
            using Method = std::decay_t<decltype(method)>;
            if constexpr (std::is_same_v<Method, EntraAuth::AzureCli>) return azure_cli_sign_in(scope);
            if constexpr (std::is_same_v<Method, EntraAuth::AzureDeveloperCli>)
                return azure_developer_cli_sign_in(scope);
            if constexpr (std::is_same_v<Method, EntraAuth::AzurePowershell>) return powershell_sign_in(scope);
            if constexpr (std::is_same_v<Method, EntraAuth::ManagedIdentity>)
                return managed_identity_sign_in(method, scope, endpoints);
            if constexpr (std::is_same_v<Method, EntraAuth::Browser> || std::is_same_v<Method, EntraAuth::DeviceCode>)
                return sign_in_interactive(auth, scope.scope, *client, endpoints);
            if constexpr (std::is_same_v<Method, EntraAuth::ServicePrincipalSecret>)
                return secret_sign_in(*client, method, scope, endpoints);
            if constexpr (std::is_same_v<Method, EntraAuth::ServicePrincipalCertificate>)
                return certificate_sign_in(*client, method, scope, endpoints);
            // The token service answers a pasted token itself.
            return std::unexpected(CoreError::sign_in("paste an access token"));
        },
        auth.variant);
}

// Posts a form to the tenant's endpoint and returns whatever JSON comes back, an error object
// included. It does not look at the status, because callers such as the device-code poll need to
// read the error member. The tenant goes into the path unencoded, so it has to be checked
// beforehand. The form is taken by value: wiping it leaves a caller's own copies alone.
CoreResult<base::json::Value> post_token_form(platform::HttpClient& client, const EntraEndpoints& endpoints,
                                              std::string_view tenant, TokenForm form, std::string_view endpoint) {
    platform::HttpRequest request{.method = platform::HttpMethod::post,
                                  .url = fmt::format("{}/{}/oauth2/v2.0/{}", endpoints.authority, tenant, endpoint),
                                  .headers = {{"Content-Type", "application/x-www-form-urlencoded"}},
                                  .body = form_encode(form)};
    // Encoded already, so the clear values are no longer needed.
    wipe_form(form);
    auto answer = client.send(request);
    // Wiped before the outcome is looked at, so a failed send leaves the encoded form behind no
    // more than a successful one.
    base::wipe(request.body);
    if (!answer) return std::unexpected(send_failure(answer.error()));
    auto value = base::json::parse(answer->body);
    // Comes after parsing, which still has to read the body, and before the check, so it also
    // covers answers that are not JSON.
    base::wipe(answer->body);
    if (!value) return std::unexpected(CoreError::json(value.error().text()));
    return std::move(*value);
}

// Reads either a token or the reason there is none; the label names the method at the start of the
// error text. An access_token that is not a string counts as missing.
CoreResult<EntraToken> read_token_response(const base::json::Value& answer, std::string_view label) {
    const auto token = answer.is_object() ? answer.find("access_token") : answer.end();
    if (answer.is_object() && token != answer.end() && token->is_string()) {
        // Stands when expires_in is absent, negative or unreadable.
        std::uint64_t expires_in = 3000;
        const auto given = answer.find("expires_in");
        if (given != answer.end()) {
            if (given->is_number_unsigned()) {
                expires_in = given->get<std::uint64_t>();
            } else if (given->is_string()) {
                // Some answers give the lifetime as text. The whole text has to be digits: "3599"
                // and "+3599" give 3599, while "3599s" or a number too large for 64 bits keeps the
                // default. The plus sign is removed by hand because from_chars does not accept
                // one.
                std::string_view digits = given->get_ref<const std::string&>();
                if (digits.starts_with('+')) digits.remove_prefix(1);
                std::uint64_t value = 0;
                const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
                if (!digits.empty() && failure == std::errc() && end == digits.data() + digits.size())
                    expires_in = value;
            }
        }
        return EntraToken{.access_token = base::Secret(token->get<std::string>()), .expires_in = expires_in};
    }
    const auto text_member = [&](const char* name) -> const std::string* {
        if (!answer.is_object()) return nullptr;
        const auto found = answer.find(name);
        return found != answer.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
    };
    // The description is preferred because it explains the failure; the short error code is the
    // second choice.
    const std::string* described = text_member("error_description");
    if (described == nullptr) described = text_member("error");
    const std::string message = described != nullptr ? *described : std::string("no access token returned");
    std::string_view line = message;
    // Only the first line is reported, as the lines after it tend to be trace details; the '\r' of
    // a "\r\n" break goes too.
    line = line.substr(0, line.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    return std::unexpected(CoreError::sign_in(fmt::format("{}: {}", label, line)));
}

// For the methods that need a single request; the interactive flows call the two steps apart,
// since they look at the JSON in between.
CoreResult<EntraToken> request_entra_token(platform::HttpClient& client, const EntraEndpoints& endpoints,
                                           std::string_view tenant, TokenForm form, std::string_view label) {
    auto answer = TRY(post_token_form(client, endpoints, tenant, std::move(form)));
    return read_token_response(answer, label);
}

// Returns the trimmed id, so callers should use the result and not the text they passed in. Ids go
// into request paths and cache keys, hence the short list of characters: " app-1 " gives "app-1",
// while "a/b", an inner space or more than 100 characters is refused.
CoreResult<std::string> require_entra_id(std::string_view value, std::string_view label) {
    const std::string_view trimmed = base::trim_white_space(value);
    bool valid = !trimmed.empty() && trimmed.size() <= 100;
    for (const char c : trimmed)
        valid = valid && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_');
    if (!valid) return std::unexpected(CoreError::input(fmt::format("{} is missing or not valid", label)));
    return std::string(trimmed);
}

// The URL-safe alphabet without padding, as PKCE and JWT use it: 16 bytes give 24 characters of
// base64, and 22 are left once "==" is gone.
std::string base64url(std::string_view bytes) {
    std::string text = base::encode_base64(bytes);
    while (text.ends_with('=')) text.pop_back();
    for (char& c : text) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return text;
}

// count is the number of random bytes, not of characters: 48 give 64 characters.
std::string random_urlsafe_text(std::size_t count) {
    std::string bytes(count, '\0');
    // The system's random source failing leaves no safe value to use; stop rather than sign in
    // with a guessable state or verifier.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) std::abort();
    return base64url(bytes);
}

// Reads the exp claim from the middle part of a JWT without verifying the signature, so the result
// serves only to decide how long to keep a token. nullopt means that the expiry is unknown, 0 that
// it has passed.
std::optional<std::uint64_t> jwt_seconds_left(std::string_view token) {
    const std::size_t first = token.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = token.find('.', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::string payload(token.substr(first + 1, second - first - 1));
    // Turns base64url back into plain base64 and restores the padding that JWTs leave out: a
    // payload of 10 characters gets "==" to reach 12.
    for (char& c : payload) {
        if (c == '-') c = '+';
        if (c == '_') c = '/';
    }
    while (payload.size() % 4 != 0) payload += '=';
    const auto decoded = base::decode_base64(payload);
    if (!decoded) return std::nullopt;
    const auto claims = base::json::parse(*decoded);
    if (!claims || !claims->is_object()) return std::nullopt;
    const auto exp = claims->find("exp");
    if (exp == claims->end() || !exp->is_number_integer()) return std::nullopt;
    const std::int64_t expiry = exp->get<std::int64_t>();
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    // Compared before subtracting, since a negative difference turned unsigned would look like an
    // enormous lifetime.
    return expiry > now ? static_cast<std::uint64_t>(expiry - now) : 0;
}

// Gives the bare token text without a lifetime, and always asks by resource; azure_cli_sign_in is
// the one that handles scopes and expiry.
CoreResult<std::string> azure_cli_token(std::string_view resource) {
    auto ran =
        platform::run_cli({"az", "account", "get-access-token", "--resource", resource, "--query", "accessToken", "-o",
                           "tsv"});
    if (!ran)
        return std::unexpected(CoreError::sign_in("Azure CLI: " + ran.error().text() + ". Run `az login` first."));
    return std::move(*ran);
}

} // namespace quav::app::connectors
