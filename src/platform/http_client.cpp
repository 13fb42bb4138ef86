#include "platform/http_client.hpp"

#include "base/unicode_text.hpp"
#include "platform/test_ca.hpp"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace quav::platform {
namespace {

constexpr int kMostRedirects = 5;
constexpr std::string_view kAnswerTooLarge = "the answer is larger than ";

void start_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
}

// Only addresses a client would send: http and https, with a host.
Url parse_url(std::string_view text) {
    Url url(curl_url());
    if (!url) return nullptr;
    const std::string owned(text);
    if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), 0) != CURLUE_OK) return nullptr;
    const auto scheme = url_part(url.get(), CURLUPART_SCHEME);
    if (!scheme || (*scheme != "http" && *scheme != "https")) return nullptr;
    if (!url_part(url.get(), CURLUPART_HOST)) return nullptr;
    return url;
}

// Scheme, lower-case host and port (the scheme's default when none is written).
std::optional<std::string> origin_of(CURLU* url) {
    const auto scheme = url_part(url, CURLUPART_SCHEME);
    const auto host = url_part(url, CURLUPART_HOST);
    const auto port = url_part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) return std::nullopt;
    return *scheme + "://" + base::ascii_lower(*host) + ":" + *port;
}

struct Body {
    std::string text;
    std::size_t limit = 0;
    bool discard = false;
    bool too_large = false;
};

// Called with decoded bytes, so the limit holds for what a compressed answer unpacks to.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* out) {
    auto& body = *static_cast<Body*>(out);
    const std::size_t bytes = size * count;
    if (body.discard) return bytes;
    if (bytes > body.limit - body.text.size()) {
        body.too_large = true;
        return 0;
    }
    body.text.append(data, bytes);
    return bytes;
}

// Keeps the headers of the last response only: a proxy's "200 Connection established" and an
// interim 100 come first and start their own block.
std::size_t append_header(char* data, std::size_t size, std::size_t count, void* out) {
    auto& headers = *static_cast<HttpHeaders*>(out);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        headers.clear();
        return size * count;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return size * count;
    headers.emplace_back(base::ascii_lower(base::trim_white_space(line.substr(0, colon))),
                         std::string(base::trim_white_space(line.substr(colon + 1))));
    return size * count;
}

// Adds the test CA to the store OpenSSL already filled from the system's bundle; CURLOPT_CAINFO
// would replace the bundle instead.
CURLcode add_extra_ca(CURL*, void* ssl_context, void* file) {
    auto* context = static_cast<SSL_CTX*>(ssl_context);
    const auto* path = static_cast<const std::string*>(file);
    if (SSL_CTX_load_verify_locations(context, path->c_str(), nullptr) != 1) return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

// libcurl reads the system's bundle afresh for every connection it opens: every root parsed into
// the heap again each time, held for as long as the connection is kept, and
// a scan keeps one per host beside the idle sign-in client. One store per process (per extra CA
// file), built with the same files, flags and test CA, is handed to every connection instead.
X509_STORE* build_trust_store(const std::string& extra_ca) {
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    if (curl == nullptr || curl->cainfo == nullptr) return nullptr;
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) return nullptr;
    const bool loaded = X509_STORE_load_file(store, curl->cainfo) == 1 &&
                        (curl->capath == nullptr || X509_STORE_load_path(store, curl->capath) == 1) &&
                        (extra_ca.empty() || X509_STORE_load_file(store, extra_ca.c_str()) == 1);
    if (!loaded) {
        X509_STORE_free(store);
        return nullptr;
    }
    // The flags libcurl sets on the store it fills.
    X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    return store;
}

// None when the files cannot be read: the connection then loads them itself and fails as it did.
X509_STORE* shared_trust_store(const std::string& extra_ca) {
    static std::mutex mutex;
    // Never freed: connections on other threads may still verify against a store at exit.
    static auto* stores = new std::map<std::string, X509_STORE*, std::less<>>;
    std::lock_guard lock(mutex);
    if (const auto found = stores->find(extra_ca); found != stores->end()) return found->second;
    X509_STORE* store = build_trust_store(extra_ca);
    if (store != nullptr) stores->emplace(extra_ca, store);
    return store;
}

CURLcode use_trust_store(CURL*, void* ssl_context, void* store) {
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_context), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

// libcurl's detailed text names hosts and ports, which help; it could also quote an address
// or a proxy's user, so a text with any sign of one falls back to the code's generic wording.
std::string failure_text(CURLcode code, const char* detail, const std::string& host, HostInMessages host_in_messages) {
    std::string text = detail[0] != '\0' ? std::string(detail) : std::string(curl_easy_strerror(code));
    const bool may_quote_more = text.find("://") != std::string::npos || text.find('@') != std::string::npos ||
                                text.find('?') != std::string::npos || text.find('/') != std::string::npos;
    if (may_quote_more) text = curl_easy_strerror(code);
    if (host_in_messages == HostInMessages::hidden) {
        if (text.find(host) != std::string::npos) text = curl_easy_strerror(code);
        return text;
    }
    if (text.find(host) != std::string::npos) return text;
    return host + ": " + text;
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

struct HttpClient::Connection {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle{nullptr, curl_easy_cleanup};
    HttpClientOptions options;
    std::string extra_ca;
    X509_STORE* trust_store = nullptr; // shared, never freed
};

HttpClient::HttpClient(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

base::CoreResult<HttpClient> HttpClient::create(HttpClientOptions options) {
    start_curl_once();
    auto connection = std::make_unique<Connection>();
    connection->handle.reset(curl_easy_init());
    if (!connection->handle) return std::unexpected(base::CoreError::io("the HTTP client could not be started"));
    // The environment is asked when the client is made, as the database clients ask it for each
    // connection: a test program sets the file of each suite's own server before that suite runs.
    connection->extra_ca = options.extra_ca_file.empty() ? test_ca_file() : options.extra_ca_file;
    connection->trust_store = shared_trust_store(connection->extra_ca);
    connection->options = std::move(options);
    return HttpClient(std::move(connection));
}

base::CoreResult<HttpAnswer> HttpClient::get(std::string url, HttpHeaders headers) {
    return send({.url = std::move(url), .headers = std::move(headers)});
}

base::CoreResult<HttpAnswer> HttpClient::send(const HttpRequest& request) {
    CURL* curl = connection_->handle.get();
    std::string current = request.url;
    HttpMethod method = request.method;
    const std::string host = url_host(request.url);
    for (int redirects = 0;; ++redirects) {
        const Url parsed = parse_url(current);
        if (!parsed) return std::unexpected(base::CoreError::input("the address is not an http or https address"));
        const bool credentials_allowed = may_carry_credentials(current);
        // A user and password in the address count as a credential too.
        if (!credentials_allowed) {
            curl_url_set(parsed.get(), CURLUPART_USER, nullptr, 0);
            curl_url_set(parsed.get(), CURLUPART_PASSWORD, nullptr, 0);
        }
        const std::string sent_url = url_part(parsed.get(), CURLUPART_URL).value_or(current);
        curl_slist* list = nullptr;
        for (const auto& [name, value] : request.headers) {
            if (!credentials_allowed && is_credential_header(name)) continue;
            list = curl_slist_append(list, (name + ": " + value).c_str());
        }
        // libcurl would otherwise add "Expect: 100-continue" to larger posts and wait for it.
        if (method == HttpMethod::post) list = curl_slist_append(list, "Expect:");
        const std::unique_ptr<curl_slist, ListDeleter> header_list(list);

        Body body{.limit = request.max_body, .discard = request.answer_body == AnswerBody::discard};
        HttpHeaders headers;
        char detail[CURL_ERROR_SIZE] = {};
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, sent_url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list.get());
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(connection_->options.timeout.count()));
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(connection_->options.connect_timeout.count()));
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
        if (connection_->trust_store != nullptr) {
            curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
            curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, use_trust_store);
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, connection_->trust_store);
        } else if (!connection_->extra_ca.empty()) {
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, add_extra_ca);
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &connection_->extra_ca);
        }
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, append_header);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headers);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
        if (method == HttpMethod::post) {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
        if (method == HttpMethod::remove) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
        const CURLcode code = curl_easy_perform(curl);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
        if (body.too_large)
            return std::unexpected(
                base::CoreError::io(std::string(kAnswerTooLarge) + std::to_string(request.max_body >> 20) + " MiB"));
        if (code != CURLE_OK)
            return std::unexpected(base::CoreError::io(failure_text(code, detail, host, request.host_in_messages)));
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        HttpAnswer answer{.status = static_cast<std::uint16_t>(status),
                          .body = std::move(body.text),
                          .headers = std::move(headers),
                          .url = current};
        const auto location = answer.header("location");
        if (request.redirects == Redirects::report || !is_redirect(status) || !location) return answer;
        const auto next = url_on_origin(current, *location);
        if (!next)
            return std::unexpected(
                base::CoreError::io(host + " redirected to another address; only redirects on the same host "
                                           "are followed"));
        if (redirects == kMostRedirects)
            return std::unexpected(base::CoreError::io(host + " redirected more than 5 times"));
        // As browsers do: 303, and 301/302 after a post, turn into a plain GET.
        if (status == 303 || ((status == 301 || status == 302) && method == HttpMethod::post)) method = HttpMethod::get;
        current = *next;
    }
}

bool is_answer_too_large(std::string_view failure) { return failure.starts_with(kAnswerTooLarge); }

std::optional<std::string_view> HttpAnswer::header(std::string_view lower_name) const {
    for (const auto& [name, value] : headers)
        if (name == lower_name) return value;
    return std::nullopt;
}

bool may_carry_credentials(std::string_view url) {
    const Url parsed = parse_url(url);
    if (!parsed) return false;
    const auto scheme = url_part(parsed.get(), CURLUPART_SCHEME);
    if (scheme == "https") return true;
    return url_part(parsed.get(), CURLUPART_HOST) == "127.0.0.1";
}

bool is_credential_header(std::string_view name) {
    const std::string lower = base::ascii_lower(name);
    return lower == "authorization" || lower == "proxy-authorization" || lower == "cookie" ||
           lower.find("auth") != std::string::npos || lower.find("token") != std::string::npos ||
           lower.find("secret") != std::string::npos || lower.find("key") != std::string::npos ||
           lower.find("password") != std::string::npos;
}

std::string url_host(std::string_view url) {
    const Url parsed = parse_url(url);
    if (!parsed) return "the service";
    return url_part(parsed.get(), CURLUPART_HOST).value_or("the service");
}

std::optional<std::string> url_on_origin(std::string_view base, std::string_view candidate) {
    const Url base_url = parse_url(base);
    if (!base_url) return std::nullopt;
    // Control characters and blanks would be sent as they stand; a service never means them.
    for (const char c : candidate)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
    if (candidate.empty()) return std::nullopt;
    Url resolved(curl_url_dup(base_url.get()));
    if (!resolved) return std::nullopt;
    const std::string owned(candidate);
    // Setting a URL on a handle that holds one resolves it relative to that one, as a browser
    // resolves a link.
    if (curl_url_set(resolved.get(), CURLUPART_URL, owned.c_str(), 0) != CURLUE_OK) return std::nullopt;
    const auto base_origin = origin_of(base_url.get());
    const auto target_origin = origin_of(resolved.get());
    if (!base_origin || !target_origin || *base_origin != *target_origin) return std::nullopt;
    // A page link that brings a user or password of its own is not the service's paging.
    if (url_part(resolved.get(), CURLUPART_USER) != url_part(base_url.get(), CURLUPART_USER)) return std::nullopt;
    curl_url_set(resolved.get(), CURLUPART_FRAGMENT, nullptr, 0);
    return url_part(resolved.get(), CURLUPART_URL);
}

std::optional<std::string> link_next(std::string_view link_header) {
    std::size_t at = 0;
    while (at < link_header.size()) {
        const std::size_t open = link_header.find('<', at);
        if (open == std::string_view::npos) return std::nullopt;
        const std::size_t close = link_header.find('>', open + 1);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view target = link_header.substr(open + 1, close - open - 1);
        // The parameters run to the next "," outside quotes.
        std::size_t end = close + 1;
        bool quoted = false;
        for (; end < link_header.size(); ++end) {
            if (link_header[end] == '"') quoted = !quoted;
            if (link_header[end] == ',' && !quoted) break;
        }
        std::string_view parameters = link_header.substr(close + 1, end - close - 1);
        while (!parameters.empty()) {
            const std::size_t semicolon = parameters.find(';');
            if (semicolon == std::string_view::npos) break;
            parameters.remove_prefix(semicolon + 1);
            const std::size_t next = parameters.find(';');
            std::string_view parameter = base::trim_white_space(parameters.substr(0, next));
            const std::size_t equals = parameter.find('=');
            if (equals != std::string_view::npos &&
                base::ascii_lower(base::trim_white_space(parameter.substr(0, equals))) == "rel") {
                std::string_view value = base::trim_white_space(parameter.substr(equals + 1));
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                    value = value.substr(1, value.size() - 2);
                // rel may hold several relation types separated by blanks.
                const std::string relations = base::ascii_lower(value);
                std::size_t word = 0;
                while (word < relations.size()) {
                    const std::size_t blank = relations.find(' ', word);
                    const std::string_view type =
                        std::string_view(relations).substr(word, blank == std::string::npos ? blank : blank - word);
                    if (type == "next") return std::string(target);
                    if (blank == std::string::npos) break;
                    word = blank + 1;
                }
            }
            if (next == std::string_view::npos) break;
        }
        at = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> next_page_from_link(const HttpAnswer& answer) {
    const auto link = answer.header("link");
    if (!link) return std::nullopt;
    const auto target = link_next(*link);
    if (!target) return std::nullopt;
    return url_on_origin(answer.url, *target);
}

bool is_local_base_url(std::string_view url) {
    for (const std::string_view prefix :
         {std::string_view("http://127.0.0.1:"), std::string_view("https://127.0.0.1:")}) {
        if (!url.starts_with(prefix)) continue;
        std::string_view port = url.substr(prefix.size());
        if (port.ends_with('/')) port.remove_suffix(1);
        if (port.empty() || port.size() > 5) return false;
        for (const char c : port)
            if (c < '0' || c > '9') return false;
        const int number = std::atoi(std::string(port).c_str());
        return number > 0 && number <= 65535;
    }
    return false;
}

std::string service_base_url(std::string_view service, std::string_view fallback) {
    // Asked each time, never kept: a test program points each suite at its own local server, and
    // an address kept from the first request sent a later suite's requests to the public service.
    const std::string name = "RUVEK_BASE_URL_" + std::string(service);
    const char* written = std::getenv(name.c_str());
    if (written == nullptr || !is_local_base_url(written)) return std::string(fallback);
    std::string_view value(written);
    if (value.ends_with('/')) value.remove_suffix(1);
    return std::string(value);
}

} // namespace quav::platform
