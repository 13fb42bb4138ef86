// Catalog descriptions arrive as rich text (HTML from Alation's and Collibra's editors); the
// model keeps them as plain text.
#pragma once

#include <string>
#include <string_view>

namespace quav::core::sources {

// Tags dropped (an unclosed one drops the rest), a stray ">" dropped, "&nbsp;" as a blank,
// "&amp;" as "&", trimmed.
[[nodiscard]] std::string plain_catalog_text(std::string_view text);

// Every `from` in `text` replaced by `to`, left to right, never inside a replacement.
void replace_every(std::string& text, std::string_view from, std::string_view to);

} // namespace quav::core::sources
