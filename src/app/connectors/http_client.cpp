/*
 * Performs one blocking GET per call on a libcurl handle of its own, and settles the base
 * addresses the connectors build their requests on. Whether an address is https or loopback
 * decides both which headers are sent and which environment overrides are accepted. Calls share no
 * state beyond libcurl's one-time start and the base addresses, each fixed at first use.
 */
#include "app/connectors/http_client.hpp"

#include "base/unicode_text.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace quav::app::connectors {
namespace {

// Passed to the write callback as its user pointer; too_large lets the caller tell a stop at the
// limit from other transfer errors.
struct BodyBuffer {
    std::string text;
    std::size_t limit = 0;
    bool too_large = false;
};

// Gets the body after decoding, so a small compressed answer that unpacks to gigabytes stops at
// the limit too.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* out) {
    auto& body = *static_cast<BodyBuffer*>(out);
    // Checked before appending, so the text never grows past the limit; a body of exactly limit
    // bytes still passes.
    if (body.text.size() + size * count > body.limit) {
        body.too_large = true;
        // Taking fewer bytes than were offered makes libcurl abort the transfer.
        return 0;
    }
    body.text.append(data, size * count);
    return size * count;
}

// Authorization and the like: never sent where they could be read on the way.
bool is_credential_header(std::string_view name) {
    // Header names ignore case. The partial matches also catch names such as "X-Api-Key" and
    // "Private-Token".
    const std::string lower = base::ascii_lower(name);
    return lower == "authorization" || lower == "proxy-authorization" || lower == "cookie" ||
           lower.find("token") != std::string::npos || lower.find("secret") != std::string::npos ||
           lower.find("key") != std::string::npos;
}

void start_curl_once() {
    static std::once_flag once;
    // Global set-up has to finish before the first handle is made; call_once makes concurrent
    // first callers wait for it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Read once: a service address cannot be changed while the program runs.
std::string base_from_environment(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // A value that is not a loopback address is ignored and the fallback used. Trailing slashes
    // go, so a path starting with "/" can be appended.
    if (value != nullptr && is_loopback_url(value)) {
        std::string url(value);
        while (url.ends_with('/')) url.pop_back();
        return url;
    }
    return fallback;
}

} // namespace

bool may_carry_credentials(std::string_view url) {
    return base::ascii_lower(url.substr(0, 8)) == "https://" || is_loopback_url(url);
}

bool is_loopback_url(std::string_view url) {
    constexpr std::string_view kPrefix = "http://127.0.0.1";
    if (!url.starts_with(kPrefix)) return false;
    const std::string_view rest = url.substr(kPrefix.size());
    return rest.empty() || rest.front() == ':' || rest.front() == '/';
}

const std::string& github_api_base() {
    static const std::string base = base_from_environment("QUAV_GITHUB_API_URL", "https://api.github.com");
    return base;
}

const std::string& azure_devops_base() {
    static const std::string base = base_from_environment("QUAV_AZURE_DEVOPS_URL", "https://dev.azure.com");
    return base;
}

std::expected<HttpAnswer, std::string> http_get(const HttpGet& request) {
    start_curl_once();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return std::unexpected("the HTTP client could not be started");
    curl_slist* headers = nullptr;
    const bool credentials_allowed = may_carry_credentials(request.url);
    for (const auto& [name, value] : request.headers) {
        // The header is left out without an error; the request still goes, unauthenticated.
        if (!credentials_allowed && is_credential_header(name)) continue;
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    }
    // libcurl keeps a pointer to the list, not a copy, so it must live until the transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers, curl_slist_free_all);
    BodyBuffer body{.limit = request.max_body};
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "quav-studio");
    // Limits the whole transfer, not just connecting; libcurl takes 0 as no limit.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    // Redirects are not followed: the sign-in header would travel with them.
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https,http");
    const CURLcode code = curl_easy_perform(curl.get());
    // Looked at first, because the aborted write also sets an error code, whose text would hide
    // the real reason.
    if (body.too_large)
        return std::unexpected("the answer is larger than " + std::to_string(request.max_body >> 20) + " MiB");
    if (code != CURLE_OK) return std::unexpected(error[0] != '\0' ? std::string(error) : curl_easy_strerror(code));
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    return HttpAnswer{static_cast<std::uint16_t>(status), std::move(body.text)};
}

} // namespace quav::app::connectors
