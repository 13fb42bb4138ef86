#include "core/warehouses/mention_matcher.hpp"

#include <gtest/gtest.h>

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
