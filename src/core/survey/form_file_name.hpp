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
// dashes and the rest is lower-cased; "no-owner" when nothing is left.
[[nodiscard]] std::string file_name_part(std::string_view text);

// "{title}-{owner}.html" for each owner in order; a name met before gets "-2", "-3", ... before
// ".html", so no two forms share a file.
[[nodiscard]] std::vector<std::string> form_file_names(std::string_view title, std::span<const std::string> owners);

} // namespace quav::core::survey
