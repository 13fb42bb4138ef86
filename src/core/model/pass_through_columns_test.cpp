/*
 * Checks the pairs made from whole column lists, then the decision for single names.
 */
#include "core/model/pass_through_columns.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::model {
namespace {

using Names = std::vector<std::string_view>;

TEST(PassThroughColumns, SharedNamesPassExceptLoadAuditColumns) {
    // The rows cover case, order and the audit names. "Customer_ID" does not match "customer_id",
    // and "LOAD_TS" is an ordinary column because only the lower-case spelling is excluded. The
    // pairs follow the derived side, so b comes before a.
    const struct {
        Names derived;
        Names input;
        std::vector<std::string> pairs;
    } cases[] = {
        {{"_ingest_ts", "customer_id", "name"},
         {"customer_id", "name", "_ingest_ts"},
         {"customer_id>customer_id", "name>name"}},
        {{"Customer_ID"}, {"customer_id"}, {}},
        {{"load_ts", "hash_diff", "record_source", "_ingest_date", "_source_file", "_batch_id"},
         {"load_ts", "hash_diff", "record_source", "_ingest_date", "_source_file", "_batch_id"},
         {}},
        {{"b", "a"}, {"a", "b", "c"}, {"b>b", "a>a"}},
        {{"a"}, {}, {}},
        {{"LOAD_TS"}, {"LOAD_TS"}, {"LOAD_TS>LOAD_TS"}},
    };
    for (const auto& c : cases) EXPECT_EQ(column_lineage_pairs(c.derived, c.input), c.pairs);
    // "load_ts" is in this list, so its refusal below comes from the audit rule and not from a
    // missing match.
    const Names other = {"load_ts", "x"};
    EXPECT_FALSE(is_shared_data_column("load_ts", other));
    EXPECT_TRUE(is_shared_data_column("x", other));
    EXPECT_FALSE(is_shared_data_column("y", other));
}

} // namespace
} // namespace quav::core::model
