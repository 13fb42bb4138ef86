#include "core/warehouses/mention_matcher.hpp"

#include "base/unicode_text.hpp"
#include "core/connectors/pasted_results.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace quav::core::warehouses {
namespace {

MentionCandidate candidate(std::string id, std::string name) {
    std::string escaped;
    for (const char c : name) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) escaped.push_back('\\');
        escaped.push_back(c);
    }
    auto pattern = base::Regex::compile("(?i)(^|[^\\w-])" + escaped + "($|[^\\w-])");
    return {std::move(id), std::move(name), std::move(*pattern)};
}

TEST(MatchMentionedElements, LabelsWholeWordsAndLongerNamesFirst) {
    const std::vector<MentionCandidate> candidates{candidate("co", "customer orders"),
                                                   candidate("co2", "customer_orders"), candidate("o", "orders"),
                                                   candidate("eu", "sales (eu)"), candidate("o", "order"),
                                                   candidate("straße", "straße")};
    struct Case {
        const char* text;
        std::vector<std::string> labels;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases{
        {"nothing here", {"Customer-Orders"}, {"co", "co2"}},
        {"", {"customer_orders"}, {"co", "co2"}},
        {"Refresh the customer orders dashboard", {}, {"co"}},
        {"Refresh the customer orders dashboard", {"ORDERS"}, {"co", "o"}},
        {"new orders-archive job", {}, {}},
        {"orders, archive", {}, {"o"}},
        {"Orderservice down", {}, {}},
        {"sales (EU) numbers", {}, {"eu"}},
        {"order and orders", {}, {"o"}},
        {"Die Straße ist zu", {}, {"straße"}},
        {"Die Straßen sind zu", {}, {}},
        {"orders", {"order"}, {"o"}},
    };
    for (const auto& c : cases) EXPECT_EQ(match_mentioned_elements(candidates, c.text, c.labels), c.ids) << c.text;
}

// Every candidate visited in list order, as the matcher is defined: the look-ups must leave out
// only candidates this walk would pass over.
std::vector<std::string> match_by_visiting_all(const std::vector<MentionCandidate>& candidates, std::string_view text,
                                               const std::vector<std::string>& labels) {
    const auto label_set = connectors::work_item_label_set(labels);
    const std::string lower_text = base::to_lower(text);
    std::vector<std::string> result;
    std::vector<std::string> taken_names;
    for (const MentionCandidate& candidate : candidates) {
        std::string key = candidate.name;
        std::ranges::replace(key, '-', ' ');
        std::ranges::replace(key, '_', ' ');
        const bool labelled = label_set.contains(key);
        bool take = labelled;
        if (!labelled && lower_text.find(candidate.name) != std::string::npos &&
            candidate.pattern.matches_somewhere(text))
            take = std::ranges::none_of(
                taken_names, [&](const std::string& taken) { return taken.find(candidate.name) != std::string::npos; });
        if (!take) continue;
        if (std::ranges::find(result, candidate.id) == result.end()) result.push_back(candidate.id);
        taken_names.push_back(candidate.name);
    }
    return result;
}

TEST(MatchMentionedElements, LooksUpWhatAWalkOverEveryCandidateTakes) {
    // Few letters, so names overlap, share prefixes longer and shorter than the look-up's, sit
    // inside each other and inside the texts; "-", "_" and blanks so labels name them.
    static constexpr std::string_view kPieces[] = {"a", "b", "ab", "-", "_", " ", "\xC3\xA9", "\xC3\x89", "A", "(x)"};
    std::mt19937 random(47);
    const auto pick = [&](std::size_t most) {
        std::string text;
        const std::size_t pieces = std::uniform_int_distribution<std::size_t>(0, most)(random);
        for (std::size_t i = 0; i < pieces; ++i)
            text += kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(random)];
        return text;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<MentionCandidate> candidates;
        for (int n = 0; n < 40; ++n) candidates.push_back(candidate(std::to_string(n % 30), base::to_lower(pick(12))));
        std::ranges::stable_sort(candidates, std::greater<>(), [](const MentionCandidate& c) { return c.name.size(); });
        const MentionIndex index(candidates);
        for (int item = 0; item < 20; ++item) {
            const std::string text = pick(30);
            std::vector<std::string> labels;
            if (item % 2 == 0) labels = {pick(6), pick(6)};
            if (item % 5 == 0) labels.push_back(candidates[static_cast<std::size_t>(item)].name);
            ASSERT_EQ(match_mentioned_elements(index, text, labels), match_by_visiting_all(candidates, text, labels))
                << "text \"" << text << "\" round " << round;
        }
    }
}

TEST(ShortenTimestamp, ReplacesCapitalTsAndKeepsSixteenCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"2024-05-01T10:20:30.123Z", "2024-05-01 10:20"},
        {"2024-05-01T10:20", "2024-05-01 10:20"},
        {"2024-05-01", "2024-05-01"},
        {"", ""},
        {"2024-05-01t10:20:30", "2024-05-01t10:20"},
        {"Tue 10:20", " ue 10:20"},
        {"ééééééééééééééééé", "éééééééééééééééé"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(shorten_timestamp(text), expected) << text;
}

} // namespace
} // namespace quav::core::warehouses
