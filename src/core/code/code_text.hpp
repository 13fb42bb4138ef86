// Text helpers for code-map ids and names: slugs of names and the stem of a path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quav::core::code {

// One character out per character in: ASCII letters and digits as they are, anything else "-".
void slug_into(std::string_view text, std::string& out);
// Lower-cased (full Unicode), mapped with slug_into, hyphens at both ends removed.
[[nodiscard]] std::string code_slug(std::string_view text);
// The lines of a text split at "\n", a "\r" before it dropped; a last line without "\n" counts.
[[nodiscard]] std::vector<std::string_view> text_lines(std::string_view text);
// The last "/" part before its first ".": "src/app/main.test.py" gives "main".
[[nodiscard]] std::string path_stem(std::string_view path);
// The same as a view into the path, for comparisons made for every import of a file.
[[nodiscard]] std::string_view path_stem_view(std::string_view path);

} // namespace quav::core::code
