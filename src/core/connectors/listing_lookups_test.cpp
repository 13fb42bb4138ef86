/*
 * Checks the lookup helpers for JSON listings: two indexes from id to text, an order of versions
 * and a choice of rows by type. Each test parses a literal listing through items, hands the values
 * to one helper and compares the outcome. The odd entries among the good ones (wrong types,
 * missing members, values that are no objects) matter most: they must neither fail the helper nor
 * leave a trace in an index or a choice.
 */
#include "base/json/full_value.hpp"
#include "core/connectors/listing_lookups.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quav::core::connectors {
namespace {

using base::json::Value;

// The parse result is dereferenced unchecked, so the text must be valid JSON. The elements are
// copied out, since the parsed array ends with this call.
std::vector<Value> items(std::string_view text) {
    const Value array = *base::json::parse(text);
    return {array.begin(), array.end()};
}

TEST(WorkspaceIndex, LowerCasedIdsToCustomerIdsTheLastWins) {
    TextIndex index;
    index_workspace_customer_ids(index, items(R"([
      {"id":"/SUBS/A/Workspaces/\u00c4W","properties":{"customerId":"C-1"}},
      {"id":"/subs/a/workspaces/\u00e4w","properties":{"customerId":"C-2"}},
      {"id":"/subs/b","properties":{"customerId":5}},
      {"id":"/subs/c"},
      {"id":7,"properties":{"customerId":"x"}},
      "not an object",
      {"id":"","properties":{"customerId":""}}
    ])"));
    // The escapes are an upper-case and a lower-case umlaut, so lower-casing reaches beyond ASCII
    // here: both ids become one key and C-2 replaces C-1. An empty id with an empty customer id is
    // still an entry.
    EXPECT_EQ(index, (TextIndex{{"", ""}, {"/subs/a/workspaces/\u00e4w", "C-2"}}));
}

TEST(WorkspaceNames, IdsAsWrittenTheLastWins) {
    TextIndex index;
    index_workspace_names(index, items(R"([{"id":"W1","name":"Sales"},{"id":"w1","name":"Other"},
                                           {"id":"W1","name":"Finance"},{"id":"W2"},{"id":"W3","name":3},null])"));
    // W1 and w1 stay two keys. W2 has no name and W3 a number for one, so neither gets an entry.
    EXPECT_EQ(index, (TextIndex{{"W1", "Finance"}, {"w1", "Other"}}));
}

std::vector<std::string> sorted_tags(std::string_view listing) {
    std::vector<Value> versions = items(listing);
    // Stability is what the ties below rest on: versions that compare equal keep their listed
    // order.
    std::ranges::stable_sort(versions, order_versions_newest_first);
    std::vector<std::string> tags;
    for (const Value& version : versions) tags.push_back(version.at("tag").get<std::string>());
    return tags;
}

TEST(VersionOrder, HighestFirstStableAndOddVersionsCountAsZero) {
    // The text "7" is not read as a number: c counts as zero, falls below b and ties with e.
    EXPECT_EQ(sorted_tags(R"([{"tag":"a","version":3},{"tag":"b","version":1},{"tag":"c","version":"7"},
                             {"tag":"d","version":3},{"tag":"e"}])"),
              (std::vector<std::string>{"a", "d", "b", "c", "e"}));
    // Negative and fractional versions count as zero too, so none, neg and half keep their listed
    // order. The version of big is the largest unsigned 64-bit number, which a signed reading
    // would not place first.
    EXPECT_EQ(sorted_tags(R"([{"tag":"two","version":2},{"tag":"ten","version":10},{"tag":"none"},
                             {"tag":"seven","version":7},{"tag":"neg","version":-4},{"tag":"half","version":2.5},
                             {"tag":"big","version":18446744073709551615}])"),
              (std::vector<std::string>{"big", "ten", "seven", "two", "none", "neg", "half"}));
}

TEST(RowsByType, AsciiCaseInsensitiveWholeTextMatch) {
    const auto rows = items(R"([{"type":"Microsoft.Web/Sites","n":1},{"type":"microsoft.web/sites/slots"},
                               {"type":5},{"n":2},"row",{"type":"microsoft.web/sites","n":3}])");
    // The slots type begins with the wanted text and must not match. The picked rows keep the
    // order of the listing.
    const auto picked = select_rows_by_type(rows, "microsoft.web/sites");
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0].at("n"), 1);
    EXPECT_EQ(picked[1].at("n"), 3);
    EXPECT_TRUE(select_rows_by_type(rows, "microsoft.sql/servers").empty());
    EXPECT_TRUE(select_rows_by_type(items(R"([{"type":"\u00c4"}])"), "\u00e4").empty()) << "only ASCII letters fold";
}

} // namespace
} // namespace quav::core::connectors
