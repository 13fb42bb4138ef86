/*
 * Turns a sign-in choice and a resource into an access token. The resource text is first
 * normalised to a scope, which together with a key made from the choice names one cache entry; a
 * miss there leads to a sign-in whose result is stored under the same name. Forgetting a token
 * builds the name by the same route, so both paths must go on sharing one key function. A per-key
 * mutex is held around a sign-in and the map mutex is taken briefly inside it, never the other way
 * round.
 */
#include "app/connectors/entra/entra_token.hpp"

#include "app/connectors/entra/entra_sign_in.hpp"
#include "base/file_read.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "platform/http_client.hpp"

#include <openssl/evp.h>

#include <fmt/format.h>

#include <type_traits>

namespace quav::app::connectors {
namespace {

using core::connectors::EntraAuth;
using core::model::CoreError;
using core::model::CoreResult;

// A PEM file of a certificate chain and a key is a few KiB; anything this large is not one.
constexpr std::uint64_t kMaxCertificateFile = 1 << 20;

std::string sha256_hex(std::string_view bytes) {
    // The buffer has room for the largest digest OpenSSL makes; length comes back as 32 for
    // SHA-256, so the result is 64 lower-case hex digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

// What the certificate choice signs with: the file as it is now and the password. Unreadable,
// the path alone keys the entry; the sign-in then fails and stores nothing.
std::string certificate_digest(const EntraAuth::ServicePrincipalCertificate& method) {
    const std::string path(base::trim_white_space(method.cert_path));
    auto content = base::read_whole_file(path, kMaxCertificateFile);
    // The content is part of the digest, so a certificate renewed at the same path gets a new
    // cache entry.
    std::string material = path + '\n' + (content ? *content : std::string()) + '\n';
    material.append(method.key_password.reveal());
    std::string digest = sha256_hex(material);
    // The buffer holds the file's content and the password in clear, so it is wiped before its
    // memory is given back.
    base::wipe(material);
    return digest;
}

} // namespace

EntraEndpoints entra_endpoints() {
    return {
        .authority = platform::service_base_url("ENTRA", "https://login.microsoftonline.com"),
        .device_login = platform::service_base_url("DEVICE_LOGIN", "https://microsoft.com/devicelogin"),
        .instance_metadata = platform::service_base_url("IMDS", "http://169.254.169.254"),
    };
}

EntraScope entra_scope(std::string_view resource) {
    const std::string_view text = base::trim_white_space(resource);
    if (text.starts_with("api://") || text.ends_with("/.default") || text.find(":scope:") != std::string_view::npos ||
        text.find(' ') != std::string_view::npos) {
        return {.resource = std::string(text.substr(0, text.find("/.default"))), .scope = std::string(text)};
    }
    std::string_view bare = text;
    while (bare.ends_with('/')) bare.remove_suffix(1);
    return {.resource = std::string(bare) + "/", .scope = std::string(bare) + "/.default"};
}

std::string entra_tenant(std::string_view tenant) {
    const std::string_view trimmed = base::trim_white_space(tenant);
    return trimmed.empty() ? std::string("organizations") : std::string(trimmed);
}

std::string entra_cache_key(const EntraAuth& auth) {
    return std::visit(
        [](const auto& method) -> std::string {
            using Method = std::decay_t<decltype(method)>;
            // The type is matched at compile time, so a new sign-in choice needs a branch of its
            // own here.
            if constexpr (std::is_same_v<Method, EntraAuth::AzureCli>) return "cli";
            if constexpr (std::is_same_v<Method, EntraAuth::AzurePowershell>) return "pwsh";
            if constexpr (std::is_same_v<Method, EntraAuth::AzureDeveloperCli>) return "azd";
            // The id goes in as typed, spaces included, so " id " and "id" are two entries.
            if constexpr (std::is_same_v<Method, EntraAuth::ManagedIdentity>) return "mi:" + method.client_id;
            if constexpr (std::is_same_v<Method, EntraAuth::Browser> || std::is_same_v<Method, EntraAuth::DeviceCode>)
                return "user:" + entra_tenant(method.tenant) + ":" + method.client_id;
            if constexpr (std::is_same_v<Method, EntraAuth::ServicePrincipalSecret>)
                return "sp:" + method.tenant + ":" + method.client_id + ":" + sha256_hex(method.secret.reveal());
            if constexpr (std::is_same_v<Method, EntraAuth::ServicePrincipalCertificate>)
                return "sp:" + method.tenant + ":" + method.client_id + ":" + certificate_digest(method);
            if constexpr (std::is_same_v<Method, EntraAuth::Token>) return "token";
        },
        auth.variant);
}

std::optional<base::Secret> EntraTokenCache::fresh(const std::string& key, Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    const auto found = access_.find(key);
    // An expiry exactly 120 seconds ahead already counts as stale. A token issued for 60 seconds
    // is therefore stored but never returned, and its entry stays until it is overwritten, dropped
    // or cleared.
    if (found == access_.end() || found->second.expiry <= now + std::chrono::seconds(120)) return std::nullopt;
    return found->second.token.copy();
}

void EntraTokenCache::store(const std::string& key, base::Secret token, Clock::time_point expiry) {
    std::lock_guard lock(mutex_);
    access_.insert_or_assign(key, Entry{std::move(token), expiry});
}

std::optional<base::Secret> EntraTokenCache::refresh_token(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto found = refresh_.find(key);
    if (found == refresh_.end()) return std::nullopt;
    return found->second.copy();
}

void EntraTokenCache::store_refresh_token(const std::string& key, base::Secret token) {
    std::lock_guard lock(mutex_);
    refresh_.insert_or_assign(key, std::move(token));
}

void EntraTokenCache::clear() {
    // The sign-in locks are kept: if a lock in use were removed, the next caller would create
    // another for the same key and sign in beside the first.
    std::lock_guard lock(mutex_);
    // Each Secret wipes its bytes as it goes.
    access_.clear();
    refresh_.clear();
}

void EntraTokenCache::drop(const std::string& key) {
    std::lock_guard lock(mutex_);
    access_.erase(key);
}

std::shared_ptr<std::mutex> EntraTokenCache::sign_in_lock(const std::string& key) {
    std::lock_guard lock(mutex_);
    // A new key gets a null pointer here, filled under the same lock, so callers for one key share
    // one mutex.
    auto& slot = signing_in_[key];
    if (!slot) slot = std::make_shared<std::mutex>();
    return slot;
}

EntraTokenCache& entra_token_cache() {
    // Never destroyed: a connector task may still ask while the process winds down.
    static auto* cache = new EntraTokenCache;
    return *cache;
}

void clear_entra_token_cache() { entra_token_cache().clear(); }

namespace {

std::string access_key(const EntraAuth& auth, const EntraScope& scope) {
    return entra_cache_key(auth) + "|" + scope.scope;
}

} // namespace

void forget_entra_access_token(const EntraAuth& auth, std::string_view resource) {
    if (std::holds_alternative<EntraAuth::Token>(auth.variant)) return; // never cached
    entra_token_cache().drop(access_key(auth, entra_scope(resource)));
}

CoreResult<base::Secret> entra_access_token(const EntraAuth& auth, std::string_view resource,
                                            const EntraEndpoints& endpoints) {
    const EntraScope scope = entra_scope(resource);
    if (const auto* pasted = std::get_if<EntraAuth::Token>(&auth.variant)) {
        const std::string_view token = base::trim_white_space(pasted->token.reveal());
        if (token.empty()) return std::unexpected(CoreError::sign_in("paste an access token"));
        return base::Secret(std::string(token));
    }
    auto& cache = entra_token_cache();
    const std::string key = access_key(auth, scope);
    if (auto cached = cache.fresh(key, EntraTokenCache::Clock::now())) return std::move(*cached);
    // One sign-in per key: a second caller waits here, then finds the first one's token.
    const auto key_lock = cache.sign_in_lock(key);
    std::lock_guard signing(*key_lock);
    if (auto cached = cache.fresh(key, EntraTokenCache::Clock::now())) return std::move(*cached);
    // A failed sign-in returns here before anything is stored, so a caller waiting on this key
    // misses again and makes its own attempt.
    auto signed_in = TRY(entra_sign_in(auth, scope, endpoints));
    const auto expiry = EntraTokenCache::Clock::now() + std::chrono::seconds(signed_in.expires_in);
    // The copy must come before the move into the cache, which leaves signed_in without its token.
    base::Secret token = signed_in.access_token.copy();
    cache.store(key, std::move(signed_in.access_token), expiry);
    return token;
}

} // namespace quav::app::connectors
