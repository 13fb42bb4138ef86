/*
 * Builds HTTP requests with address and sign-in header already set, and leaves the sending to the
 * caller. The builders differ in the header they use and in whether they trim the secret, so they
 * are not interchangeable. The path check stands apart: no builder here calls it, so a caller
 * applies it before joining a path taken from an answer.
 */
#include "app/connectors/sources/source_requests.hpp"

#include "base/base64.hpp"
#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quav::app::connectors::sources {
namespace {

bool unreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// The cast matters for bytes above 0x7F: where char is signed, 0xC3 would otherwise format as a
// negative number instead of %C3. Text is encoded byte by byte, so a UTF-8 é becomes %C3%A9.
void append_form_component(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (unreserved(c)) out += c;
        else if (c == ' ') out += '+';
        else out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
}

void set_basic(platform::HttpRequest& request, std::string_view user, std::string_view password) {
    std::string pair = fmt::format("{}:{}", user, password);
    request.headers.emplace_back("Authorization", "Basic " + base::encode_base64(pair));
    // The joined pair is a plain copy of the password, so it is wiped once the header has been
    // encoded from it.
    base::wipe(pair);
}

void set_bearer(platform::HttpRequest& request, std::string_view token) {
    request.headers.emplace_back("Authorization", fmt::format("Bearer {}", token));
}

} // namespace

std::string form_encode(const QueryPairs& pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        // An empty result marks the first pair; after that the text holds at least "=", so even a
        // pair with an empty name is followed by a separator.
        if (!out.empty()) out += '&';
        append_form_component(out, name);
        out += '=';
        append_form_component(out, value);
    }
    return out;
}

LabelledRequest looker_request(std::string_view base, const base::Secret& token, std::string path) {
    LabelledRequest labelled{.request = {}, .label = "Looker"};
    labelled.request.url = fmt::format("{}/api/4.0{}", base, path);
    // The token goes in untrimmed, unlike in alation_request.
    labelled.request.headers.emplace_back("Authorization", fmt::format("token {}", token.reveal()));
    return labelled;
}

LabelledRequest alation_request(std::string_view base, const base::Secret& token, std::string_view path,
                                const QueryPairs& pairs) {
    LabelledRequest labelled{.request = {}, .label = "Alation"};
    labelled.request.url =
        pairs.empty() ? fmt::format("{}{}", base, path) : fmt::format("{}{}?{}", base, path, form_encode(pairs));
    labelled.request.headers.emplace_back("TOKEN", std::string(base::trim_white_space(token.reveal())));
    return labelled;
}

std::string arm_endpoint() { return platform::service_base_url("ARM", "https://management.azure.com"); }

LabelledRequest arm_request(const base::Secret& token, std::string path) {
    LabelledRequest labelled{.request = {}, .label = "Azure Resource Manager"};
    // A path that already has a query gets "&": /subscriptions/s?$top=5 ends in
    // ?$top=5&api-version=2024-01-01.
    const char joiner = path.find('?') == std::string::npos ? '?' : '&';
    labelled.request.url = fmt::format("{}{}{}api-version=2024-01-01", arm_endpoint(), path, joiner);
    set_bearer(labelled.request, token.reveal());
    return labelled;
}

LabelledRequest schema_registry_request(std::string_view base, std::string_view key, const base::Secret& secret,
                                        std::string_view path) {
    LabelledRequest labelled{.request = {}, .label = "Schema registry"};
    labelled.request.url = fmt::format("{}{}", base, path);
    labelled.request.headers.emplace_back("Accept", "application/vnd.schemaregistry.v1+json, application/json");
    const std::string_view user = base::trim_white_space(key);
    // A blank key means a read without sign-in; the secret is then ignored.
    if (!user.empty()) set_basic(labelled.request, user, base::trim_white_space(secret.reveal()));
    return labelled;
}

void auth_basic_or_bearer(platform::HttpRequest& request, std::string_view user, const base::Secret& secret) {
    const std::string_view trimmed = base::trim_white_space(user);
    // The password keeps its outer blanks here, so " ann " with " pw " signs as "ann: pw ";
    // auth_user_token trims both.
    if (!trimmed.empty()) return set_basic(request, trimmed, secret.reveal());
    set_bearer(request, base::trim_white_space(secret.reveal()));
}

void auth_user_token(platform::HttpRequest& request, std::string_view user, const base::Secret& token) {
    const std::string_view trimmed = base::trim_white_space(user);
    if (!trimmed.empty()) return set_basic(request, trimmed, base::trim_white_space(token.reveal()));
    set_bearer(request, base::trim_white_space(token.reveal()));
}

bool is_safe_arm_path(std::string_view path) {
    // The prefix is 15 characters long, so the shortest path accepted is the prefix itself. Single
    // dots are allowed below for names such as Microsoft.EventHub, which is why ".." needs its own
    // test. With "?" and "%" outside the set, a path cannot bring in a query or an escape.
    if (path.size() < 15 || !path.starts_with("/subscriptions/") || path.find("..") != std::string_view::npos)
        return false;
    return std::ranges::all_of(path, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
               c == '_' || c == '.' || c == '(' || c == ')';
    });
}

} // namespace quav::app::connectors::sources
