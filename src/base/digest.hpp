// The SHA-256 digest of bytes, as the program writes it down: "sha256:" and 64 lower-case hex
// digits. Tells two texts apart without keeping either (a recovery copy from its record, a
// document on disk from the one this copy last read or wrote).
#pragma once

#include <string>
#include <string_view>

namespace quav::base {

// Empty only when the digest cannot be made (the library refused).
[[nodiscard]] std::string sha256_digest(std::string_view bytes);

} // namespace quav::base
