/*
 * Turns a PEM file with a certificate and its RSA private key into a signed JWT. The file is read
 * whole and split into blocks to find the certificate, then load_private_key chooses how to open
 * the key by its PEM label. The certificate's SHA-1 thumbprint goes into the JWT header, and
 * sign_rs256_jwt signs header and claims with the key. The OpenSSL helpers share the thread's
 * error queue, so they clear it before their work; otherwise a reported reason could come from an
 * earlier call.
 */
#include "app/connectors/entra/entra_certificate.hpp"

#include "app/connectors/entra/entra_sign_in.hpp"
#include "base/base64.hpp"
#include "base/file_read.hpp"
#include "base/json/full_value.hpp"
#include "base/unicode_text.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <fmt/format.h>

#include <ctime>
#include <utility>
#include <vector>

namespace quav::app::connectors {
namespace {

using core::model::CoreError;

using core::model::CoreResult;

// 1,048,576 bytes. A larger file ends as an input error when it is read.
constexpr std::uint64_t kMaxCredentialFile = 1 << 20;
constexpr std::string_view kWrongPassword = "could not open the private key: wrong password?";

// These deleters let unique_ptr own OpenSSL's C objects, so that each early return below still
// frees them. OpenSSL has a separate free function per type, hence one struct for each.
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct SigFree {
    void operator()(X509_SIG* sig) const { X509_SIG_free(sig); }
};
struct InfoFree {
    void operator()(PKCS8_PRIV_KEY_INFO* info) const { PKCS8_PRIV_KEY_INFO_free(info); }
};
struct Pbe2Free {
    void operator()(PBE2PARAM* param) const { PBE2PARAM_free(param); }
};
struct Pbkdf2Free {
    void operator()(PBKDF2PARAM* param) const { PBKDF2PARAM_free(param); }
};
struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Never asks anyone for a password: keys that need one are opened only through PKCS8_decrypt.
int no_password(char*, int, int, void*) { return -1; }

// Takes the oldest entry of the thread's error queue and drops the rest. The text describes the
// failed call only if the queue was cleared before that call.
std::string openssl_error() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unreadable key";
    const char* reason = ERR_reason_error_string(code);
    return reason != nullptr ? reason : fmt::format("error {:x}", code);
}

// The BIO reads straight from `text` without copying it, so the text has to outlive the BIO.
std::unique_ptr<BIO, BioFree> memory_bio(std::string_view text) {
    return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// A missing identifier becomes NID_undef, which is on none of the accepted lists, so an incomplete
// structure is refused.
int object_nid(const ASN1_OBJECT* object) { return object != nullptr ? OBJ_obj2nid(object) : NID_undef; }

// Whether the encryption scheme is one we open: PBES2, with PBKDF2 over HMAC-SHA-2 (SHA-1 is the
// default when no function is named) or scrypt, and AES-CBC. Read from the algorithm
// identifiers, before any decryption is attempted.
bool accepted_scheme(const X509_SIG& sig) {
    // The pointers filled in by the get0 calls belong to `sig` and must not be freed. The two
    // structures unpacked further down are new objects and do need their deleters.
    const X509_ALGOR* algorithm = nullptr;
    X509_SIG_get0(&sig, &algorithm, nullptr);
    const ASN1_OBJECT* scheme = nullptr;
    int parameter_type = 0;
    const void* parameter = nullptr;
    X509_ALGOR_get0(&scheme, &parameter_type, &parameter, algorithm);
    // Has to come before the unpacking: the parameters can be read as PBE2PARAM only once the
    // scheme is known to be PBES2.
    if (object_nid(scheme) != NID_pbes2 || parameter_type != V_ASN1_SEQUENCE) return false;
    const std::unique_ptr<PBE2PARAM, Pbe2Free> pbes2(static_cast<PBE2PARAM*>(
        ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), algorithm->parameter)));
    if (!pbes2 || pbes2->keyfunc == nullptr || pbes2->encryption == nullptr) return false;
    const int cipher = object_nid(pbes2->encryption->algorithm);
    if (cipher != NID_aes_128_cbc && cipher != NID_aes_192_cbc && cipher != NID_aes_256_cbc) return false;
    const int derivation = object_nid(pbes2->keyfunc->algorithm);
    // scrypt has no selectable hash function, so nothing is left to check; PBKDF2 names its own in
    // the parameters.
    if (derivation == NID_id_scrypt) return true;
    if (derivation != NID_id_pbkdf2 || pbes2->keyfunc->parameter == nullptr) return false;
    const std::unique_ptr<PBKDF2PARAM, Pbkdf2Free> pbkdf2(static_cast<PBKDF2PARAM*>(
        ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbes2->keyfunc->parameter)));
    if (!pbkdf2 || pbkdf2->prf == nullptr) return false;
    const int prf = object_nid(pbkdf2->prf->algorithm);
    return prf == NID_hmacWithSHA224 || prf == NID_hmacWithSHA256 || prf == NID_hmacWithSHA384 ||
           prf == NID_hmacWithSHA512;
}

// Every failure gives the same wrong-password text, whether the block is unreadable, the scheme
// refused, the password wrong or the key not RSA. open_plain, in contrast, names its reason.
CoreResult<PrivateKey> open_encrypted(const std::string& block, std::string_view password) {
    ERR_clear_error();
    const auto bio = memory_bio(block);
    const std::unique_ptr<X509_SIG, SigFree> sig(PEM_read_bio_PKCS8(bio.get(), nullptr, no_password, nullptr));
    if (!sig || !accepted_scheme(*sig)) return std::unexpected(CoreError::sign_in(std::string(kWrongPassword)));
    // The length is passed along, so the password view needs no terminating zero.
    const std::unique_ptr<PKCS8_PRIV_KEY_INFO, InfoFree> info(
        PKCS8_decrypt(sig.get(), password.data(), static_cast<int>(password.size())));
    // The failure text does not use OpenSSL's reason, so the entries left by a failed decryption
    // are dropped here.
    ERR_clear_error();
    if (!info) return std::unexpected(CoreError::sign_in(std::string(kWrongPassword)));
    PrivateKey key(EVP_PKCS82PKEY(info.get()));
    // The key type lies inside the encrypted part, so an encrypted EC key is recognised only now,
    // after a successful decryption.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        return std::unexpected(CoreError::sign_in(std::string(kWrongPassword)));
    return key;
}

// Opens both the PKCS#8 and the PKCS#1 form, since PEM_read_bio_PrivateKey goes by the label in
// the block. The type check follows because that call also accepts other keys, such as EC.
CoreResult<PrivateKey> open_plain(const std::string& block) {
    ERR_clear_error();
    const auto bio = memory_bio(block);
    PrivateKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, no_password, nullptr));
    if (!key) return std::unexpected(CoreError::sign_in(fmt::format("not an RSA private key ({})", openssl_error())));
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        return std::unexpected(CoreError::sign_in(
            fmt::format("not an RSA private key (a {} key)", OBJ_nid2sn(EVP_PKEY_get_base_id(key.get())))));
    return key;
}

// The (label, bytes) pairs of the file's PEM blocks whose body decodes, in file order.
std::vector<std::pair<std::string, std::string>> certificate_blocks(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> blocks;
    std::string label;
    std::string body;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = base::trim_white_space(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.size() >= 16 && line.starts_with("-----BEGIN ") && line.ends_with("-----")) {
            // The 16 characters are the 11 of "-----BEGIN " and the 5 closing dashes. "-----BEGIN
            // CERTIFICATE-----" has 27, which leaves the 11 of "CERTIFICATE".
            label = std::string(line.substr(11, line.size() - 16));
            body.clear();
        } else if (line.starts_with("-----END ")) {
            // An END line closes whatever block is open; its own label is not compared.
            if (!label.empty()) {
                if (auto bytes = base::decode_base64(body)) blocks.emplace_back(label, std::move(*bytes));
            }
            label.clear();
            body.clear();
        } else if (!label.empty() && !line.empty() && line.find(':') == std::string_view::npos) {
            // Text outside a block is skipped because no label is set. Inside one, a line with a
            // colon is a header such as "Proc-Type: 4,ENCRYPTED", as base64 has no colon.
            body.append(line);
        }
    }
    return blocks;
}

// The thumbprint form that the x5t header takes: 20 digest bytes become 27 characters.
std::string sha1_base64url(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr);
    return base64url(std::string_view(reinterpret_cast<const char*>(digest), length));
}

} // namespace

void PrivateKeyFree::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

std::optional<std::string> pem_block(std::string_view text, std::string_view label) {
    const std::string begin = fmt::format("-----BEGIN {}-----", label);
    const std::string end = fmt::format("-----END {}-----", label);
    const std::size_t start = text.find(begin);
    if (start == std::string_view::npos) return std::nullopt;
    // The search starts at the BEGIN marker, so a stray END line ahead of it is passed over.
    const std::size_t stop = text.find(end, start);
    if (stop == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(start, stop + end.size() - start));
}

// Tries the labels in a fixed order, whatever their order in the file: with both an encrypted and
// a plain key present, the encrypted one is used. The password matters for the encrypted form
// alone; a plain PKCS#8 key opens with any password given.
CoreResult<PrivateKey> load_private_key(std::string_view pem, std::string_view password) {
    if (auto block = pem_block(pem, "ENCRYPTED PRIVATE KEY")) {
        if (password.empty())
            return std::unexpected(CoreError::sign_in("the private key is encrypted: enter its password"));
        return open_encrypted(*block, password);
    }
    if (auto block = pem_block(pem, "PRIVATE KEY")) return open_plain(*block);
    if (auto block = pem_block(pem, "RSA PRIVATE KEY")) {
        // The old PEM encryption ("Proc-Type: 4,ENCRYPTED") derives its key with one round of
        // MD5; it is refused by name rather than left to fail as an unreadable key.
        if (block->find("Proc-Type:") != std::string::npos && block->find("ENCRYPTED") != std::string::npos)
            return std::unexpected(CoreError::sign_in(
                "the private key uses the legacy PEM encryption: convert it with `openssl pkcs8 -topk8 -v2 "
                "aes-256-cbc` first"));
        return open_plain(*block);
    }
    return std::unexpected(CoreError::sign_in(
        "no private key found in the file (PEM, PKCS#8 or PKCS#1; convert a .pfx with openssl first)"));
}

// The signature covers the exact bytes of `input`, so the result is built from that same string
// and the JSON is not written out a second time.
CoreResult<std::string> sign_rs256_jwt(EVP_PKEY& key, const base::json::Value& header,
                                       const base::json::Value& claims) {
    const std::string input = base64url(header.dump()) + "." + base64url(claims.dump());
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    std::size_t length = 0;
    ERR_clear_error();
    // The first EVP_DigestSign call has no output buffer and just reports the largest size the
    // signature can take, 256 bytes for a 2048-bit key. The second call below writes it.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, &key) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()),
                       input.size()) != 1)
        return std::unexpected(CoreError::sign_in(fmt::format("signing failed ({})", openssl_error())));
    std::string signature(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(input.data()), input.size()) != 1)
        return std::unexpected(CoreError::sign_in(fmt::format("signing failed ({})", openssl_error())));
    // The second call sets `length` to the bytes really written, which may be fewer than the size
    // reported before.
    signature.resize(length);
    return input + "." + base64url(signature);
}

CoreResult<std::string> certificate_client_assertion(std::string_view authority, std::string_view tenant,
                                                     std::string_view client_id, std::string_view cert_path,
                                                     std::string_view key_password) {
    // Only the path is trimmed; the password is used as typed, so a space in it counts.
    const std::string path(base::trim_white_space(cert_path));
    auto text = base::read_whole_file(path, kMaxCredentialFile);
    if (!text)
        return std::unexpected(CoreError::input(fmt::format(
            "could not read the certificate file ({})", base::file_read_reason(path, text.error(), kMaxCredentialFile))));
    // A binary .pfx normally stops here, before any search for PEM markers.
    if (!base::is_valid_utf8(*text))
        return std::unexpected(CoreError::input("could not read the certificate file (not UTF-8 text)"));
    const auto blocks = certificate_blocks(*text);
    // The first certificate in the file is the one named in the header, so in a file with a chain
    // the key's own certificate has to stand first. Looking for it before the key means a missing
    // certificate is reported even when the password is wrong too.
    const auto certificate =
        std::ranges::find_if(blocks, [](const auto& block) { return block.first == "CERTIFICATE"; });
    if (certificate == blocks.end()) {
        base::wipe(*text);
        return std::unexpected(
            CoreError::sign_in("no certificate in the file: it needs the certificate and its private key (PEM)"));
    }
    auto key = load_private_key(*text, key_password);
    // Comes before the error check so that a refused key also leaves the file text wiped. The
    // blocks hold their own copies, so the certificate's bytes remain usable.
    base::wipe(*text);
    if (!key) return std::unexpected(std::move(key.error()));
    const std::time_t clock = std::time(nullptr);
    // std::time returns -1 on failure, which becomes 0 here.
    const std::int64_t now = clock > 0 ? static_cast<std::int64_t>(clock) : 0;
    const base::json::Value header{{"alg", "RS256"}, {"typ", "JWT"}, {"x5t", sha1_base64url(certificate->second)}};
    const base::json::Value claims{{"aud", fmt::format("{}/{}/oauth2/v2.0/token", authority, tenant)},
                                   {"exp", now + 600},
                                   {"iss", client_id},
                                   {"jti", random_urlsafe_text(16)},
                                   {"nbf", now},
                                   {"sub", client_id}};
    return sign_rs256_jwt(**key, header, claims);
}

} // namespace quav::app::connectors
