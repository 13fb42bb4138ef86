// Every occurrence of one text in another replaced, left to right, what was put in not searched
// again. The result is written piece by piece into a new text: one pass however many matches
// there are, where replacing in place moves the rest of the text at each one.
#pragma once

#include <string>
#include <string_view>

namespace quav::base {

// `from` is not empty.
[[nodiscard]] std::string replaced_all(std::string_view text, std::string_view from, std::string_view to);
void replace_all(std::string& text, std::string_view from, std::string_view to);

} // namespace quav::base
