#include "core/model/text_pool.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <thread>
#include <vector>

namespace quav::core::model {
namespace {

TEST(TextPool, GivesEqualTextsOneHandleAndKeepsEachTextsBytes) {
    TextPool pool;
    const std::string long_text(3'000'000, 'x'); // longer than a chunk: stored on its own
    struct Case {
        std::string_view text;
        std::string_view same_as; // an earlier text this one must share a handle with, or none
    };
    const std::vector<Case> cases = {
        {"STRING", {}},
        {"BIGINT", {}},
        {"STRING", "STRING"},
        {"string", {}}, // byte order: case counts
        {std::string_view("a\0b", 3), {}},
        {"a", {}},
        {long_text, {}},
        {"naïve", {}},
    };
    std::vector<TextPool::Handle> handles;
    for (const Case& c : cases) {
        const TextPool::Handle handle = pool.intern(c.text);
        EXPECT_NE(handle, TextPool::kEmpty) << c.text.substr(0, 20);
        EXPECT_EQ(pool.text(handle), c.text) << c.text.substr(0, 20);
        if (!c.same_as.empty()) {
            EXPECT_EQ(handle, pool.intern(c.same_as));
        }
        handles.push_back(handle);
    }
    EXPECT_EQ(pool.size(), cases.size() - 1);
    // Texts added later never move those stored before, and the look-up table grown under them
    // still finds each: interned again, it gives its first handle and adds nothing.
    for (int i = 0; i < 100'000; ++i) (void)pool.intern(fmt::format("col{}", i));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(pool.text(handles[i]), cases[i].text);
        EXPECT_EQ(pool.intern(cases[i].text), handles[i]) << cases[i].text.substr(0, 20);
    }
    for (int i = 0; i < 100'000; i += 997)
        EXPECT_EQ(pool.text(pool.intern(fmt::format("col{}", i))), fmt::format("col{}", i));
    EXPECT_EQ(pool.size(), cases.size() - 1 + 100'000);
    EXPECT_EQ(pool.intern(""), TextPool::kEmpty);
    EXPECT_EQ(pool.text(TextPool::kEmpty), "");
}

TEST(TextPool, ThreadsInterningTheSameTextsAgreeOnEveryHandle) {
    // More texts than one segment of slots holds, so threads also race on a new segment, and the
    // look-up table grows several times while they intern. Every tenth text is in the pool
    // before they start: each thread must find its first handle across the growth.
    constexpr int kThreads = 8;
    constexpr int kTexts = 100'000;
    TextPool pool;
    std::vector<TextPool::Handle> before(kTexts, TextPool::kEmpty);
    for (int n = 0; n < kTexts; n += 10) before[n] = pool.intern(fmt::format("text-{}", n));
    std::vector<std::vector<TextPool::Handle>> seen(kThreads, std::vector<TextPool::Handle>(kTexts));
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // Each thread walks the texts from its own start, so every text has rivals.
                for (int i = 0; i < kTexts; ++i) {
                    const int n = (i + t * (kTexts / kThreads)) % kTexts;
                    const std::string text = fmt::format("text-{}", n);
                    const TextPool::Handle handle = pool.intern(text);
                    seen[t][n] = handle;
                    if (pool.text(handle) != text)
                        ADD_FAILURE() << "thread " << t << " read back " << pool.text(handle);
                }
            });
        }
    }
    EXPECT_EQ(pool.size(), static_cast<std::size_t>(kTexts));
    for (int n = 0; n < kTexts; ++n) {
        for (int t = 1; t < kThreads; ++t) ASSERT_EQ(seen[t][n], seen[0][n]) << "text-" << n;
        if (before[n] != TextPool::kEmpty) {
            ASSERT_EQ(seen[0][n], before[n]) << "text-" << n;
        }
        ASSERT_EQ(pool.text(seen[0][n]), fmt::format("text-{}", n));
    }
}

TEST(PooledText, ComparesByTextAndReadsBackWhatWasGiven) {
    struct Case {
        std::string_view a;
        std::string_view b;
        bool equal;
    };
    for (const Case& c :
         std::vector<Case>{{"INT", "INT", true}, {"INT", "int", false}, {"", "", true}, {"", "x", false}}) {
        const PooledText a(c.a);
        const PooledText b(c.b);
        EXPECT_EQ(a == b, c.equal) << c.a << " " << c.b;
        EXPECT_EQ(a.view(), c.a);
        EXPECT_EQ(a.empty(), c.a.empty());
        EXPECT_TRUE(a == c.a);
    }
}

} // namespace
} // namespace quav::core::model
