// The free-text answers of returned survey forms, cleaned before they are offered as a new
// description or property value: the file comes from outside, and control characters hidden in
// it would end up in exports, reports and the canvas.
#pragma once

#include <string>
#include <string_view>

namespace quav::core::survey {

// Line feeds and every printable character stay; every other control character (U+0000 to
// U+0009, U+000B to U+001F, U+007F to U+009F) is dropped without a replacement, so a carriage
// return before a line feed leaves the line feed. Bytes that are not UTF-8 stay as they are.
[[nodiscard]] std::string answer_text_chars(std::string_view text);

} // namespace quav::core::survey
