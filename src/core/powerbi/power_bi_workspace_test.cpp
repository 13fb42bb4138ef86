// The workspace list is written as a bare array, empty or not.
#include "core/powerbi/power_bi_workspace.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::powerbi {
namespace {

// Goes through the record description that json_record supplies, which fixes the member names and
// their order, id before name.
TEST(PowerBiWorkspace, ListsAreBareArraysAndEmptyOnesAreWritten) {
    EXPECT_EQ(base::json::to_text(std::vector<PbiWorkspace>{}, base::json::Layout::compact), "[]");
    EXPECT_EQ(base::json::to_text(std::vector<PbiWorkspace>{{"w1", "Sales"}}, base::json::Layout::compact),
              R"([{"id":"w1","name":"Sales"}])");
}

// The second item fails in both ways at once: its id is a number, not a text, and its name is
// absent. It must still yield a record.
TEST(PowerBiWorkspace, AListingItemWithoutTextsGivesEmptyOnes) {
    EXPECT_EQ(pbi_workspace_list(*base::json::parse(R"([{"id":"w1","name":"Sales"},{"id":2}])")),
              (std::vector<PbiWorkspace>{{"w1", "Sales"}, {"", ""}}));
}

} // namespace
} // namespace quav::core::powerbi
