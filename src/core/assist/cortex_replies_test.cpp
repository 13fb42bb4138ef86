/*
 * Checks the Cortex request bodies, reply readers, agent name splitting and statement check on
 * literal inputs. Replies are written as JSON text and parsed by a small helper, so a case reads
 * like the service's answer. Agent names and SQL statements run as tables of an input and its
 * expected result, and a failing row prints its input. The cases share no state and need no
 * connection.
 */
#include "base/json/full_value.hpp"
#include "core/assist/cortex_replies.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::assist {
namespace {

// Unwraps the result without a check, so the text given must be valid JSON.
base::json::Value parse(std::string_view text) { return base::json::parse(text).value(); }

TEST(CortexRequests, AnalystSettingPicksViewOrStagedFileAndQuestionGoesAsTyped) {
    // Spaces around the setting go, while those around the question must survive.
    const auto view = analyst_request_body("  SALES.PUBLIC.REVENUE ", " How much? ");
    // The whole text is compared, so key order counts: "content" comes before "role" although the
    // code names the role first.
    EXPECT_EQ(view.dump(), R"({"messages":[{"content":[{"text":" How much? ","type":"text"}],"role":"user"}],)"
                           R"("semantic_view":"SALES.PUBLIC.REVENUE"})");
    // The space before "@" shows that trimming comes first; otherwise this setting would be taken
    // for a semantic view.
    const auto file = analyst_request_body(" @DB.S.STAGE/model.yaml", "q");
    EXPECT_EQ(file["semantic_model_file"], "@DB.S.STAGE/model.yaml");
    EXPECT_FALSE(file.contains("semantic_view"));
    EXPECT_EQ(agent_request_body("q")["stream"], false);
}

TEST(CortexReplies, AnalystBlocksInOrderTheLastSqlAndSuggestionsWin) {
    // Texts are added up while SQL is replaced: "SELECT 1" gives way to "SELECT 2". The unknown
    // "chart" block and the text that is a number are passed over without ending the read.
    const auto read = read_analyst_reply(parse(R"({"message":{"content":[
        {"type":"text","text":"Revenue "},{"type":"sql","statement":"SELECT 1"},{"type":"text","text":"by month."},
        {"type":"suggestions","suggestions":["a",3,"b"]},{"type":"sql","statement":"SELECT 2"},{"type":"chart"},
        {"type":"text","text":7}]}})"));
    EXPECT_EQ(read.text, "Revenue by month.");
    EXPECT_EQ(read.sql, "SELECT 2");
    // The 3 is dropped because it is not a string; its neighbours stay in order.
    EXPECT_EQ(read.suggestions, (std::vector<std::string>{"a", "b"}));
    // A null statement still counts as an SQL block and sets the SQL to empty.
    const auto bare = read_analyst_reply(parse(R"({"message":{"content":[{"type":"sql","statement":null}]}})"));
    EXPECT_EQ(bare.sql, "");
    EXPECT_EQ(read_analyst_reply(parse("[]")).text, "");
}

TEST(CortexReplies, AgentTextsJoinedByABlankLineAndNoneWithoutText) {
    // The block between the two texts adds no blank line of its own.
    EXPECT_EQ(read_agent_text(parse(R"({"content":[{"type":"text","text":"One."},{"type":"tool_use"},{"type":"text","text":"Two."}]})")),
              "One.\n\nTwo.");
    // The type decides: a "text" member in a block of another type is not an answer.
    EXPECT_EQ(read_agent_text(parse(R"({"content":[{"type":"tool_results","text":"x"}]})")), std::nullopt);
    EXPECT_EQ(read_agent_text(parse(R"({"content":"text"})")), std::nullopt);
}

TEST(CortexRequests, AgentNamesHaveExactlyThreeParts) {
    // An empty part between two dots counts, so "DB..AGENT" has three. The empty setting yields
    // one empty part, and "A.B.C.D" fails on reaching its fourth.
    const struct {
        std::string_view setting;
        std::optional<std::array<std::string, 3>> parts;
    } cases[] = {
        {" DB.SCHEMA.AGENT ", std::array<std::string, 3>{"DB", "SCHEMA", "AGENT"}},
        {"DB..AGENT", std::array<std::string, 3>{"DB", "", "AGENT"}},
        {"DB.SCHEMA", std::nullopt},
        {"A.B.C.D", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : cases) EXPECT_EQ(split_agent_name(row.setting), row.parts) << row.setting;
}

// Accepted rows put writing words where they are harmless: in strings, quoted names, comments, $$
// texts or longer words such as last_update. Several refused rows turn on where a string or
// comment ends. In 'a\'' the backslash escapes the first inner quote and the next one closes the
// string, so the DROP after it is code; reading '' as a doubled quote would hide it inside the
// string.
TEST(CortexSql, OnlyOneReadingStatementRuns) {
    const struct {
        std::string_view sql;
        // TRUNCATE( is a function call and passes, while TRUNCATE TABLE does not. The pipe is
        // refused even before a SELECT, yet "1 - -1" and "a > -1" pass, as they lack the run of
        // "-", ">", ">". A lone ";" is refused because nothing is left once trailing semicolons
        // are dropped.
        bool runs;
    } cases[] = {
        {"SELECT region, SUM(x) FROM sales GROUP BY 1", true},
        {"  select 1;  ", true},
        {"-- month by month\nSELECT 1", true},
        {"WITH a AS (SELECT 1), b (n) AS (SELECT n FROM a) SELECT * FROM b;", true},
        {"WITH RECURSIVE t AS (SELECT 1 UNION ALL SELECT n FROM t) SELECT * FROM t", true},
        {"SHOW TABLES IN SCHEMA s", true},
        {"DESCRIBE TABLE s.t", true},
        {"SELECT 'a;b' FROM t", true},
        {"SELECT 'it''s; DROP TABLE t' AS said", true},
        {"SELECT 'C:\\\\data\\\\' AS path, 'a\\'; b' AS q FROM t", true},
        {"SELECT $$ ; DELETE FROM t $$ AS note", true},
        {"SELECT 1 // a Snowflake comment; DROP\nFROM t", true},
        {"SELECT 1 /* ; DROP TABLE t */ FROM t\r\n-- done;\r\n", true},
        {"SELECT \"DELETE\", \"update\" FROM \"Set\"", true},
        {"SELECT last_update, created_by, drop_count, calls FROM t", true},
        {"SELECT TRUNCATE(x, 2), INSERT(name, 1, 2, 'x'), REPLACE(a, 'b') FROM t", true},
        {"SELECT a FROM t WHERE b LIKE '%//%' AND c = 'x--y'", true},
        {"SHOW TABLES IN SCHEMA s;", true},
        {"SELECT 'a\\'' ; DROP TABLE x; -- '", false},
        {"SELECT 1 // '\n; DROP TABLE x; -- '", false},
        {"SELECT $$ ' $$ ; DROP TABLE x; -- '", false},
        {"WITH d AS (DELETE FROM orders RETURNING *) SELECT * FROM d", false},
        {"SELECT 1 -- '\r; DROP TABLE x; -- '", false},
        {"SELECT 1 /* /* */ ' */ ; DROP TABLE x; -- '", false},
        {"SELECT a$$ ' $$ ; DROP TABLE x; -- '", false},
        {"SELECT \"a\\\" ; DROP TABLE x; --\" FROM t", false},
        {"SELECT 'unended", false},
        {"SELECT $$unended", false},
        {"SELECT 1 /* unended", false},
        {"SELECT * FROM t FOR UPDATE", false},
        {"SELECT SYSTEM$CANCEL_ALL_QUERIES(1)", false},
        // A table function may be a procedure; the pipe operator chains any statement; a system
        // function may be named quoted or through IDENTIFIER().
        {"SELECT * FROM TABLE(purge_orders())", false},
        {"SELECT * FROM TABLE ( db.s.purge_orders() )", false},
        {"SELECT * FROM TABLE('orders')", false},
        {"SELECT * FROM TABLE(FLATTEN(input => PARSE_JSON('[1]')))", true},
        {"SELECT seq4() FROM TABLE(GENERATOR(ROWCOUNT => 3))", true},
        {"SELECT value FROM TABLE(SPLIT_TO_TABLE('a,b', ','))", true},
        {"SELECT 1 ->> COMMENT ON TABLE t IS 'x'", false},
        {"SHOW TABLES ->> RM @s", false},
        {"SHOW TABLES ->> SELECT 1", false},
        {"SELECT '->>' AS arrow, 1 - -1 AS n, a > -1 FROM t", true},
        {"COMMENT ON TABLE t IS 'x'", false},
        {"SELECT 1 FROM t WHERE 1 = 0 ->> REMOVE @s", false},
        {"SELECT \"SYSTEM$CANCEL_ALL_QUERIES\"(1)", false},
        {"SELECT \"System$Abort_Session\"(1)", false},
        {"SELECT IDENTIFIER('SYSTEM$ABORT_SESSION')(1)", false},
        {"SELECT * FROM IDENTIFIER('orders')", false},
        {"SELECT TRUNCATE TABLE t", false},
        {"SELECT 1 FROM t WHERE x IN (SELECT 1 FROM (MERGE INTO t USING s ON 1 = 1 WHEN MATCHED THEN DELETE))", false},
        {"SELECT 1; DROP TABLE t", false},
        {"SELECT 1;;DELETE FROM t", false},
        {"WITH a AS (SELECT 1) DELETE FROM t USING a", false},
        {"WITH a AS (SELECT 1) INSERT INTO t SELECT * FROM a", false},
        {"INSERT INTO t VALUES (1)", false},
        {"UPDATE t SET x = 1", false},
        {"CREATE TABLE t AS SELECT 1", false},
        {"CALL proc()", false},
        {"WITH a AS (SELECT 1", false},
        {"", false},
        {";", false},
    };
    for (const auto& row : cases) EXPECT_EQ(is_read_only_statement(row.sql), row.runs) << row.sql;
}

} // namespace
} // namespace quav::core::assist
