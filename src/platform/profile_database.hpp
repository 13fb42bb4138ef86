// A local PostgreSQL database standing in for the Databricks SQL warehouse and Snowflake, so
// that key profiling runs its real statements on real data in tests, browser checks and the
// benchmark. When it is named, it answers for both platforms in place of any sign-in.
//
// It is chosen only by the environment variable RUVEK_PROFILE_DATABASE, a libpq connection
// string, and never by a page or a command argument: whoever starts the program decides where
// its statements go. The connection must stay on this machine (a Unix socket or 127.0.0.1).
// A statement runs read-only, under a statement timeout, and only when it is one SELECT or
// WITH; the platform's sample clause and back-quoted names are rewritten into PostgreSQL's, and
// nothing else in the text is touched.
#pragma once

#include "base/core_error.hpp"
#include "platform/statement_runner.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quav::platform {

// The SQL the statement is written in.
enum class WarehouseDialect : unsigned char { databricks, snowflake };

inline constexpr std::string_view kProfileDatabaseVariable = "RUVEK_PROFILE_DATABASE";

// The statement in PostgreSQL's words, or why it is not run: not one SELECT or WITH.
[[nodiscard]] base::CoreResult<std::string> postgres_statement(WarehouseDialect dialect, std::string_view sql);

// Empty when the connection string reaches only this machine; else why it is refused.
[[nodiscard]] std::string local_connection_problem(std::string_view conninfo);

class ProfileDatabase {
public:
    // The stand-in named by the environment, or none when the variable is unset or empty.
    [[nodiscard]] static std::shared_ptr<ProfileDatabase> from_environment();

    explicit ProfileDatabase(std::string conninfo);
    ~ProfileDatabase();
    ProfileDatabase(const ProfileDatabase&) = delete;
    ProfileDatabase& operator=(const ProfileDatabase&) = delete;

    // Connects on first use and keeps the connection for the following statements. Snowflake
    // answers with upper-case column names, and so does the stand-in for its statements.
    [[nodiscard]] base::CoreResult<StatementRows> run(WarehouseDialect dialect, std::string_view sql);

private:
    struct Connection;
    std::string conninfo_;
    std::unique_ptr<Connection> connection_;
};

// The stand-in as a runner for one platform's statements.
[[nodiscard]] std::unique_ptr<StatementRunner> profile_database_runner(std::shared_ptr<ProfileDatabase> database,
                                                                       WarehouseDialect dialect);

} // namespace quav::platform
