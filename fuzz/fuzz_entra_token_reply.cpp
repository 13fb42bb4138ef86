// Bytes as what a Microsoft sign-in hands back: a token endpoint's JSON answer, a token whose
// payload names its expiry, and a credential file's PEM text. The answer either yields its access
// token or one line of message behind the label; nothing read may crash or loop.
#include "app/connectors/entra/entra_certificate.hpp"
#include "app/connectors/entra/entra_sign_in.hpp"
#include "base/json/parse.hpp"
#include "fuzz_record.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

using quav::fuzz::require;
namespace connectors = quav::app::connectors;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto answer = quav::base::json::parse(text)) {
        const auto token = connectors::read_token_response(*answer, "Label");
        if (token) {
            require(answer->is_object() && (*answer)["access_token"].is_string(), "a token from an answer without one");
        } else {
            const std::string message = quav::core::model::fmt_core_error(token.error());
            require(message.starts_with("sign-in failed: Label: "), "a failure without its label");
            require(message.find('\n') == std::string::npos, "a failure of more than one line");
        }
    }
    (void)connectors::jwt_seconds_left(text);
    (void)connectors::load_private_key(text, "");
    (void)connectors::load_private_key(text, "password");
    return 0;
}
