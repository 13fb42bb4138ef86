// When a paged listing ends. Every connector that follows next links, continuation tokens or
// offsets asks one guard after each page: a service that keeps offering a next page (an empty
// page with a fresh token, a link back to a page it gave before, or simply no end) would
// otherwise hold an import for as long as it answers. One cap for every reader, so a user meets
// one rule and one warning whichever service misbehaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quav::core::connectors {

// Pages of one listing. Real listings stay far below it (a thousand pages of 100 to 1,000 items).
inline constexpr std::size_t kMostPages = 1000;
// A next token or link longer than any a service hands out: one that grows with every page
// (a link that doubles) would be followed until the server refuses the address, and the
// refusal would cost the pages already read.
inline constexpr std::size_t kLongestNext = 16 * 1024;

class PageGuard {
public:
    // `service` names the listing in the warning ("Qlik apps", "Fabric").
    explicit PageGuard(std::string service) : service_(std::move(service)) {}

    // After a page with `items` entries that offers `next` (a token, a link or an offset): true
    // when that next page is worth asking for. An empty page ends the listing, and so does a
    // token or link seen before (said when it is not the one the page came with) or one over
    // kLongestNext bytes.
    [[nodiscard]] bool follow(std::size_t items, std::string_view next);
    // For services whose pages may be empty while more follow (Azure Resource Manager and the
    // Synapse workspaces document that a client must follow the link regardless): only a link
    // seen before and the cap end the listing.
    [[nodiscard]] bool follow_link(std::string_view next);
    // The same for listings that page by a count the reader keeps (offset, skip, page number):
    // only the empty page and the cap end them.
    [[nodiscard]] bool follow(std::size_t items);
    // The first page's token or address, so a link back to it ends the listing as well.
    void start_at(std::string_view first) {
        seen_.emplace(first);
        last_ = first;
    }

    [[nodiscard]] std::size_t pages() const { return pages_; }
    // Why the listing ended early, once the cap, a token or link from an earlier page, or an
    // overlong one ended it: "stopped after N pages of {service}", followed for the last two by
    // what the service offered; none when it ended on its own (no next page, an empty page, the
    // page's own token handed back).
    [[nodiscard]] std::optional<std::string> warning() const;

private:
    enum class Stop : std::uint8_t { none, capped, repeated, overlong };

    [[nodiscard]] bool fresh(std::string_view next);

    std::string service_;
    std::size_t pages_ = 0;
    Stop stop_ = Stop::none;
    std::set<std::string, std::less<>> seen_;
    std::string last_; // the token or link the page just read came with
};

} // namespace quav::core::connectors
