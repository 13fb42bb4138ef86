// Bearer tokens for Microsoft services, for every connector that talks to one: the user's
// sign-in choice and the service's resource in, an access token out. A pasted token comes back
// as it is; every other choice goes through one process-wide cache kept in memory only, and on a
// miss through a sign-in. Entries are used only while their real expiry lies more than two
// minutes ahead, so a caller never starts a request with a token about to die.
//
// Two callers that miss on the same entry at once sign in once: the second waits for the first
// and takes its token. The cache lock itself is held for one look-up, store or clear, never
// across a sign-in.
#pragma once

#include "base/secret.hpp"
#include "core/connectors/entra_auth.hpp"
#include "core/model/core_error.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quav::app::connectors {

struct EntraToken {
    base::Secret access_token;
    std::uint64_t expires_in = 0; // seconds, as the issuer declares
};

// Where the sign-ins go; settings, each replaced by a 127.0.0.1 test server through
// RUVEK_BASE_URL_ENTRA, _DEVICE_LOGIN and _IMDS.
struct EntraEndpoints {
    std::string authority;         // "https://login.microsoftonline.com", no path
    std::string device_login;      // the page a device-code answer without an address points to
    std::string instance_metadata; // the machine's identity endpoint, no path
};

[[nodiscard]] EntraEndpoints entra_endpoints();

// The resource address (what tools and the identity endpoint take) and the scope (what a
// sign-in asks for) of a resource or scope text.
struct EntraScope {
    std::string resource;
    std::string scope;
};
[[nodiscard]] EntraScope entra_scope(std::string_view resource);

// The tenant trimmed, or "organizations" (any work or school account) when that leaves nothing.
[[nodiscard]] std::string entra_tenant(std::string_view tenant);

// The cache key of a sign-in choice. Service principals are keyed also on a digest of their
// secret, or of their certificate file and key password, so a wrong secret typed after a right
// one signs in (and fails) instead of reusing the right one's token.
[[nodiscard]] std::string entra_cache_key(const core::connectors::EntraAuth& auth);

class EntraTokenCache {
public:
    using Clock = std::chrono::steady_clock;

    // A copy of the token under `key` while its expiry lies more than 120 seconds after `now`.
    [[nodiscard]] std::optional<base::Secret> fresh(const std::string& key, Clock::time_point now) const;
    void store(const std::string& key, base::Secret token, Clock::time_point expiry);

    [[nodiscard]] std::optional<base::Secret> refresh_token(const std::string& key) const;
    void store_refresh_token(const std::string& key, base::Secret token);

    // Both maps, access and refresh tokens, wiped.
    void clear();
    // The access token under `key` only; its refresh token and every other key stay.
    void drop(const std::string& key);

    // The lock one key's sign-in holds, so concurrent misses on that key sign in once.
    [[nodiscard]] std::shared_ptr<std::mutex> sign_in_lock(const std::string& key);

private:
    struct Entry {
        base::Secret token;
        Clock::time_point expiry;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> access_;
    std::map<std::string, base::Secret, std::less<>> refresh_;
    std::map<std::string, std::shared_ptr<std::mutex>, std::less<>> signing_in_;
};

[[nodiscard]] EntraTokenCache& entra_token_cache();

void clear_entra_token_cache();

// Forgets the access token a service refused, so the next ask signs in again (silently, where a
// refresh token allows) while the sign-ins of other choices and resources keep theirs.
void forget_entra_access_token(const core::connectors::EntraAuth& auth, std::string_view resource);

// The access token for `resource`, from the cache or a fresh sign-in.
[[nodiscard]] core::model::CoreResult<base::Secret>
entra_access_token(const core::connectors::EntraAuth& auth, std::string_view resource,
                   const EntraEndpoints& endpoints = entra_endpoints());

} // namespace quav::app::connectors
