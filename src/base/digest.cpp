/*
 * Hashes the whole input in one OpenSSL call and spells each digest byte as two hex digits, high
 * nibble first, so 0x0a becomes "0a".
 */
#include "base/digest.hpp"

#include <openssl/evp.h>

namespace quav::base {

std::string sha256_digest(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
    std::string hex = "sha256:";
    constexpr std::string_view kDigits = "0123456789abcdef";
    for (unsigned int i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xF];
    }
    return hex;
}

} // namespace quav::base
