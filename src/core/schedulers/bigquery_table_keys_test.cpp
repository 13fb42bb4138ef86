/*
 * Checks key building with names of zero to three dots, one of them in backquotes.
 */
#include "core/schedulers/bigquery_table_keys.hpp"

#include <gtest/gtest.h>

namespace quav::core::schedulers {
namespace {

TEST(BigQueryTableKeys, QualifyBareNamesWithTheProjectAndTrimBackquotes) {
    // The expected order is the set's: a backquote sorts before the letter a, so the quoted name
    // comes first.
    EXPECT_EQ(bigquery_table_keys("p", {"`ds.orders`", "a.b.c.d", "orders", "other.ds.orders"}),
              (std::vector<std::string>{"bigquery://bigquery.googleapis.com|p.ds.orders",
                                        "bigquery://bigquery.googleapis.com|a.b.c.d",
                                        "bigquery://bigquery.googleapis.com|p.orders",
                                        "bigquery://bigquery.googleapis.com|other.ds.orders"}));
}

} // namespace
} // namespace quav::core::schedulers
