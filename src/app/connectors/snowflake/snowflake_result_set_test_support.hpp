// Statement answers in the shape of Snowflake's SQL API reference (ResultSet), for the client's
// tests and the scan benchmark; nothing here needs a test framework.
#pragma once

#include "base/json/full_value.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace quav::app::connectors::snowflake::testing {

// A ResultSet answer: upper- or lower-case column names as given, rows of texts or nulls.
inline std::string result_set(const std::vector<std::string>& columns, const nlohmann::json& rows,
                              const nlohmann::json& partitions = nullptr, const std::string& handle = "01b2-handle") {
    nlohmann::json row_type = nlohmann::json::array();
    for (const auto& name : columns) row_type.push_back({{"name", name}, {"type", "text"}, {"nullable", true}});
    nlohmann::json metadata{{"numRows", rows.size()}, {"format", "jsonv2"}, {"rowType", row_type}};
    if (!partitions.is_null()) metadata["partitionInfo"] = partitions;
    return nlohmann::json{{"resultSetMetaData", metadata},
                          {"data", rows},
                          {"code", "090001"},
                          {"statementStatusUrl", "/api/v2/statements/" + handle + "?requestId=r1"},
                          {"requestId", "r1"},
                          {"sqlState", "00000"},
                          {"statementHandle", handle},
                          {"message", "Statement executed successfully."},
                          {"createdOn", 1620151693299LL}}
        .dump();
}

} // namespace quav::app::connectors::snowflake::testing
