// An index of text runs keeps only 32 bits of each hash, so when it grows it hashes the keys
// again instead of reading their place from what a slot kept; a grown index that placed its keys
// by those bits would lose most of them. The cases start small on purpose, so that every key
// past the sixteenth goes in through a growth.
#include "core/validate/flat_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::validate {
namespace {

struct Runs {
    std::string text;
    std::vector<TextRun> runs;
};

// `count` distinct ids back to back in one text, the way validation gathers them, with an
// empty id among them.
Runs ids(int count) {
    Runs made;
    for (int i = 0; i < count; ++i) {
        const std::string id = i == 7 ? std::string() : "uc:cat" + std::to_string(i % 50) + ".tbl" + std::to_string(i);
        made.runs.push_back({static_cast<std::uint32_t>(made.text.size()), static_cast<std::uint32_t>(id.size())});
        made.text += id;
    }
    return made;
}

TEST(TextRunIndex, FindsEveryRunAfterGrowingAndKeepsTheFirstOfARepeat) {
    for (const int count : {1, 16, 17, 1000, 70000}) {
        SCOPED_TRACE(count);
        Runs made = ids(count);
        TextRunIndex index(0, TextRunKeys{&made.text});
        for (int i = 0; i < count; ++i) {
            const auto [stored, fresh] =
                index.try_emplace(made.runs[static_cast<std::size_t>(i)], static_cast<std::uint32_t>(i));
            ASSERT_TRUE(fresh);
            ASSERT_EQ(*stored, static_cast<std::uint32_t>(i));
        }
        EXPECT_EQ(index.size(), static_cast<std::size_t>(count));
        const std::string_view all = made.text;
        for (int i = 0; i < count; ++i) {
            const TextRun run = made.runs[static_cast<std::size_t>(i)];
            ASSERT_EQ(index.find(all.substr(run.begin, run.size)), static_cast<std::uint32_t>(i));
        }
        // A repeat of an id, from anywhere in the text, finds the first one's value.
        const TextRun first = made.runs.front();
        made.text += all.substr(first.begin, first.size);
        const TextRun repeat{static_cast<std::uint32_t>(made.text.size() - first.size), first.size};
        const auto [stored, fresh] = index.try_emplace(repeat, 99);
        EXPECT_FALSE(fresh);
        EXPECT_EQ(*stored, 0U);
        EXPECT_EQ(index.find("uc:cat0.tbl-absent"), TextRunIndex::kAbsent);
        EXPECT_EQ(index.size(), static_cast<std::size_t>(count));
    }
}

} // namespace
} // namespace quav::core::validate
