/*
 * Copies Snowflake connection records and describes the records to the JSON layer. Copying runs
 * downward: a Connection copies its token, then its key pair and external sign-in if set, and the
 * latter ends in copy_auth, so each secret is duplicated by an explicit copy() call. The
 * json_record overloads tie JSON field names to members and say which may be left out.
 */
#include "core/snowflake/snowflake_records.hpp"

#include <array>

namespace quav::core::snowflake {

namespace json = base::json;
using json::Need;

namespace {
// The names stand in the order of the SnowflakeTokenType enumerators, pat at 0 and oauth at 1; a
// new enumerator needs its name at the same index.
constexpr std::array<std::string_view, 2> kTokenTypes{"pat", "oauth"};

// Rebuilds the alternative the variant holds. Those with a secret are listed field by field, so a
// field added to one of them must be added here too; the last branch copies the remaining
// alternatives whole.
connectors::EntraAuth copy_auth(const connectors::EntraAuth& auth) {
    using E = connectors::EntraAuth;
    return std::visit(
        [](const auto& v) -> E {
            using T = std::decay_t<decltype(v)>;
            // Only the branch that fits T is compiled for it, which lets each one name members the
            // other alternatives lack.
            if constexpr (std::is_same_v<T, E::ServicePrincipalSecret>)
                return E{T{v.tenant, v.client_id, v.secret.copy()}};
            else if constexpr (std::is_same_v<T, E::ServicePrincipalCertificate>)
                return E{T{v.tenant, v.client_id, v.cert_path, v.key_password.copy()}};
            else if constexpr (std::is_same_v<T, E::Token>) return E{T{v.token.copy()}};
            else return E{v};
        },
        auth.variant);
}
} // namespace

std::span<const std::string_view> json_variant_names(const SnowflakeTokenType*) { return kTokenTypes; }

ExternalOauth ExternalOauth::copy() const { return {copy_auth(auth), scope}; }

// Goes member by member, so a field added to Connection is lost in every copy until it is added
// here.
Connection Connection::copy() const {
    Connection out;
    out.account = account;
    out.token = token.copy();
    out.token_type = token_type;
    // An unset key pair or external sign-in stays unset in the copy.
    if (key_pair) out.key_pair = key_pair->copy();
    if (external_oauth) out.external_oauth = external_oauth->copy();
    out.role = role;
    out.warehouse = warehouse;
    return out;
}

// The pointer parameter only selects the overload and is never read. The description is built on
// the first call, which C++ makes safe across threads, and the returned reference stays valid from
// then on.
const json::RecordDesc& json_record(const KeyPair*) {
    static const auto desc =
        json::make_quiet_record("KeyPair", {json::field<&KeyPair::user>("user", Need::required),
                                            json::field<&KeyPair::key_path>("key_path", Need::required),
                                            json::field<&KeyPair::passphrase>("passphrase", Need::defaulted)});
    return desc;
}

const json::RecordDesc& json_record(const ExternalOauth*) {
    static const auto desc =
        json::make_quiet_record("ExternalOauth", {json::field<&ExternalOauth::auth>("auth", Need::required),
                                                  json::field<&ExternalOauth::scope>("scope", Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const Connection*) {
    using R = Connection;
    // Only account is required. The two nested sign-in records are optional, but once one is given
    // its own required fields apply.
    static const auto desc = json::make_quiet_record(
        "Connection",
        {json::field<&R::account>("account", Need::required), json::field<&R::token>("token", Need::defaulted),
         json::field<&R::token_type>("token_type", Need::defaulted),
         json::field<&R::key_pair>("key_pair", Need::optional),
         json::field<&R::external_oauth>("external_oauth", Need::optional),
         json::field<&R::role>("role", Need::defaulted), json::field<&R::warehouse>("warehouse", Need::defaulted)});
    return desc;
}

const json::RecordDesc& json_record(const ScanOptions*) {
    using R = ScanOptions;
    // Holds no secrets, so it uses make_record and not the quiet form the connection records need.
    static const auto desc =
        json::make_record("ScanOptions", {json::field<&R::databases>("databases", Need::defaulted),
                                          json::field<&R::lineage_days>("lineage_days", Need::defaulted),
                                          json::field<&R::dependencies>("dependencies", Need::defaulted)});
    return desc;
}

} // namespace quav::core::snowflake
