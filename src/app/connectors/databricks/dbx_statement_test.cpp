#include "app/connectors/databricks/dbx_statement.hpp"
#include "base/json/full_value.hpp"

#include "support/databricks_workspace.hpp"
#include "support/fake_clock.hpp"

#include "base/json/parse.hpp"
#include "base/utf8_lossy.hpp"
#include "core/databricks/catalog_mapping.hpp"
#include "core/databricks/lineage_readers.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace quav::app::connectors::databricks {
namespace {

using quav::testing::FakeClock;
using quav::testing::FakeTable;
using quav::testing::FakeWorkspace;

// The first test compares this text with the statement in the request body, so the newlines and
// backquotes must survive JSON encoding unchanged.
const std::string kTables =
    "SELECT x\nFROM `main`.information_schema.tables\nWHERE table_schema <> 'information_schema' AND TRUE";

// The clock is shared so that a test can keep its own pointer and read `sleeps()` after the run.
// `value()` throws if the client cannot be built, which fails the test right there.
DbxClient client_for(const std::string& host, std::shared_ptr<FakeClock> clock) {
    return databricks_http_client(host, base::Secret(std::string("t")), {.clock = std::move(clock)}).value();
}

// The number in each name is the seeding position, so a list of names shows both a missing row and
// a row out of order.
void seed_tables(FakeWorkspace& workspace, int count) {
    for (int i = 0; i < count; ++i) workspace.tables.push_back({"main", "s", fmt::format("t{}", i)});
}

// Cell 2 is the table name, as the first test confirms with `columns.at(2)`. A null cell becomes
// "?" and so shows up as a mismatch, while a row with fewer than three cells makes `at` throw.
std::vector<std::string> names_of(const Rows& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows.rows) names.push_back(row.at(2).value_or("?"));
    return names;
}

// Covers the shortest path: the first reply already says SUCCEEDED, so the polling loop is never
// entered and no chunk is left to fetch.
TEST(DbxStatement, AQuickStatementReturnsItsRowsAfterOneRequest) {
    FakeWorkspace workspace;
    seed_tables(workspace, 2);
    const auto clock = std::make_shared<FakeClock>();
    const auto rows = dbx_execute_statement(client_for(workspace.host(), clock), "wh1", kTables);
    ASSERT_TRUE(rows.has_value()) << fmt_core_error(rows.error());
    EXPECT_EQ(rows->columns.at(2), "table_name");
    EXPECT_EQ(names_of(*rows), (std::vector<std::string>{"t0", "t1"}));
    const auto log = workspace.server.requests();
    ASSERT_EQ(log.size(), 1U);
    // Both sides are compared as parsed JSON, so the order in which the body's keys are written
    // does not matter, but an extra or missing key does.
    EXPECT_EQ(nlohmann::json::parse(log[0].body), (nlohmann::json{{"warehouse_id", "wh1"},
                                                                  {"statement", kTables},
                                                                  {"wait_timeout", "30s"},
                                                                  {"on_wait_timeout", "CONTINUE"},
                                                                  {"disposition", "INLINE"},
                                                                  {"format", "JSON_ARRAY"}}));
    // The client's clock is slept on between polls only, so zero sleeps means that no status
    // request was waited for.
    EXPECT_EQ(clock->sleeps(), 0);
}

// Chunk 0 arrives with the statement's own reply, which leaves indexes 1 to 8. With
// `kChunksAtOnce` at 4 they go out as 1–4 and then 5–8.
TEST(DbxStatement, FetchesNineChunksInTwoBatchesAndKeepsTheirOrder) {
    FakeWorkspace workspace;
    seed_tables(workspace, 9);
    workspace.rows_per_chunk = 1;
    // A real delay that lets chunks 3 and 4 end before chunk 2. The rows come out in order only
    // because the outcomes are sorted by position before they are joined.
    workspace.chunk_stall[2] = std::chrono::milliseconds(300);
    const auto rows =
        dbx_execute_statement(client_for(workspace.host(), std::make_shared<FakeClock>()), "wh1", kTables);
    ASSERT_TRUE(rows.has_value()) << fmt_core_error(rows.error());
    EXPECT_EQ(names_of(*rows), (std::vector<std::string>{"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"}));

    const auto events = workspace.chunk_events();
    // Gives the index of an event's first occurrence, or the log's size when it is absent. An
    // absent "ask" would therefore pass the comparisons below, which is why the size is asserted
    // first.
    auto position = [&](const std::string& event) { return std::ranges::find(events, event) - events.begin(); };
    // Eight fetched chunks log one "ask" and one "done" apiece, 8 × 2 = 16; chunk 0 is not among
    // them.
    ASSERT_EQ(events.size(), 16U);
    for (int late = 5; late <= 8; ++late) {
        // The second batch waits for the whole first one, the slow chunk 2 included.
        EXPECT_GT(position("ask " + std::to_string(late)), position("done 2"));
        // `fetch_by_index` collects every future of a batch before it starts the next, so each of
        // chunks 5–8 must be asked for after all of 1–4 are done.
        for (int early = 1; early <= 4; ++early)
            EXPECT_GT(position("ask " + std::to_string(late)), position("done " + std::to_string(early)));
    }
}

// Three rows at two per chunk make two chunks, t0 and t1 in the first, t2 in the second. A count
// of 2 or more selects fetching by index; following links instead would stop after the first chunk
// here and lose t2.
TEST(DbxStatement, FollowsLinksOrFetchesByIndexWhenTheLinkIsMissing) {
    FakeWorkspace workspace;
    seed_tables(workspace, 3);
    workspace.rows_per_chunk = 2;
    workspace.chunk_links = false; // a count of 2 and no link: chunk 1 still comes, by index
    const auto rows =
        dbx_execute_statement(client_for(workspace.host(), std::make_shared<FakeClock>()), "wh1", kTables);
    ASSERT_TRUE(rows.has_value()) << fmt_core_error(rows.error());
    EXPECT_EQ(names_of(*rows), (std::vector<std::string>{"t0", "t1", "t2"}));
}

TEST(DbxStatement, PollsEveryTwoSecondsAndGivesUpAfterNineHundred) {
    FakeWorkspace workspace;
    seed_tables(workspace, 1);
    // The statement's reply and the first two status replies leave it unfinished, and the third
    // status reply ends it: three sleeps, and 1 + 3 = 4 requests.
    workspace.pending_polls = 3;
    auto clock = std::make_shared<FakeClock>();
    const auto rows = dbx_execute_statement(client_for(workspace.host(), clock), "wh1", kTables);
    ASSERT_TRUE(rows.has_value()) << fmt_core_error(rows.error());
    EXPECT_EQ(clock->sleeps(), 3);
    EXPECT_EQ(workspace.server.requests().size(), 4U);

    FakeWorkspace stuck;
    // Far more pending replies than the 451 polls that fit in the time limit, so the limit is what
    // ends this run.
    stuck.pending_polls = 1'000'000;
    // A new clock starts the sleep count at zero again; the old one already holds three.
    clock = std::make_shared<FakeClock>();
    const auto timed_out = dbx_execute_statement(client_for(stuck.host(), clock), "wh1", kTables);
    ASSERT_FALSE(timed_out.has_value());
    EXPECT_EQ(fmt_core_error(timed_out.error()), "SQL failed: timed out waiting for the SQL warehouse");
    // Checks at 0, 2, …, 900 seconds wait and poll (900 exactly still passes); 902 gives up.
    EXPECT_EQ(clock->sleeps(), 451);
    EXPECT_EQ(stuck.cancelled().size(), 1U); // the warehouse is told to stop the abandoned statement
}

// Each reply must fail with the exact text shown. States are compared exactly, so "Succeeded" and
// "RUNNING " count as failures, not as done or still running. An empty error message is kept as it
// is, and the state stands in only when there is no message text. The id is checked before the
// state, so a reply without one fails even when it says SUCCEEDED.
TEST(DbxStatement, ReportsFailedStatementsByTheirMessageOrState) {
    struct Case {
        std::string reply;
        std::string expected;
    };
    // The chunk count of 100001 is one past `kMostResultChunks`, the smallest value refused. The
    // two links fail `is_workspace_path` for different reasons: one does not start with a slash,
    // the other starts with two.
    const std::vector<Case> cases = {
        {R"({"statement_id":"s","status":{"state":"FAILED","error":{"message":"[TABLE_OR_VIEW_NOT_FOUND] x"}}})",
         "SQL failed: [TABLE_OR_VIEW_NOT_FOUND] x"},
        {R"({"statement_id":"s","status":{"state":"CANCELED"}})", "SQL failed: CANCELED"},
        {R"({"statement_id":"s","status":{"state":"FAILED","error":{"message":""}}})", "SQL failed: "},
        {R"({"statement_id":"s","status":{"state":"Succeeded"}})", "SQL failed: Succeeded"},
        {R"({"statement_id":"s","status":{"state":"RUNNING "}})", "SQL failed: RUNNING "},
        {R"({"status":{"state":"SUCCEEDED"}})", "SQL failed: no statement id returned"},
        {R"({"statement_id":"s","status":{"state":"SUCCEEDED"},"manifest":{"total_chunk_count":100001}})",
         "SQL failed: the result comes in 100001 chunks, more than 100000"},
        {R"({"statement_id":"s","status":{"state":"SUCCEEDED"},"result":{"data_array":[],
            "next_chunk_internal_link":"@evil.example/steal"}})",
         "SQL failed: the result's next chunk is not on this workspace"},
        {R"({"statement_id":"s","status":{"state":"SUCCEEDED"},"result":{"data_array":[],
            "next_chunk_internal_link":"//evil.example/steal"}})",
         "SQL failed: the result's next chunk is not on this workspace"},
    };
    // A server per case keeps the request count to that case alone.
    for (const Case& c : cases) {
        platform::testing::ReplayServer server(platform::testing::ReplayServer::Scheme::http);
        server.script("/api/2.0/sql/statements", {.body = c.reply});
        const auto rows = dbx_execute_statement(client_for(server.origin(), std::make_shared<FakeClock>()), "w", "q");
        ASSERT_FALSE(rows.has_value()) << c.reply;
        EXPECT_EQ(fmt_core_error(rows.error()), c.expected);
        // One request also shows that none of these failures leads to a poll, a cancel or a chunk
        // fetch.
        EXPECT_EQ(server.requests().size(), 1U) << c.reply; // the evil link is never asked for
    }
}

// The manifest gives no chunk count, which reads as 0, so the second chunk is reached through its
// link. The nameless column is dropped from the names while the row keeps all its cells: two names
// here beside a row of five.
TEST(DbxStatement, TurnsEveryItemIntoACellAndSkipsNamelessColumns) {
    platform::testing::ReplayServer server(platform::testing::ReplayServer::Scheme::http);
    server.script("/api/2.0/sql/statements", {.body = R"({"statement_id":"s","status":{"state":"SUCCEEDED"},
                     "manifest":{"schema":{"columns":[{"name":"a"},{"type":"x"},{"name":"c"}]}},
                     "result":{"data_array":[["x",null,42,true,["y"]],"not a row"],
                               "next_chunk_internal_link":"/api/2.0/sql/statements/s/result/chunks/1?row_offset=2"}})"});
    server.script("/api/2.0/sql/statements/s/result/chunks/1", {.body = R"({"data_array":[["z"]]})"});
    const auto rows = dbx_execute_statement(client_for(server.origin(), std::make_shared<FakeClock>()), "w", "q");
    ASSERT_TRUE(rows.has_value()) << fmt_core_error(rows.error());
    EXPECT_EQ(rows->columns, (std::vector<std::string>{"a", "c"}));
    ASSERT_EQ(rows->rows.size(), 3U);
    // Null stays a missing value and not the text "null"; numbers, booleans and nested arrays
    // become their JSON text.
    EXPECT_EQ(rows->rows[0], (OptionalCells{"x", std::nullopt, "42", "true", R"(["y"])"}));
    // A row that is not an array still takes its place as an empty row, which is why three rows
    // are expected and not two.
    EXPECT_TRUE(rows->rows[1].empty());
    EXPECT_EQ(rows->rows[2], (OptionalCells{"z"}));
    // The link must be requested just as the reply gave it, query string included.
    EXPECT_EQ(server.requests().back().target, "/api/2.0/sql/statements/s/result/chunks/1?row_offset=2");
}

// Replies are read straight into rows, without a tree of the whole reply; whatever the text, the
// rows and errors must be those of the whole reply parsed and its "data_array" converted.
TEST(DbxStatement, ReadsRowsOfEveryReplyShapeAsTheParsedReplyHasThem) {
    // A fragment without the opening brace, so that a case can put "result" before or after it. It
    // ends in a comma, so another member has to follow.
    const std::string head = R"("statement_id":"s","status":{"state":"SUCCEEDED"},)";
    const std::vector<std::string> replies = {
        // Cells of every kind, escapes, numbers as they are spelt, a row that is no array.
        "{" + head + R"("result":{"data_array":[["a\u00e9\n",null,-0,1.50,1E2,false,{"k":[1,{}]},[]],7,[]]}})",
        // Past 64 bits the fast reader steps aside and the full one reads the text.
        "{" + head + R"("result":{"data_array":[["x",123456789012345678901234567890]]}})",
        // A later key replaces the earlier one, rows included.
        "{" + head + R"("result":{"data_array":[["first"]],"data_array":[["second"]]}})",
        "{" + head + R"("result":{"data_array":[["gone"]]},"result":{"chunk_index":0}})",
        std::string("{") + R"("result":{"data_array":[["early"]]},)" + head + R"("result":"not an object"})",
        // Rows only under "result"; anything but an array holds none.
        "{" + head + R"("data_array":[["top"]],"result":{"data_array":{"0":["x"]}}})",
        "{" + head + R"("result":{"data_array":[]}})",
    };
    for (const std::string& reply : replies) {
        platform::testing::ReplayServer server(platform::testing::ReplayServer::Scheme::http);
        server.script("/api/2.0/sql/statements", {.body = reply});
        const auto rows = dbx_execute_statement(client_for(server.origin(), std::make_shared<FakeClock>()), "w", "q");
        ASSERT_TRUE(rows.has_value()) << reply << ": " << fmt_core_error(rows.error());
        const auto parsed = base::json::parse(reply);
        ASSERT_TRUE(parsed.has_value()) << reply;
        // Stays empty when "result" is missing, is no object or has no "data_array", and the
        // statement must then give no rows either.
        std::vector<OptionalCells> expected;
        if (const auto result = parsed->find("result"); result != parsed->end() && result->is_object())
            if (const auto data = result->find("data_array"); data != result->end())
                expected = core::databricks::rows_from_data_array(*data);
        EXPECT_EQ(rows->rows, expected) << reply;
    }

    // A chunk's rows are at its top, by the same rules.
    platform::testing::ReplayServer server(platform::testing::ReplayServer::Scheme::http);
    // A count of 2 sends the run to `fetch_by_index`, which asks for chunk 1 by number; the reply
    // carries no link.
    server.script("/api/2.0/sql/statements",
                  {.body = "{" + head + R"("manifest":{"total_chunk_count":2},"result":{"data_array":[["0"]]}})"});
    // Rows are taken from the top of a chunk, so the ones nested under "result" must not appear,
    // and the second "data_array" replaces "old".
    server.script("/api/2.0/sql/statements/s/result/chunks/1",
                  {.body = R"({"data_array":[["old"]],"result":{"data_array":[["no"]]},"data_array":[[1,null],"x"]})"});
    const auto rows = dbx_execute_statement(client_for(server.origin(), std::make_shared<FakeClock>()), "w", "q");
    ASSERT_TRUE(rows.has_value()) << fmt_core_error(rows.error());
    // Chunk 0 gives "0"; chunk 1 gives the number 1 as text beside a null, then an empty row for
    // the bare "x".
    EXPECT_EQ(rows->rows, (std::vector<OptionalCells>{{"0"}, {"1", std::nullopt}, {}}));
}

// The four texts have a trailing comma, a cut-off end, a leading byte order mark and extra text
// after the value. The fast reader reports no more than a refusal, so the wording has to come from
// the full parser run on the same text.
TEST(DbxStatement, AReplyThatIsNotJsonFailsWithTheFullReadersWords) {
    const std::string head = R"({"statement_id":"s","status":{"state":"SUCCEEDED"},)";
    for (const std::string& reply :
         {head + R"("result":{"data_array":[["a",]]}})", head + R"("result":{"data_array":[["a")",
          "\xEF\xBB\xBF" + head + R"("result":{}})", head + R"("result":{}} x)"}) {
        platform::testing::ReplayServer server(platform::testing::ReplayServer::Scheme::http);
        server.script("/api/2.0/sql/statements", {.body = reply});
        const auto rows = dbx_execute_statement(client_for(server.origin(), std::make_shared<FakeClock>()), "w", "q");
        ASSERT_FALSE(rows.has_value()) << reply;
        const auto parsed = base::json::parse(base::utf8_lossy(reply));
        ASSERT_FALSE(parsed.has_value()) << reply;
        EXPECT_EQ(fmt_core_error(rows.error()), "unexpected response: " + parsed.error().text());
    }
}

// Column rows are read into columns chunk by chunk, on the threads that fetch them: whatever the
// cut (a table's columns across chunks, a chunk per row), and whether chunks come by index or by
// link, the model must be the one the whole result's rows give.
TEST(DbxStatement, ReadsColumnsChunkByChunkAsTheWholeResultGivesThem) {
    using Cells = std::vector<std::optional<std::string>>;
    const std::vector<std::string> columns = {"table_catalog",    "table_schema",   "table_name",    "column_name",
                                              "ordinal_position", "full_data_type", "is_nullable",   "comment",
                                              "partition_index",  "is_identity",    "column_default"};
    // Table `a` has its columns out of ordinal order (1, 3, 2) and its fourth after rows of `b`
    // and `c`, so small chunks split it and joining has to bring it together again. The last row
    // has no catalog.
    const std::vector<Cells> rows = {
        {"main", "s", "a", "id", "1", "bigint", "NO", "key", std::nullopt, "YES", std::nullopt},
        {"main", "s", "a", "at", "3", "timestamp", "YES", std::nullopt, "0", "NO", std::nullopt},
        {"main", "s", "a", "name", "2", "string", "YES", std::nullopt, std::nullopt, "NO", "'x'"},
        {"main", "s", "b", "k", "1", "int", "NO", std::nullopt, std::nullopt, "NO", std::nullopt},
        {"main", "t", "c", "v", "1", "string", "YES", "only", std::nullopt, "NO", std::nullopt},
        {"main", "s", "a", "late", "4", "date", "YES", std::nullopt, std::nullopt, "NO", std::nullopt},
        {std::nullopt, "s", "b", "lost", "2", "int", "YES", std::nullopt, std::nullopt, "NO", std::nullopt},
    };
    // Holds the table rows alone. The copy below adds the column rows for the expected model,
    // while the runs under test pass their columns separately.
    core::databricks::CatalogRows catalog;
    catalog.table_rows = {{"table_catalog", "table_schema", "table_name", "table_type"},
                          {{"main", "s", "a", "MANAGED"}, {"main", "s", "b", "MANAGED"}, {"main", "t", "c", "VIEW"}}};
    core::databricks::CatalogRows whole = catalog;
    whole.column_rows = {columns, rows};
    const core::databricks::MapOptions options{.catalogs = {"main"}};
    const auto expected = core::databricks::map_unity_catalog(whole, options);

    for (const bool links : {true, false}) {
        // Seven rows make 7, 4, 2 and 1 chunks at these sizes. At one row per chunk, indexes 1–6
        // need two batches, so joining across batches is covered too.
        for (const std::size_t per_chunk : {1U, 2U, 4U, 100U}) {
            FakeWorkspace workspace;
            workspace.rows_per_chunk = per_chunk;
            workspace.chunk_links = links;
            workspace.answer_when = {{"information_schema.columns", columns, rows}};
            const auto read = dbx_statement_columns(client_for(workspace.host(), std::make_shared<FakeClock>()), "wh1",
                                                    "SELECT * FROM `main`.information_schema.columns");
            ASSERT_TRUE(read.has_value()) << fmt_core_error(read.error());
            // The count covers every row read, the one without a catalog included.
            EXPECT_EQ(read->rows, rows.size());
            EXPECT_EQ(core::databricks::map_unity_catalog(catalog, *read, options), expected)
                << per_chunk << " rows a chunk, links " << links;
        }
    }
}

// Chunks 1 and 2 are fetched in the same batch and only chunk 2 fails. The rows already read are
// given up: the caller gets the error, not a partial result.
TEST(DbxStatement, AFailedChunkEndsTheRunWithItsError) {
    FakeWorkspace workspace;
    seed_tables(workspace, 3);
    workspace.rows_per_chunk = 1;
    // The path has to hold the statement id the workspace hands out, or this scripted 401 would
    // not answer the fetch of chunk 2.
    workspace.server.script("/api/2.0/sql/statements/01ef-1/result/chunks/2",
                            {.status = 401, .body = R"({"message":"expired"})"});
    const auto rows =
        dbx_execute_statement(client_for(workspace.host(), std::make_shared<FakeClock>()), "wh1", kTables);
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(fmt_core_error(rows.error()), "Databricks returned 401: expired (the token is invalid or expired)");
}

} // namespace
} // namespace quav::app::connectors::databricks
