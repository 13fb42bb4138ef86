#include "base/json/full_value.hpp"
#include "core/sqlserver/sqlserver_records.hpp"

#include "base/json/parse.hpp"
#include "base/json/record.hpp"
#include "core/connectors/record_test_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quav::core::sqlserver {
namespace {

namespace json = base::json;

// Connection records carry secrets: the whole argument tells wrong values by kind alone, and
// skipping certificate checks stays off unless asked for.
TEST(SqlServerRecords, ConnectionsReadQuietlyAndSafely) {
    const auto sql = connectors::testing::read_outcome<Connection>;
    EXPECT_EQ(sql(R"({"server":"s"})"), "missing field `auth`");
    EXPECT_EQ(
        sql(R"({"server":"s","auth":{"method":"connection_string","value":"Server=x;Password=pw"},"trust_server_certificate":"yes"})"),
        "invalid type: a string, expected a boolean");
    EXPECT_EQ(sql(R"({"server":"s","auth":{"method":1}})"), "invalid type: an integer, expected variant identifier");

    auto conn = json::from_value<Connection>(*json::parse(R"({"server":"s","auth":{"method":"windows"}})"));
    ASSERT_TRUE(conn.has_value());
    EXPECT_FALSE(conn->trust_server_certificate);
}

} // namespace
} // namespace quav::core::sqlserver
