// Bytes as a text leaving the program. The rules that are tried only where their matches may
// begin must mask exactly as the engine's search over the whole text masks.
#include "core/secrets/mask_secrets.hpp"
#include "fuzz_record.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using quav::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string masked = quav::core::secrets::mask_secrets(text);
    require(masked == quav::core::secrets::mask_secrets_searching_everywhere(text),
            "masking where the rules open differs from masking everywhere");
    return 0;
}
