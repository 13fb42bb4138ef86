// A Snowflake connection record turned into a signed-in client: a key pair (a short-lived JSON
// Web Token signed with the user's RSA key), else External OAuth through Entra ID, else a pasted
// token. Every operation signs in afresh; only the Entra token cache outlives one. The account
// is checked before anything is read or sent, so a token never goes to a host outside the
// account domain.
#pragma once

#include "app/connectors/entra/entra_token.hpp"
#include "app/connectors/snowflake/snowflake_send.hpp"

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace quav::app::connectors::snowflake {

struct SnowflakeSignIn {
    SnowflakeClock clock = system_seconds;
    std::chrono::milliseconds timeout = std::chrono::seconds(300);
    std::chrono::milliseconds poll_interval{500};
    const EntraEndpoints* entra = nullptr; // none: the configured sign-in endpoints
    std::string extra_ca_file;             // empty: the environment's test CA, if any
};

// The standard Base64 text of the SHA-256 digest of the key's public half as DER
// SubjectPublicKeyInfo: 44 characters, as Snowflake shows in RSA_PUBLIC_KEY_FP after "SHA256:".
[[nodiscard]] core::model::CoreResult<std::string> snowflake_key_fingerprint(EVP_PKEY& key);

// The key-pair token made at `now`: iss "{ACCOUNT}.{USER}.SHA256:{fingerprint}", sub
// "{ACCOUNT}.{USER}", iat now, exp now + 59 minutes.
[[nodiscard]] core::model::CoreResult<base::Secret>
snowflake_keypair_jwt(std::string_view account, const core::snowflake::KeyPair& key_pair, std::int64_t now);

[[nodiscard]] core::model::CoreResult<SnowflakeClient>
snowflake_authorize(const core::snowflake::Connection& connection, const SnowflakeSignIn& options = {});

} // namespace quav::app::connectors::snowflake
