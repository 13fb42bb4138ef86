/*
 * Checks the certificate sign-in against files that the openssl command line makes once for the
 * suite. The RSA key forms are all derived from one key, so a single certificate verifies each
 * accepted signature. The first test runs every key form through certificate_client_assertion and
 * checks either the exact error text or the signature, header and claims. The second covers files
 * whose certificate cannot be used, and the last follows an assertion into the token request sent
 * to a local replay server.
 */
#include "app/connectors/entra/entra_certificate.hpp"

#include "app/connectors/entra/entra_test_support.hpp"
#include "base/base64.hpp"
#include "base/json/parse.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>

namespace quav::app::connectors {
namespace {

using core::connectors::EntraAuth;
using core::model::fmt_core_error;
using namespace testing;

// A file that cannot be opened gives an empty string, not an error.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Returns the command's standard output and drops its exit status, so a caller has to tell success
// from the text. If the pipe cannot be opened the result is empty.
std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
        ::pclose(pipe);
    }
    return output;
}

// Keys and a certificate made by Debian's openssl, in every form users bring, once for the suite.
class CertificateFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test runs that go on at the same time out of each other's folder.
        folder_ = new fs::path(fs::temp_directory_path() / fmt::format("quav-entra-cert-{}", ::getpid()));
        fs::create_directories(*folder_);
        // The commands are joined with &&, so the first one that fails keeps the final `echo made`
        // from running. Apart from the two EC files, each key file holds the key of pkcs8.pem in
        // another form or encryption, which is why cert.pem fits them all. The fingerprint goes
        // into `thumb` as an independent value for the x5t check.
        const std::string made = run(fmt::format(
            "cd '{}' && openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out pkcs8.pem 2>/dev/null && "
            "openssl rsa -in pkcs8.pem -traditional -out pkcs1.pem 2>/dev/null && "
            "openssl req -x509 -key pkcs8.pem -subj /CN=ruvek -days 1 -out cert.pem 2>/dev/null && "
            "openssl x509 -in cert.pem -noout -fingerprint -sha1 > thumb && "
            "openssl pkcs8 -topk8 -in pkcs8.pem -v2 aes-256-cbc -v2prf hmacWithSHA256 -passout pass:pw -out sha256.pem && "
            "openssl pkcs8 -topk8 -in pkcs8.pem -v2 aes-128-cbc -v2prf hmacWithSHA512 -passout pass:pw -out sha512.pem && "
            "openssl pkcs8 -topk8 -in pkcs8.pem -scrypt -passout pass:pw -out scrypt.pem && "
            "openssl pkcs8 -topk8 -in pkcs8.pem -v2 aes-256-cbc -v2prf hmacWithSHA1 -passout pass:pw -out sha1.pem && "
            "openssl pkcs8 -topk8 -in pkcs8.pem -v2 des3 -v2prf hmacWithSHA256 -passout pass:pw -out des3.pem && "
            "openssl pkcs8 -topk8 -in pkcs8.pem -v1 PBE-SHA1-3DES -passout pass:pw -out pbes1.pem && "
            "openssl rsa -in pkcs8.pem -traditional -aes128 -passout pass:pw -out proctype.pem 2>/dev/null && "
            "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ec.pem && "
            "openssl pkcs8 -topk8 -in ec.pem -v2 aes-256-cbc -v2prf hmacWithSHA256 -passout pass:pw -out ecenc.pem && "
            "openssl pkcs12 -export -in cert.pem -inkey pkcs8.pem -passout pass:pw -out cert.pfx && echo made",
            folder_->string()));
        // Any output besides this word also fails the set-up, and the tests of the suite then do
        // not run on half-made files.
        ASSERT_EQ(made, "made\n");
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder_);
        delete folder_;
    }
    // The certificate and one key form in one file; `before` puts the key first with text around.
    static fs::path credential(const std::string& key, bool key_first = false) {
        // "sha256.pem" becomes "with-sha256.pem". A second call for the same key overwrites the
        // file, so its path is good for one key order at a time.
        const fs::path path = *folder_ / ("with-" + key);
        const std::string certificate = read_text(*folder_ / "cert.pem");
        const std::string key_text = read_text(*folder_ / key);
        // The lines "Bag Attributes" and "notes" stand outside the PEM blocks and must be skipped
        // by the reader. The stream is a temporary, so the file is closed before the path is
        // returned.
        std::ofstream(path) << (key_first ? "Bag Attributes\n" + key_text + "\nnotes\n" + certificate
                                          : certificate + key_text);
        return path;
    }
    // The x5t openssl's own fingerprint gives: the SHA-1 bytes in base64url.
    static std::string expected_thumbprint() {
        std::string hex = read_text(*folder_ / "thumb");
        hex = hex.substr(hex.find('=') + 1);
        std::string bytes;
        // Each byte takes three characters, two hex digits and a colon, so the step is 3. The 20
        // bytes make 59 characters plus a line end; the last pair starts at 57 and the bound stops
        // the loop at 60.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 3) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return base64url(bytes);
    }
    // Static because the suite's set-up and tear-down run without a fixture object; the tests
    // share this one folder.
    static fs::path* folder_;
};
fs::path* CertificateFiles::folder_ = nullptr;

std::string base64url_decode(std::string text) {
    // Maps the URL alphabet back to the standard one, then pads to a multiple of 4: a 2048-bit
    // signature of 342 characters gets two "=". Text that does not decode makes value() throw,
    // which fails the test.
    for (char& c : text) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (text.size() % 4 != 0) text += '=';
    return base::decode_base64(text).value();
}

// Verifies the RS256 signature with the certificate's public key.
bool verifies(const std::string& token, const fs::path& certificate_file) {
    const std::string certificate_text = read_text(certificate_file);
    BIO* bio = BIO_new_mem_buf(certificate_text.data(), static_cast<int>(certificate_text.size()));
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    // The parsed certificate does not refer to the BIO any more. The public key taken from it next
    // holds its own reference and is freed separately.
    BIO_free(bio);
    EVP_PKEY* key = X509_get_pubkey(certificate);
    // A token has two dots; the last one divides the signed text "header.claims" from the
    // signature.
    const std::size_t last = token.rfind('.');
    const std::string input = token.substr(0, last);
    const std::string signature = base64url_decode(token.substr(last + 1));
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const bool good = EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                      EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()),
                                       signature.size(), reinterpret_cast<const unsigned char*>(input.data()),
                                       input.size()) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    X509_free(certificate);
    return good;
}

// Runs each row twice, with the key after and before the certificate, since the result must not
// depend on their order in the file.
TEST_F(CertificateFiles, KeyFormsThatSignAndThoseRefusedWithTheirTexts) {
    struct Case {
        const char* key;
        const char* password;
        const char* error; // none: signs
    };
    // The sha1, des3 and pbes1 rows give the right password, so their refusal shows the scheme
    // check at work and not a failed decryption. The ecenc row passes that check and is refused
    // for its key type. The row with " pw" shows that passwords are not trimmed, and `thumb` is a
    // file with no key in it.
    const Case cases[] = {
        {"pkcs8.pem", "", nullptr},
        {"pkcs8.pem", "ignored", nullptr},
        {"pkcs1.pem", "", nullptr},
        {"sha256.pem", "pw", nullptr},
        {"sha512.pem", "pw", nullptr},
        {"scrypt.pem", "pw", nullptr},
        {"sha256.pem", "", "sign-in failed: the private key is encrypted: enter its password"},
        {"sha256.pem", "wrong", "sign-in failed: could not open the private key: wrong password?"},
        {"sha256.pem", " pw", "sign-in failed: could not open the private key: wrong password?"},
        {"sha1.pem", "pw", "sign-in failed: could not open the private key: wrong password?"},
        {"des3.pem", "pw", "sign-in failed: could not open the private key: wrong password?"},
        {"pbes1.pem", "pw", "sign-in failed: could not open the private key: wrong password?"},
        {"ecenc.pem", "pw", "sign-in failed: could not open the private key: wrong password?"},
        {"ec.pem", "", "sign-in failed: not an RSA private key (a id-ecPublicKey key)"},
        // The legacy encrypted PKCS#1 form (Proc-Type headers) is never opened with a password.
        {"proctype.pem", "pw",
         "sign-in failed: the private key uses the legacy PEM encryption: convert it with `openssl pkcs8 -topk8 -v2 "
         "aes-256-cbc` first"},
        {"proctype.pem", "",
         "sign-in failed: the private key uses the legacy PEM encryption: convert it with `openssl pkcs8 -topk8 -v2 "
         "aes-256-cbc` first"},
        {"thumb", "",
         "sign-in failed: no private key found in the file (PEM, PKCS#8 or PKCS#1; convert a .pfx "
         "with openssl first)"},
    };
    const std::string thumbprint = expected_thumbprint();
    for (const bool key_first : {false, true}) {
        for (const auto& item : cases) {
            SCOPED_TRACE(fmt::format("{} {}", item.key, key_first));
            // The spaces around the path check that it is trimmed before the file is opened.
            const auto assertion =
                certificate_client_assertion("https://login.example", "tenant-1", "client-1",
                                             fmt::format(" {} ", credential(item.key, key_first).string()), item.password);
            if (item.error != nullptr) {
                ASSERT_FALSE(assertion.has_value());
                EXPECT_EQ(fmt_core_error(assertion.error()), item.error);
                // A refused row has no assertion to take apart, so the checks below are for
                // accepted keys.
                continue;
            }
            ASSERT_TRUE(assertion.has_value()) << fmt_core_error(assertion.error());
            EXPECT_EQ(std::ranges::count(*assertion, '.'), 2);
            // These characters belong to standard base64 and its padding; base64url without
            // padding uses none of them.
            EXPECT_EQ(assertion->find_first_of("=+/"), std::string::npos);
            EXPECT_TRUE(verifies(*assertion, *folder_ / "cert.pem"));
            const auto header = base::json::parse(base64url_decode(assertion->substr(0, assertion->find('.')))).value();
            // Comparing the whole text fixes the key order and rules out extra fields as well as
            // checking the values.
            EXPECT_EQ(header.dump(), fmt::format(R"({{"alg":"RS256","typ":"JWT","x5t":"{}"}})", thumbprint));
            const std::size_t first = assertion->find('.');
            // The claims lie between the two dots: with dots at 10 and 30 they start at 11 and are
            // 30 - 10 - 1 = 19 characters long.
            const auto claims = base::json::parse(base64url_decode(
                                                      assertion->substr(first + 1, assertion->rfind('.') - first - 1)))
                                    .value();
            EXPECT_EQ(claims["aud"], "https://login.example/tenant-1/oauth2/v2.0/token");
            EXPECT_EQ(claims["iss"], "client-1");
            EXPECT_EQ(claims["sub"], "client-1");
            // The clock differs from run to run, so the test checks the distance between the two
            // times and not the times themselves.
            EXPECT_EQ(claims["exp"].get<long long>() - claims["nbf"].get<long long>(), 600);
            // 16 random bytes are 128 bits, and at 6 bits a character that takes 22 characters.
            EXPECT_EQ(claims["jti"].get<std::string>().size(), 22U);
            EXPECT_FALSE(claims.contains("iat"));
        }
    }
}

// Each file fails at a different step: the text check, the read, or the search for a certificate.
// The last one is a changed file that must still work.
TEST_F(CertificateFiles, FilesWithoutAUsableCertificate) {
    const auto pfx = certificate_client_assertion("https://l", "t", "c", (*folder_ / "cert.pfx").string(), "pw");
    EXPECT_EQ(fmt_core_error(pfx.error()), "could not read the certificate file (not UTF-8 text)");
    const auto missing = certificate_client_assertion("https://l", "t", "c", (*folder_ / "none.pem").string(), "");
    EXPECT_EQ(fmt_core_error(missing.error()), "could not read the certificate file (No such file or directory)");
    // The key in this file is good, so the error shows that a certificate is required even when
    // signing would be possible.
    const auto key_only = certificate_client_assertion("https://l", "t", "c", (*folder_ / "pkcs8.pem").string(), "");
    EXPECT_EQ(fmt_core_error(key_only.error()),
              "sign-in failed: no certificate in the file: it needs the certificate and its private key (PEM)");
    // A certificate block that does not decode is skipped; header lines inside one are left out.
    const fs::path broken = *folder_ / "broken.pem";
    std::string certificate = read_text(*folder_ / "cert.pem");
    // The markers are well formed but "!!!!" is not base64, so the error must be the same as for a
    // file with no certificate block at all.
    std::ofstream(broken) << "-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n"
                          << read_text(*folder_ / "pkcs8.pem");
    EXPECT_EQ(fmt_core_error(certificate_client_assertion("https://l", "t", "c", broken.string(), "").error()),
              "sign-in failed: no certificate in the file: it needs the certificate and its private key (PEM)");
    // The position after the first line end lies inside the block, just below its BEGIN line. The
    // reader has to drop both the line with the colon and the empty one, or the body would no
    // longer decode.
    certificate.insert(certificate.find('\n') + 1, "Comment: made for tests\n\n");
    std::ofstream(broken, std::ios::trunc) << certificate << read_text(*folder_ / "pkcs8.pem");
    EXPECT_TRUE(certificate_client_assertion("https://l", "t", "c", broken.string(), "").has_value());
}

TEST_F(CertificateFiles, CertificateSignInSendsTheAssertionAndNothingWhenTheKeyIsRefused) {
    // A token left in the cache by another test could answer without a request and hide what is
    // checked here. The cache is cleared again at the end so that this test's token does not reach
    // others.
    clear_entra_token_cache();
    ReplayServer server(ReplayServer::Scheme::http);
    server.script("/tenant-1/oauth2/v2.0/token", {.body = R"({"access_token":"cert-token","expires_in":3600})"});
    const auto endpoints = local_endpoints(server);
    // The password is right but the key's encryption is refused, so no assertion exists and the
    // server must see no request.
    const EntraAuth refused{EntraAuth::ServicePrincipalCertificate{
        .tenant = "tenant-1", .client_id = "client-1", .cert_path = credential("sha1.pem").string(),
        .key_password = base::Secret(std::string("pw"))}};
    EXPECT_FALSE(entra_access_token(refused, "https://r", endpoints).has_value());
    EXPECT_TRUE(server.requests().empty());
    // The spaces around the tenant must be gone from the request path, because the server has its
    // answer scripted under "/tenant-1/".
    const EntraAuth good{EntraAuth::ServicePrincipalCertificate{
        .tenant = " tenant-1 ", .client_id = "client-1", .cert_path = credential("sha256.pem").string(),
        .key_password = base::Secret(std::string("pw"))}};
    EXPECT_EQ(entra_access_token(good, "https://r", endpoints)->reveal(), "cert-token");
    // Index 0 is the request of the accepted sign-in, as the refused one sent nothing.
    const auto form = form_of(server.requests().at(0).body);
    EXPECT_EQ(form.at("client_assertion_type"), "urn:ietf:params:oauth:client-assertion-type:jwt-bearer");
    // Checks the assertion as it arrives in the form, so damage from form encoding would show up
    // as a bad signature.
    EXPECT_TRUE(verifies(form.at("client_assertion"), *folder_ / "cert.pem"));
    EXPECT_FALSE(form.contains("client_secret"));
    clear_entra_token_cache();
}

} // namespace
} // namespace quav::app::connectors
