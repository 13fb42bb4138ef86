// How the Snowflake connector reaches an account, and what its scan reads: the arguments
// `connection` and `options` of `snowflake_databases` and `snowflake_scan`.
#pragma once

#include "base/json/tagged.hpp"
#include "base/secret.hpp"
#include "core/connectors/entra_auth.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::snowflake {

enum class SnowflakeTokenType : std::uint8_t { pat, oauth };
std::span<const std::string_view> json_variant_names(const SnowflakeTokenType*);

struct KeyPair {
    std::string user;
    std::string key_path; // read at each sign-in, never kept
    base::Secret passphrase;

    [[nodiscard]] KeyPair copy() const { return {user, key_path, passphrase.copy()}; }
};

struct ExternalOauth {
    connectors::EntraAuth auth;
    std::string scope;

    [[nodiscard]] ExternalOauth copy() const;
};

struct Connection {
    std::string account;
    base::Secret token;
    SnowflakeTokenType token_type = SnowflakeTokenType::pat;
    std::optional<KeyPair> key_pair;
    std::optional<ExternalOauth> external_oauth;
    std::string role;
    std::string warehouse;

    // Secrets are copied only on request: the state hands out copies, each wiped when dropped.
    [[nodiscard]] Connection copy() const;
};

struct ScanOptions {
    std::vector<std::string> databases;
    std::uint32_t lineage_days = 30;
    bool dependencies = true;
};

const base::json::RecordDesc& json_record(const KeyPair*);
const base::json::RecordDesc& json_record(const ExternalOauth*);
const base::json::RecordDesc& json_record(const Connection*);
const base::json::RecordDesc& json_record(const ScanOptions*);

} // namespace quav::core::snowflake
