// Which model elements one work item (an issue, a page) is about: what its labels name
// exactly, and what its text mentions as a whole word, a long name winning over a shorter
// name inside it. Also the short date-time text the refresh-health properties show.
#pragma once

#include "base/regex.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quav::core::warehouses {

struct MentionCandidate {
    std::string id;
    std::string name; // trimmed and lower-cased, at least 4 characters
    base::Regex pattern; // the name in any letter case, no word character or "-" on either side
};

// Candidates arrive longest name first; the ids matched, in the order taken, each once.
[[nodiscard]] std::vector<std::string> match_mentioned_elements(const std::vector<MentionCandidate>& candidates,
                                                                std::string_view text,
                                                                const std::vector<std::string>& labels);

// 2024-05-01T10:20:30.123Z reads 2024-05-01 10:20: every capital T a blank, 16 characters kept.
[[nodiscard]] std::string shorten_timestamp(std::string_view text);

} // namespace quav::core::warehouses
