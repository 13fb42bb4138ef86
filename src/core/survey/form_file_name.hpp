// The file names of survey forms: the campaign title and the owner made safe for any file
// system, and made distinct, since two owners such as "Data & Analytics" and "Data / Analytics"
// would otherwise write the same file and the second form would replace the first.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::survey {

// Every character that is neither a letter nor a digit becomes one "-", the ends lose their
// dashes and the rest is lower-cased; "no-owner" when nothing is left. At most
// `kMostNamePartBytes` bytes, cut at a character boundary: file systems take 255 bytes a name,
// which a title and an owner of 130 letters each, or of 45 CJK characters, already pass.
[[nodiscard]] std::string file_name_part(std::string_view text);

// Two parts, the dash between them, "-" and a copy number and ".html" stay well within 255.
inline constexpr std::size_t kMostNamePartBytes = 100;

// "{title}-{owner}.html" for each owner in order; a name met before gets "-2", "-3", ... before
// ".html", so no two forms share a file.
[[nodiscard]] std::vector<std::string> form_file_names(std::string_view title, std::span<const std::string> owners);

} // namespace quav::core::survey
