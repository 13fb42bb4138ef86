// When a paged listing ends. Every connector that follows next links, continuation tokens or
// offsets asks one guard after each page: a service that keeps offering a next page (an empty
// page with a fresh token, a link back to a page it gave before, or simply no end) would
// otherwise hold an import for as long as it answers. One cap for every reader, so a user meets
// one rule and one warning whichever service misbehaves.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quav::core::connectors {

// Pages of one listing. Real listings stay far below it (a thousand pages of 100 to 1,000 items).
inline constexpr std::size_t kMostPages = 1000;

class PageGuard {
public:
    // `service` names the listing in the warning ("Qlik apps", "Fabric").
    explicit PageGuard(std::string service) : service_(std::move(service)) {}

    // After a page with `items` entries that offers `next` (a token, a link or an offset): true
    // when that next page is worth asking for. An empty page ends the listing, and so does a
    // token or link seen before.
    [[nodiscard]] bool follow(std::size_t items, std::string_view next);
    // For services whose pages may be empty while more follow (Azure Resource Manager and the
    // Synapse workspaces document that a client must follow the link regardless): only a link
    // seen before and the cap end the listing.
    [[nodiscard]] bool follow_link(std::string_view next);
    // The same for listings that page by a count the reader keeps (offset, skip, page number):
    // only the empty page and the cap end them.
    [[nodiscard]] bool follow(std::size_t items);
    // The first page's token or address, so a link back to it ends the listing as well.
    void start_at(std::string_view first) { seen_.emplace(first); }

    [[nodiscard]] std::size_t pages() const { return pages_; }
    // "stopped after N pages of {service}" once the cap ended the listing; none otherwise.
    [[nodiscard]] std::optional<std::string> warning() const;

private:
    std::string service_;
    std::size_t pages_ = 0;
    bool capped_ = false;
    std::set<std::string, std::less<>> seen_;
};

} // namespace quav::core::connectors
