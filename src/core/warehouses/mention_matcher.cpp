#include "core/warehouses/mention_matcher.hpp"

#include "base/unicode_text.hpp"
#include "core/connectors/pasted_results.hpp"

#include <algorithm>

namespace quav::core::warehouses {

namespace {

// Whether a label (lower-cased, "-" and "_" read as blanks) names the candidate. Its name is
// lower-cased already, so only its "-" and "_" need reading as blanks; comparing in place spares
// a key per candidate per item, which cost more than the matching itself.
bool label_names(std::string_view label, std::string_view name) {
    if (label.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i] == '-' || name[i] == '_' ? ' ' : name[i];
        if (c != label[i]) return false;
    }
    return true;
}

} // namespace

std::vector<std::string> match_mentioned_elements(const std::vector<MentionCandidate>& candidates,
                                                  std::string_view text, const std::vector<std::string>& labels) {
    const auto label_set = connectors::work_item_label_set(labels);
    const std::string lower_text = base::to_lower(text);
    std::vector<std::string> result;
    std::vector<std::string_view> taken_names;
    for (const auto& candidate : candidates) {
        const bool labelled =
            std::ranges::any_of(label_set, [&](std::string_view label) { return label_names(label, candidate.name); });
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
