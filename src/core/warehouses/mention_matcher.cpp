#include "core/warehouses/mention_matcher.hpp"

#include "base/unicode_text.hpp"
#include "core/connectors/pasted_results.hpp"

#include <algorithm>

namespace quav::core::warehouses {

std::vector<std::string> match_mentioned_elements(const std::vector<MentionCandidate>& candidates,
                                                  std::string_view text, const std::vector<std::string>& labels) {
    const auto label_set = connectors::work_item_label_set(labels);
    const std::string lower_text = base::to_lower(text);
    std::vector<std::string> result;
    std::vector<std::string_view> taken_names;
    for (const auto& candidate : candidates) {
        const bool labelled = label_set.contains(connectors::label_words(candidate.name));
        bool take = labelled;
        if (!labelled && lower_text.find(candidate.name) != std::string::npos &&
            candidate.pattern.matches_somewhere(text)) {
            take = std::ranges::none_of(taken_names, [&](std::string_view taken) {
                return taken.find(candidate.name) != std::string_view::npos;
            });
        }
        if (!take) continue;
        if (std::ranges::find(result, candidate.id) == result.end()) result.push_back(candidate.id);
        taken_names.push_back(candidate.name);
    }
    return result;
}

std::string shorten_timestamp(std::string_view text) {
    std::string copy(text);
    std::ranges::replace(copy, 'T', ' ');
    std::size_t at = 0;
    for (int count = 0; count < 16 && at < copy.size(); ++count) at += base::decode_char(copy, at).length;
    copy.resize(at);
    return copy;
}

} // namespace quav::core::warehouses
