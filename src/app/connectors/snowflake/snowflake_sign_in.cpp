/*
 * Builds a ready-to-use client from a connection record, and fails before any token is made if the
 * account gives no acceptable base address. snowflake_authorize picks one sign-in method, fills in
 * the token and its type, and then adds the HTTP client. On the key-pair path the key file is read
 * and opened, its public half is hashed into a fingerprint, and that fingerprint goes into the
 * claims signed with the same key. Failures come back as CoreError values, so the first failing
 * step decides the message.
 */
#include "app/connectors/snowflake/snowflake_sign_in.hpp"

#include "app/connectors/entra/entra_certificate.hpp"
#include "base/base64.hpp"
#include "base/file_read.hpp"
#include "base/json/full_value.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/snowflake/snowflake_connection.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <fmt/format.h>

namespace quav::app::connectors::snowflake {

namespace {

using core::model::CoreError;

using core::model::CoreResult;

// 1,048,576 bytes. The same limit goes to the reader and to the text explaining a failed read.
constexpr std::uint64_t kMaxKeyFile = 1 << 20;
// 59 × 60. Snowflake honours a key-pair token for an hour at most, so this stays a minute inside
// that.
constexpr std::int64_t kTokenLifeSeconds = 3540;

// Takes the oldest error in this thread's OpenSSL queue and drops the rest, so a later failure
// can't report a leftover one.
std::string openssl_reason() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unreadable key";
    const char* reason = ERR_reason_error_string(code);
    return reason != nullptr ? reason : fmt::format("error {:x}", code);
}

} // namespace

CoreResult<std::string> snowflake_key_fingerprint(EVP_PKEY& key) {
    // Errors left by earlier OpenSSL calls would otherwise be reported as this key's.
    ERR_clear_error();
    // A null pointer makes i2d_PUBKEY allocate the buffer, which this function must then free.
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(&key, &der);
    if (length <= 0) return std::unexpected(CoreError::sign_in(fmt::format("public key ({})", openssl_reason())));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_length = 0;
    // The outcome is kept in a variable so that the buffer is freed on both paths before the
    // return.
    const bool digested =
        EVP_Digest(der, static_cast<std::size_t>(length), digest, &digest_length, EVP_sha256(), nullptr) == 1;
    OPENSSL_free(der);
    if (!digested) return std::unexpected(CoreError::sign_in(fmt::format("public key ({})", openssl_reason())));
    // The 32 raw digest bytes are encoded, not their hexadecimal text.
    return base::encode_base64(std::string_view(reinterpret_cast<const char*>(digest), digest_length));
}

CoreResult<base::Secret> snowflake_keypair_jwt(std::string_view account, const core::snowflake::KeyPair& key_pair,
                                               std::int64_t now) {
    const std::string key_path(base::trim_white_space(key_pair.key_path));
    auto text = base::read_whole_file(key_path, kMaxKeyFile);
    if (!text)
        return std::unexpected(CoreError::input(fmt::format("could not read the private key file ({})",
                                                            base::file_read_reason(key_path, text.error(), kMaxKeyFile))));
    auto key = load_private_key(*text, key_pair.passphrase.reveal());
    // Wiped before the result is checked, so the key's text is cleared whether or not it could be
    // opened.
    base::wipe(*text);
    if (!key) return std::unexpected(std::move(key.error()));
    auto fingerprint = TRY(snowflake_key_fingerprint(**key));
    const std::string user = base::to_upper(base::trim_white_space(key_pair.user));
    // Tested after the key is opened: with a bad file and a blank user, the file is what gets
    // reported.
    if (user.empty()) return std::unexpected(CoreError::input("key-pair sign-in needs the Snowflake user name"));
    // With user " jane_doe " and locator xy12345 this is "XY12345.JANE_DOE". Snowflake compares
    // these claims in upper case.
    const std::string qualified = core::snowflake::snowflake_account_identifier(account) + "." + user;
    const base::json::Value header{{"alg", "RS256"}, {"typ", "JWT"}};
    // With `now` 1,700,000,000, exp is 1,700,003,540.
    const base::json::Value claims{{"exp", now + kTokenLifeSeconds},
                                   {"iat", now},
                                   {"iss", fmt::format("{}.SHA256:{}", qualified, fingerprint)},
                                   {"sub", qualified}};
    auto token = TRY(sign_rs256_jwt(**key, header, claims));
    return base::Secret(std::move(token));
}

CoreResult<SnowflakeClient> snowflake_authorize(const core::snowflake::Connection& connection,
                                                const SnowflakeSignIn& options) {
    // Checked first: with a host that could leave the account domain nothing is signed or sent.
    auto base_url = TRY(core::snowflake::snowflake_request_base(connection.account));

    base::Secret token;
    std::string token_type;
    std::int64_t signed_at = 0;
    if (connection.key_pair) {
        // Read once, so the client's signed_at equals the token's iat and its age is counted from
        // there. It stays 0 for the other token types.
        signed_at = options.clock ? options.clock() : system_seconds();
        token = TRY(snowflake_keypair_jwt(connection.account, *connection.key_pair, signed_at));
        token_type = "KEYPAIR_JWT";
    } else if (connection.external_oauth) {
        const std::string_view scope = base::trim_white_space(connection.external_oauth->scope);
        if (scope.empty())
            return std::unexpected(
                CoreError::input("External OAuth needs the Snowflake app's scope (api://…/session:scope:…)"));
        // Without endpoints in the options, the overload that uses the configured ones is called.
        token = TRY(options.entra ? entra_access_token(connection.external_oauth->auth, scope, *options.entra)
                                  : entra_access_token(connection.external_oauth->auth, scope));

        token_type = "OAUTH";
    } else {
        // Pasted text often brings spaces or a line break, which must not end up inside the
        // Authorization header.
        const std::string_view pasted = base::trim_white_space(connection.token.reveal());
        if (pasted.empty()) return std::unexpected(CoreError::sign_in("a Snowflake access token is required"));
        token = base::Secret(std::string(pasted));
        token_type =
            connection.token_type == core::snowflake::SnowflakeTokenType::oauth ? "OAUTH" : "PROGRAMMATIC_ACCESS_TOKEN";
    }
    auto http = platform::HttpClient::create({.timeout = options.timeout,
                                              .connect_timeout = std::chrono::seconds(10),
                                              .extra_ca_file = options.extra_ca_file});
    if (!http) return std::unexpected(CoreError::http(http.error().text()));
    // The client keeps its own copy of the connection, so it doesn't depend on the caller's
    // record. An empty clock is replaced here, because calling an empty std::function throws.
    return SnowflakeClient{.account_host = snowflake_account_host(connection.account),
                           .connection = core::snowflake::clone_snowflake_connection(connection),
                           .token = std::move(token),
                           .token_type = std::move(token_type),
                           .base_url = std::move(base_url),
                           .http = std::move(*http),
                           .clock = options.clock ? options.clock : SnowflakeClock(system_seconds),
                           .signed_at = signed_at,
                           .poll_interval = options.poll_interval};
}

} // namespace quav::app::connectors::snowflake
