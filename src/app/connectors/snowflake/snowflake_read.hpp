// The reading half of a Snowflake scan: one sign-in, the databases chosen or listed, the
// catalogue statements of each database, then the account-usage reads the options ask for,
// with a progress text before each step. Reads the model can do without turn a failure into a
// warning; sign-in, the listing and a database's tables or columns end the scan.
#pragma once

#include "app/connectors/snowflake/snowflake_statements.hpp"
#include "core/snowflake/snowflake_metadata.hpp"

#include <expected>
#include <functional>
#include <string>

namespace quav::app::connectors::snowflake {

using SnowflakeProgress = std::function<void(const std::string&)>;

[[nodiscard]] core::model::CoreResult<core::snowflake::SnowflakeMetadata>
read_snowflake_metadata(const core::snowflake::Connection& connection, const core::snowflake::ScanOptions& options,
                        const SnowflakeProgress& progress, const SnowflakeSignIn& sign_in = {});

// Signs in, runs "show databases" and keeps the user's databases, sorted byte by byte.
[[nodiscard]] core::model::CoreResult<std::vector<std::string>>
list_snowflake_databases(const core::snowflake::Connection& connection, const SnowflakeSignIn& sign_in = {});
// The same on a client already signed in.
[[nodiscard]] core::model::CoreResult<std::vector<std::string>> list_snowflake_databases(SnowflakeClient& client);

} // namespace quav::app::connectors::snowflake
