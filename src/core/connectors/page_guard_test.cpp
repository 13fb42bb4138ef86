/*
 * Drives guards through made-up listings and checks how many pages are read and whether a warning
 * follows. The first test covers the two follow calls, by a table of token patterns and then by
 * single guards whose exact messages are compared. The second covers follow_link, where empty
 * pages do not end the listing and start_at makes the first address known.
 */
#include "core/connectors/page_guard.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace quav::core::connectors {
namespace {

// How many pages a listing reads when every page offers the next one as the case says.
TEST(PageGuard, EndsOnAnEmptyPageARepeatedTokenAndTheCap) {
    struct Case {
        const char* name;
        std::size_t items;                     // entries on every page
        std::string (*token)(std::size_t page); // the next page each page offers
        std::size_t pages;
        bool warned;
    };
    // Pages count from 1. With page % 2 the offers are c1, c0, c1: the third was seen but is not
    // the token page 3 came with, so it warns. With page % 3 the first repeat is on page 4. The
    // doubling link has 16384 bytes on page 14, exactly the limit and accepted, and 32768 on page
    // 15, which is refused. The token "again" comes back on page 2, which came with it, so that
    // listing ends without a warning.
    const Case cases[] = {
        {"empty pages with fresh tokens", 0, [](std::size_t page) { return fmt::format("c{}", page); }, 1, false},
        {"the same token again", 5, [](std::size_t) { return std::string("again"); }, 2, false},
        {"a token from two pages back", 5, [](std::size_t page) { return fmt::format("c{}", page % 2); }, 3, true},
        {"tokens in a loop of three", 5, [](std::size_t page) { return fmt::format("c{}", page % 3); }, 4, true},
        {"a link that doubles", 5, [](std::size_t page) { return std::string(std::size_t{1} << page, 'x'); }, 15, true},
        {"fresh tokens without end", 5, [](std::size_t page) { return fmt::format("c{}", page); }, kMostPages, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        PageGuard guard("Test items");
        std::size_t read = 0;
        // Each pass reads a page and then asks the guard. The bound on read ends the loop at 1001
        // should the guard never refuse, so a broken cap fails the test instead of hanging it.
        do ++read;
        while (read <= kMostPages && guard.follow(entry.items, entry.token(read)));
        EXPECT_EQ(read, entry.pages);
        EXPECT_EQ(guard.pages(), entry.pages);
        EXPECT_EQ(guard.warning().has_value(), entry.warned);
    }
    PageGuard looping("Test items");
    EXPECT_TRUE(looping.follow(5, "a"));
    EXPECT_TRUE(looping.follow(5, "b"));
    // Page 3 came with "b", so "a" is a token from further back and counts as a loop.
    EXPECT_FALSE(looping.follow(5, "a"));
    EXPECT_EQ(looping.warning(),
              "stopped after 3 pages of Test items: the service offered a page it had already given");
    PageGuard growing("Test items");
    // One byte over the limit. The page that offered the link still counts, hence 1 page in the
    // message.
    EXPECT_FALSE(growing.follow(5, std::string(kLongestNext + 1, 'x')));
    EXPECT_EQ(growing.warning(),
              "stopped after 1 pages of Test items: the service offered a next page whose address is over 16 KB");
    PageGuard counted("Test items");
    // The call for page 1000 is the first to return false.
    while (counted.follow(3)) {
    }
    EXPECT_EQ(counted.warning(), "stopped after 1000 pages of Test items");
    PageGuard short_listing("Test items");
    EXPECT_TRUE(short_listing.follow(3));
    // An empty page is a normal end, so no reason is kept.
    EXPECT_FALSE(short_listing.follow(0));
    EXPECT_EQ(short_listing.warning(), std::nullopt);
}

// Azure's listings may hand out an empty page before the items: only a repeated link and the
// cap end them.
TEST(PageGuard, LinkListingsFollowEmptyPagesUntilALinkRepeatsOrTheCap) {
    PageGuard empty_first("Test items");
    // Counts no page, but makes p0 known. Without it the link back to p0 on page 3 would pass as
    // new.
    empty_first.start_at("p0");
    EXPECT_TRUE(empty_first.follow_link("p1"));
    EXPECT_TRUE(empty_first.follow_link("p2"));
    EXPECT_FALSE(empty_first.follow_link("p0"));
    EXPECT_EQ(empty_first.warning(),
              "stopped after 3 pages of Test items: the service offered a page it had already given");
    PageGuard self_link("Test items");
    self_link.start_at("p0");
    // start_at also sets the token the first page came with, so a first page that links to itself
    // ends quietly.
    EXPECT_FALSE(self_link.follow_link("p0"));
    EXPECT_EQ(self_link.warning(), std::nullopt);
    PageGuard endless("Test items");
    // Starts at 1 for the first page, already read. Page n offers the new link pn, so only the cap
    // can stop this, with read at 1000.
    std::size_t read = 1;
    while (endless.follow_link(fmt::format("p{}", read))) ++read;
    EXPECT_EQ(read, kMostPages);
    EXPECT_EQ(endless.warning(), "stopped after 1000 pages of Test items");
}

} // namespace
} // namespace quav::core::connectors
