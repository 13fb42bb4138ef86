// A service principal's certificate file turned into the signed client assertion that the token
// request sends instead of a secret, and the RS256 signing other key-pair sign-ins share. Keys
// come as PKCS#1, PKCS#8 or encrypted PKCS#8; an encrypted key is opened only when its algorithm
// identifiers name PBES2 with PBKDF2 over SHA-2 or scrypt, and AES-CBC. Weaker schemes (SHA-1,
// DES, PBES1) are refused before any decryption, with the wrong-password text. Nothing is kept:
// every call reads the file again.
#pragma once

#include "base/json/value.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace quav::app::connectors {

struct PrivateKeyFree {
    void operator()(EVP_PKEY* key) const;
};
using PrivateKey = std::unique_ptr<EVP_PKEY, PrivateKeyFree>;

// The first "-----BEGIN {label}-----" up to the first matching END line after it, markers
// included; none when either is missing.
[[nodiscard]] std::optional<std::string> pem_block(std::string_view text, std::string_view label);

// An empty password means none.
[[nodiscard]] core::model::CoreResult<PrivateKey> load_private_key(std::string_view pem, std::string_view password);

// Compact JSON of header and claims (keys in byte order), signed with RSASSA-PKCS1-v1_5 SHA-256.
[[nodiscard]] core::model::CoreResult<std::string> sign_rs256_jwt(EVP_PKEY& key, const base::json::Value& header,
                                                                  const base::json::Value& claims);

// The JWT-bearer client assertion for the tenant's token endpoint at `authority`.
[[nodiscard]] core::model::CoreResult<std::string>
certificate_client_assertion(std::string_view authority, std::string_view tenant, std::string_view client_id,
                             std::string_view cert_path, std::string_view key_password);

} // namespace quav::app::connectors
