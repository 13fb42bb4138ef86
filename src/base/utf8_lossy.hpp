// Bytes from outside (a file's name, a pasted file, a zip member's name) as UTF-8 text. Each
// maximal invalid sequence becomes one U+FFFD, the replacement practice of the Unicode standard,
// so a truncated four-byte character becomes one mark, not three. A leading byte-order mark is
// kept.
#pragma once

#include <string>
#include <string_view>

namespace quav::base {

[[nodiscard]] std::string utf8_lossy(std::string_view bytes);
// The same text; valid bytes are handed back without a copy (a connector's answers run to
// hundreds of megabytes in a sync).
[[nodiscard]] std::string utf8_lossy(std::string&& bytes);

} // namespace quav::base
