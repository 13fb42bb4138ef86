#include "base/json/text_map.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace quav::base::json {
namespace {

using Reference = std::map<std::string, std::string, std::less<>>;

std::vector<std::pair<std::string, std::string>> entries_of(const TextMap& map) { return {map.begin(), map.end()}; }
std::vector<std::pair<std::string, std::string>> entries_of(const Reference& map) { return {map.begin(), map.end()}; }

TEST(TextMap, KeepsKeysInByteOrderOnceEach) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> given; // in this order, through the list constructor
        std::vector<std::pair<std::string, std::string>> held;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"byte order, capitals first", {{"b", "1"}, {"a", "2"}, {"B", "3"}}, {{"B", "3"}, {"a", "2"}, {"b", "1"}}},
        {"the first of a key given twice", {{"k", "first"}, {"k", "second"}}, {{"k", "first"}}},
        {"a prefix before its longer key", {{"ab", "1"}, {"a", "2"}, {"", "3"}}, {{"", "3"}, {"a", "2"}, {"ab", "1"}}},
        {"bytes beyond ASCII after it", {{"é", "1"}, {"z", "2"}}, {{"z", "2"}, {"é", "1"}}},
    };
    for (const Case& c : cases) {
        TextMap map;
        for (const auto& entry : c.given) map.insert(entry);
        EXPECT_EQ(entries_of(map), c.held) << c.name;
        Reference reference(c.given.begin(), c.given.end());
        EXPECT_EQ(entries_of(map), entries_of(reference)) << c.name;
    }
}

TEST(TextMap, AnswersEveryCallAsTheStandardMapDoes) {
    // Random calls on both maps from a few keys, so that hits, misses and repeats all happen.
    std::mt19937 random(20261219);
    const std::vector<std::string> keys = {"", "a", "ab", "b", "tag.x", "uc.table_type", "z", "é"};
    TextMap map;
    Reference reference;
    for (int step = 0; step < 200'000; ++step) {
        const std::string& key = keys[random() % keys.size()];
        const std::string value = std::to_string(random() % 5);
        switch (random() % 9) {
        case 0:
            map[key] = value;
            reference[key] = value;
            break;
        case 1:
            EXPECT_EQ(map.insert_or_assign(key, value).second, reference.insert_or_assign(key, value).second);
            break;
        case 2: EXPECT_EQ(map.try_emplace(key, value).second, reference.try_emplace(key, value).second); break;
        case 3: EXPECT_EQ(map.emplace(key, value).second, reference.emplace(key, value).second); break;
        case 4: EXPECT_EQ(map.erase(key), reference.erase(key)); break;
        case 5: {
            const auto found = map.find(key);
            const auto expected = reference.find(key);
            ASSERT_EQ(found == map.end(), expected == reference.end()) << key;
            if (found != map.end()) {
                EXPECT_EQ(found->second, expected->second);
            }
            break;
        }
        case 6: {
            EXPECT_EQ(map.contains(key), reference.contains(key));
            EXPECT_EQ(map.count(key), reference.count(key));
            if (reference.contains(key)) {
                EXPECT_EQ(map.at(key), reference.at(key));
            } else {
                EXPECT_THROW((void)map.at(key), std::out_of_range);
            }
            break;
        }
        case 7: {
            const auto at = map.lower_bound(key);
            const auto expected = reference.lower_bound(key);
            ASSERT_EQ(at == map.end(), expected == reference.end());
            if (at != map.end()) {
                EXPECT_EQ(at->first, expected->first);
            }
            break;
        }
        default: {
            const auto erased = erase_if(map, [&](const auto& entry) { return entry.second == value; });
            EXPECT_EQ(erased, std::erase_if(reference, [&](const auto& entry) { return entry.second == value; }));
        }
        }
        ASSERT_EQ(entries_of(map), entries_of(reference)) << "after step " << step;
    }
}

TEST(TextMap, ComparesEntryByEntry) {
    EXPECT_EQ((TextMap{{"a", "1"}, {"b", "2"}}), (TextMap{{"b", "2"}, {"a", "1"}}));
    EXPECT_NE((TextMap{{"a", "1"}}), (TextMap{{"a", "2"}}));
    EXPECT_NE((TextMap{{"a", "1"}}), (TextMap{{"a", "1"}, {"b", ""}}));
    EXPECT_LT((TextMap{{"a", "1"}}), (TextMap{{"b", "0"}}));
}

} // namespace
} // namespace quav::base::json
