// What the Snowflake client tests share: RSA keys made by Debian's openssl in the three forms
// users bring (PKCS#1, PKCS#8, encrypted PKCS#8), openssl's own fingerprint of each, key-pair
// tokens taken apart and checked against the public key, and statement answers in the shape of
// Snowflake's SQL API reference (ResultSet).
#pragma once

#include "app/connectors/snowflake/snowflake_result_set_test_support.hpp"
#include "base/base64.hpp"
#include "base/json/full_value.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace quav::app::connectors::snowflake::testing {

namespace fs = std::filesystem;

// Returns what the command writes to standard output, without trailing line breaks. The exit
// status is dropped: a command that can't be started, or prints nothing, gives an empty string.
inline std::string shell_output(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // Appends by length, so a short read or a zero byte in the output does no harm.
        for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, read);
        ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Three files of one key, and the public key and fingerprint openssl gives for it.
class TestKeys {
public:
    TestKeys() {
        // The process id keeps parallel test runs apart, and the counter keeps several TestKeys in
        // one process apart.
        static int made = 0;
        folder_ = fs::temp_directory_path() / fmt::format("quav-snowflake-keys-{}-{}", ::getpid(), made++);
        fs::create_directories(folder_);
        const std::string f = folder_.string();
        // Chained with &&, so one failing step makes valid() false. The first four files belong to
        // one key; other.pem is an unrelated key.
        const std::string commands =
            fmt::format("cd '{0}' && openssl genrsa -traditional -out pkcs1.pem 2048 && "
                        "openssl pkey -in pkcs1.pem -out pkcs8.pem && "
                        "openssl pkcs8 -topk8 -v2 aes256 -in pkcs1.pem -out encrypted.pem -passout pass:open-sesame && "
                        "openssl pkey -in pkcs1.pem -pubout -out public.pem && "
                        "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out other.pem",
                        f);
        // The parentheses make the redirection cover the whole chain and not just its last
        // command.
        valid_ = std::system(("(" + commands + ") >/dev/null 2>&1").c_str()) == 0;
        // Worked out by the openssl program alone, so the tests compare the client's fingerprint
        // with an independent result.
        fingerprint_ = shell_output(fmt::format(
            "openssl pkey -in '{}/pkcs1.pem' -pubout -outform DER | openssl dgst -sha256 -binary | openssl base64 -A",
            f));
    }
    ~TestKeys() {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    TestKeys(const TestKeys&) = delete;
    TestKeys& operator=(const TestKeys&) = delete;

    [[nodiscard]] bool valid() const { return valid_; }
    [[nodiscard]] std::string path(const std::string& name) const { return (folder_ / name).string(); }
    [[nodiscard]] const std::string& fingerprint() const { return fingerprint_; }
    [[nodiscard]] const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
    bool valid_ = false;
    std::string fingerprint_;
};

// Maps the URL alphabet back to the standard one and restores the padding JWTs leave out: a
// 2048-bit signature is 256 bytes, or 342 characters, and gets two "=" to reach 344. Text that
// can't be decoded gives an empty string.
inline std::string base64url_decode(std::string text) {
    for (char& c : text) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (text.size() % 4 != 0) text += '=';
    return base::decode_base64(text).value_or("");
}

struct DecodedJwt {
    nlohmann::json header;
    nlohmann::json claims;
    // Stays false on every early return, so a malformed token or an unreadable key counts as not
    // verified.
    bool signature_valid = false;
};

// The token's parts, and whether its signature verifies with the PEM public key at `public_key`.
inline DecodedJwt decode_jwt(const std::string& token, const std::string& public_key) {
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    DecodedJwt out;
    if (first == std::string::npos || second == std::string::npos) return out;
    // With exceptions off, bad JSON becomes a discarded value, and the test's comparison fails
    // instead of the parser throwing.
    out.header = nlohmann::json::parse(base64url_decode(token.substr(0, first)), nullptr, false);
    out.claims = nlohmann::json::parse(base64url_decode(token.substr(first + 1, second - first - 1)), nullptr, false);
    const std::string signature = base64url_decode(token.substr(second + 1));
    // The signature covers the encoded header and claims with the dot between them, exactly as
    // sent, not the decoded JSON.
    const std::string input = token.substr(0, second);
    FILE* file = std::fopen(public_key.c_str(), "r");
    if (file == nullptr) return out;
    EVP_PKEY* key = PEM_read_PUBKEY(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (key == nullptr) return out;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Only 1 means a match; OpenSSL returns 0 or a negative number otherwise. With an RSA key the
    // default padding is PKCS#1 v1.5, which together with SHA-256 is what RS256 names.
    out.signature_valid =
        EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
        EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return out;
}

} // namespace quav::app::connectors::snowflake::testing
