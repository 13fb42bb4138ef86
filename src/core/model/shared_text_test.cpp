#include "core/model/shared_text.hpp"

#include "base/json/record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace quav::core::model {
namespace {

TEST(SharedText, CopiesHoldTheSameBytesUntilTheLastLetsGo) {
    const std::string id = "src:go/net/http/server.go#Server.ServeHTTP";
    SharedText first(id);
    SharedText copy = first;
    EXPECT_TRUE(copy.shares(first));
    EXPECT_EQ(copy.data(), first.data());
    EXPECT_EQ(copy, id);

    // A new text for one holder leaves the others' as it was.
    copy = "src:go/fmt/print.go";
    EXPECT_FALSE(copy.shares(first));
    EXPECT_EQ(first, id);
    EXPECT_EQ(copy, "src:go/fmt/print.go");

    // Moved from, a text is empty; the bytes went along with it.
    const char* bytes = first.data();
    SharedText moved = std::move(first);
    EXPECT_EQ(moved.data(), bytes);
    EXPECT_TRUE(first.empty()); // NOLINT(bugprone-use-after-move): moved-from state is the point
    EXPECT_EQ(first.view(), "");

    // Self-assignment and assignment between holders of the same bytes keep them alive.
    moved = moved;
    SharedText other = moved;
    other = moved;
    EXPECT_EQ(moved, id);
    EXPECT_EQ(other, id);

    // The empty text holds nothing, whichever way it was made.
    for (const SharedText& empty : {SharedText(), SharedText(""), SharedText(std::string())}) {
        EXPECT_TRUE(empty.empty());
        EXPECT_EQ(empty.data(), nullptr);
        EXPECT_EQ(empty, "");
    }
    // Bytes the text does not end at stay part of it.
    EXPECT_EQ(SharedText(std::string_view("a\0b", 3)).size(), 3U);
}

TEST(SharedText, ComparesAndReadsAsAnOwnedText) {
    EXPECT_LT(SharedText("a"), SharedText("b"));
    EXPECT_LT(SharedText(""), SharedText("a"));
    EXPECT_EQ(SharedText("ab"), SharedText("ab")); // equal bytes, two allocations
    EXPECT_EQ(SharedText("src:") + "x", "src:x");
    EXPECT_EQ("<" + SharedText("x") + '>', "<x>");
    const std::string owned = SharedText("kept");
    EXPECT_EQ(owned, "kept");
    EXPECT_EQ(SharedText("src:pkg/a.go").substr(4), "pkg/a.go");
}

TEST(SharedText, CopiesMadeAndDroppedOnManyThreadsFreeTheTextOnce) {
    // Under the sanitizer build a count that lost an update frees the bytes early or never.
    const SharedText shared(std::string(100, 'x'));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20'000; ++i) {
                SharedText copy = shared;
                ASSERT_EQ(copy.size(), 100U);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(shared, std::string(100, 'x'));
}

struct Holder {
    SharedText id;
    SharedText empty_id;
};

const base::json::RecordDesc& json_record(const Holder*) {
    static const base::json::RecordDesc desc = base::json::make_record(
        "Holder",
        {base::json::field<&Holder::id>("id", base::json::Need::required),
         base::json::field<&Holder::empty_id>("empty_id", base::json::Need::defaulted, base::json::Omit::when_empty)});
    return desc;
}

TEST(SharedText, IsAPlainStringInJson) {
    const std::string text = R"({"id":"a\"b\u00e9"})";
    const auto read = base::json::from_text<Holder>(text);
    ASSERT_TRUE(read.has_value()) << read.error().text();
    EXPECT_EQ(read->id, "a\"b\xc3\xa9");
    EXPECT_TRUE(read->empty_id.empty());
    EXPECT_EQ(base::json::to_text(*read, base::json::Layout::compact), R"({"id":"a\"bé"})");
}

} // namespace
} // namespace quav::core::model
