// The content-security policy of the pages. Scripts run only from the program's own files, each
// pinned by its SHA-256 hash, so a script that a page builds at run time (an inline element,
// evaluated text) is refused even if something managed to inject it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quav::platform {

// 'wasm-unsafe-eval' lets the pages compile WebAssembly, which the line routing's search is (a
// file of the program like the scripts); it lets no text run as a script.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; script-src 'self' 'wasm-unsafe-eval'";

// `policy` with 'self' and then `hashes` added to its script-src directive (made when missing);
// every other directive is kept as it stands. Directives come back joined by "; ".
[[nodiscard]] std::string page_policy(std::string_view policy, std::span<const std::string_view> hashes);

} // namespace quav::platform
