// Bytes as a text leaving the program. The rules that are tried only where their matches may
// begin must mask exactly as the engine's search over the whole text masks, and whatever text
// stands before a secret of a known shape, its value never comes out: a rule that matched into
// the secret's start and stopped before its value left the value whole ("Bearer password=..."
// showed it).
#include "core/secrets/mask_secrets.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using quav::fuzz::require;

namespace {

constexpr std::string_view kCanary = "Qz7Canary";

// One of each kind of rule the keyword rules follow, and the keyword rules themselves; a shape
// whose start must be a word's start follows a blank.
constexpr std::string_view kSecrets[] = {
    "password=Qz7Canary;",
    "db_password = \"Qz7Canary\";",
    " postgres://app:Qz7Canary@db.example.test/x ",
    " Bearer Qz7Canary.a1;",
    " ghp_Qz7Canary0123456789abcdefghij;",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string masked = quav::core::secrets::mask_secrets(text);
    require(masked == quav::core::secrets::mask_secrets_searching_everywhere(text),
            "masking where the rules open differs from masking everywhere");
    if (text.find(kCanary) != std::string_view::npos) return 0;
    for (const std::string_view secret : kSecrets) {
        const std::string before_secret = std::string(text) + std::string(secret);
        require(quav::core::secrets::mask_secrets(before_secret).find(kCanary) == std::string::npos,
                "a secret's value came out after the text before it");
    }
    return 0;
}
