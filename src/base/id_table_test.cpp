#include "base/id_table.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace quav::base {
namespace {

// Keys that differ in their last byte, by their length alone, or not at all but in another copy
// of the text, and the empty key: each is found as itself and never as another.
TEST(IdTable, FindsEachKeyAsItselfWhateverCopyOfTheTextAsks) {
    const std::vector<std::string> keys{"",
                                        "a",
                                        "ab",
                                        "abc",
                                        "abd",
                                        "structurizr:deep/group-1",
                                        "structurizr:deep/group-10",
                                        std::string("nul\0inside", 10),
                                        std::string("nul\0insidf", 10)};
    IdTable<std::size_t> table;
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_TRUE(table.try_emplace(keys[i], i).second) << i;
    EXPECT_EQ(table.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string copy = keys[i]; // another pointer to the same text
        const auto* found = table.find(copy);
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(*found, i);
        EXPECT_FALSE(table.try_emplace(copy, 99).second) << i;
        EXPECT_EQ(*table.find(keys[i]), i) << "a second try_emplace keeps the first value";
    }
    for (const char* missing : {"b", "abcd", "structurizr:deep/group-2", "nul"}) EXPECT_FALSE(table.contains(missing));
    table.insert_or_assign("ab", 7);
    EXPECT_EQ(*table.find("ab"), 7U);
    EXPECT_EQ(table.size(), keys.size());

    const IdTable<int> empty;
    EXPECT_EQ(empty.find(""), nullptr);
    EXPECT_TRUE(empty.empty());

    // The empty key as a view of no text at all (a cell without an id) and as an empty text each
    // find the other, in either order, in the table and in the set.
    const std::string_view nowhere;
    ASSERT_EQ(nowhere.data(), nullptr);
    IdTable<int> by_nothing;
    by_nothing.try_emplace(nowhere, 1);
    EXPECT_EQ(*by_nothing.find(std::string()), 1);
    EXPECT_EQ(*table.find(nowhere), 0U);
    IdTextSet set;
    set.insert(std::string_view(""));
    EXPECT_FALSE(set.insert(nowhere));
    EXPECT_TRUE(set.contains(nowhere));
}

// Against the standard map over many keys, with the growth from an empty table and from one
// reserved ahead, and lookups of texts never put in.
TEST(IdTable, AgreesWithTheStandardMapOverManyKeys) {
    std::mt19937_64 random(7);
    std::vector<std::string> keys;
    for (int i = 0; i < 60'000; ++i) keys.push_back(fmt::format("id-{}", random() % 40'000));
    for (const bool reserved : {false, true}) {
        IdTable<std::uint32_t> table(reserved ? keys.size() : 0);
        IdTextSet set;
        std::unordered_map<std::string_view, std::uint32_t> expected;
        for (std::uint32_t i = 0; i < keys.size(); ++i) {
            const bool fresh = expected.try_emplace(keys[i], i).second;
            EXPECT_EQ(table.try_emplace(keys[i], i).second, fresh) << keys[i];
            EXPECT_EQ(set.insert(keys[i]), fresh) << keys[i];
        }
        EXPECT_EQ(table.size(), expected.size());
        EXPECT_EQ(set.size(), expected.size());
        for (const auto& [key, value] : expected) {
            const std::string copy(key);
            ASSERT_NE(table.find(copy), nullptr) << key;
            EXPECT_EQ(*table.find(copy), value) << key;
            EXPECT_TRUE(set.contains(copy)) << key;
        }
        for (int i = 40'000; i < 41'000; ++i) {
            const std::string absent = fmt::format("id-{}", i);
            EXPECT_FALSE(table.contains(absent)) << absent;
            EXPECT_FALSE(set.contains(absent)) << absent;
        }
        // A copy finds what the table holds, and what is added to either stays its own.
        IdTable<std::uint32_t> copy = table;
        const std::vector<std::string> added{"added-1", "added-2"};
        EXPECT_TRUE(copy.try_emplace(added[0], 1).second);
        EXPECT_TRUE(table.try_emplace(added[1], 2).second);
        EXPECT_FALSE(table.contains(added[0]));
        EXPECT_FALSE(copy.contains(added[1]));
        for (const auto& [key, value] : expected) EXPECT_EQ(*copy.find(std::string(key)), value) << key;
    }
}

// The owning table is given its keys from texts that move and die at once after (a short id
// inside a string of a growing list, a temporary), keys longer than a block of its copies, and
// the empty key; each is still found by its text, and insert_or_assign keeps one entry a key.
TEST(OwnedIdTable, FindsKeysWhoseTextsMovedOrDied) {
    OwnedIdTable<std::size_t> table;
    std::vector<std::string> records;
    for (std::size_t i = 0; i < 20'000; ++i) {
        records.push_back(fmt::format("s{}", i));
        EXPECT_TRUE(table.try_emplace(records.back(), i).second);
    }
    const std::string long_key(200'000, 'x');
    EXPECT_TRUE(table.try_emplace(std::string(long_key), 1).second);
    EXPECT_TRUE(table.try_emplace(std::string(), 2).second);
    records.clear();
    records.shrink_to_fit();
    for (std::size_t i = 0; i < 20'000; ++i) {
        const std::size_t* found = table.find(fmt::format("s{}", i));
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(*found, i);
    }
    EXPECT_EQ(*table.find(long_key), 1U);
    EXPECT_EQ(*table.find(std::string_view()), 2U);
    EXPECT_FALSE(table.contains("s20000"));
    EXPECT_FALSE(table.try_emplace("s7", 99).second);
    EXPECT_EQ(table.insert_or_assign(fmt::format("s{}", 7), 70), 70U);
    EXPECT_EQ(*table.find("s7"), 70U);
    EXPECT_EQ(table.size(), 20'002U);
}

} // namespace
} // namespace quav::base
