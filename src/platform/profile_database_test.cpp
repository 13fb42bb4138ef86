/*
 * Checks the two text-only steps, the rewriting of statements and the vetting of connection
 * strings, so no database server is needed. Each test walks a table of cases and names the failing
 * input in its message. The second test changes the process's environment, because the vetting
 * reads it.
 */
#include "platform/profile_database.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quav::platform {
namespace {

TEST(ProfileDatabase, OnlyTheSampleClauseAndBackQuotesAreRewritten) {
    struct Case {
        WarehouseDialect dialect;
        std::string_view sql;
        std::string_view expected; // empty: refused
    };
    using enum WarehouseDialect;
    // The cases cover both sides of each rule. SELECTED is refused because the keyword must end
    // where the word does, and the semicolon case shows that a valid first statement does not
    // carry a second one in.
    const Case cases[] = {
        {databricks, "WITH c AS (SELECT `order.id` AS k FROM `m`.`s`.`t` TABLESAMPLE (12.5 PERCENT) LIMIT 5) SELECT 1",
         R"(WITH c AS (SELECT "order.id" AS k FROM "m"."s"."t" TABLESAMPLE BERNOULLI (12.5) REPEATABLE (0) LIMIT 5) SELECT 1)"},
        {databricks, "select `a``b\"c` from t tablesample (1 percent)",
         R"(select "a`b""c" from t TABLESAMPLE BERNOULLI (1) REPEATABLE (0))"},
        {snowflake, R"(SELECT k FROM S.T SAMPLE (0.01) LIMIT 2)",
         R"(SELECT k FROM S.T TABLESAMPLE BERNOULLI (0.01) REPEATABLE (0) LIMIT 2)"},
        // Quoted names and texts are left as they are, even when they read like a clause; a quoted
        // Snowflake name without a small letter is the bare name, which PostgreSQL keeps lower-cased.
        {snowflake, R"x(SELECT "SAMPLE (5)", 'SAMPLE (5)', SAMPLE_ID FROM T)x",
         R"x(SELECT "sample (5)", 'SAMPLE (5)', SAMPLE_ID FROM T)x"},
        {snowflake, R"(SELECT "ID" FROM "MAIN"."SALES"."Order Lines")",
         R"(SELECT "id" FROM "main"."sales"."Order Lines")"},
        {databricks, "SELECT 'it''s `x`' FROM t", "SELECT 'it''s `x`' FROM t"},
        {snowflake, "  WITH x AS (SELECT 1) SELECT * FROM x", "  WITH x AS (SELECT 1) SELECT * FROM x"},
        {databricks, "DELETE FROM t", ""},
        {databricks, "SELECT 1; DROP TABLE t", ""},
        {snowflake, "SELECTED", ""},
        {databricks, "SELECT `open", ""},
        {databricks, "", ""},
    };
    for (const Case& c : cases) {
        const auto rewritten = postgres_statement(c.dialect, c.sql);
        if (c.expected.empty()) {
            EXPECT_FALSE(rewritten) << c.sql << " gave " << rewritten.value_or("");
            continue;
        }
        // An assertion rather than an expectation, since the next line reads the value and there
        // is none after a refusal.
        ASSERT_TRUE(rewritten) << c.sql << ": " << rewritten.error().text();
        EXPECT_EQ(*rewritten, c.expected);
    }
}

// The libpq variables are cleared first, or a developer's own PGHOST could turn the local cases
// into refusals.
TEST(ProfileDatabase, OnlyConnectionsToThisMachineAreTaken) {
    ::unsetenv("PGHOST");
    ::unsetenv("PGHOSTADDR");
    ::unsetenv("PGSERVICE");
    struct Case {
        std::string_view conninfo;
        bool local;
    };
    // The refusals come from different checks: a remote host, a remote entry later in a list, a
    // hostaddr that overrides the host, a host inside a URI, a service, and a string that does not
    // parse.
    const Case cases[] = {
        {"host=/tmp/socket dbname=main", true},
        {"dbname=main", true}, // libpq's own Unix socket
        {"host=127.0.0.1 port=5433 dbname=main", true},
        {"postgresql:///main?host=/var/run/postgresql", true},
        {"host=db.example.com dbname=main", false},
        {"host=/tmp,db.example.com dbname=main", false},
        {"host=localhost hostaddr=10.0.0.5", false},
        {"postgresql://db.example.com/main", false},
        {"service=warehouse", false},
        {"host='unclosed", false},
    };
    for (const Case& c : cases) EXPECT_EQ(local_connection_problem(c.conninfo).empty(), c.local) << c.conninfo;

    // What the string leaves out comes from the environment, which is checked the same way.
    ::setenv("PGHOST", "db.example.com", 1);
    // The same string was accepted in the table above, so only the variable can cause this
    // refusal.
    EXPECT_FALSE(local_connection_problem("dbname=main").empty());
    ::unsetenv("PGHOST");
}

} // namespace
} // namespace quav::platform
