// Key profiling on a signed-in Databricks workspace and Snowflake account: the real clients
// against local servers answering in the services' recorded shapes, so what reaches the warehouse
// is the very statement text, on the warehouse asked for, and its one row becomes the key's
// evidence.
#include "app/commands/profile_commands.hpp"

#include "support/databricks_workspace.hpp"
#include "app/app_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "app/connectors/snowflake/snowflake_result_set_test_support.hpp"
#include "app/connectors/snowflake/snowflake_state.hpp"
#include "core/connectors/element_builders.hpp"
#include "platform/profile_database.hpp"
#include "platform/replay_server_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace quav::app::commands {
namespace {

using platform::testing::ReplayServer;
using platform::testing::ScriptedReply;
using quav::testing::FakeWorkspace;
using testing::call;
using testing::call_ok;
using Json = nlohmann::json;
using Cells = std::vector<std::optional<std::string>>;

// The tests build a small model with keys to profile, run the assessment_profile command through
// the dispatcher, then compare three things: the requests the local server received, the command's
// reply and what was written into the document. Expected statements are spelled out by one
// function, with names already quoted, so quoting is checked too. A connection and the scripted
// answers must be in place before the command runs. Snowflake answers are handed out in order,
// Databricks answers are picked by statement text. For awkward Snowflake names a small tokenizer
// splits the posted text, so its structure can be compared with that of a plain statement.
const std::vector<std::string> kCountColumns = {"child_rows",  "child_values",    "orphans",
                                                "parent_rows", "parent_distinct", "parent_nulls"};
// As Snowflake names them.
const std::vector<std::string> kCapitalColumns = {"CHILD_ROWS",  "CHILD_VALUES",    "ORPHANS",
                                                  "PARENT_ROWS", "PARENT_DISTINCT", "PARENT_NULLS"};

// The statement as a warehouse must receive it, written out here rather than built by the code
// under test.
std::string statement(std::string_view child_column, std::string_view child, std::string_view sample,
                      std::string_view parent_column, std::string_view parent) {
    // The arguments go in verbatim, so callers pass names already quoted. Only the child is
    // sampled: a sampled parent would make values whose parent row was left out look orphaned.
    // COUNT(k) skips nulls, and null children are kept out of the orphans. A duplicated parent key
    // cannot inflate the orphan count, because matched rows are filtered out and an unmatched
    // child yields exactly one row.
    return fmt::format(
        "WITH c AS (SELECT {} AS k FROM {} {} LIMIT 200000), p AS (SELECT {} AS k FROM {}) SELECT (SELECT "
        "COUNT(*) FROM c) AS child_rows, (SELECT COUNT(k) FROM c) AS child_values, (SELECT COUNT(*) FROM c LEFT JOIN "
        "p ON c.k = p.k WHERE c.k IS NOT NULL AND p.k IS NULL) AS orphans, (SELECT COUNT(*) FROM p) AS parent_rows, "
        "(SELECT COUNT(DISTINCT k) FROM p) AS parent_distinct, (SELECT COUNT(*) - COUNT(k) FROM p) AS parent_nulls",
        child_column, child, sample, parent_column, parent);
}

// The id also serves as the element's name. The position in the array given to two_keys decides
// the role: the first table is the child of one key and the parent of the other.
struct Table {
    std::string id;
    std::string full_name; // "sql.full_name"; none for a Unity Catalog id
    std::string technology;
};

// Two keys of run assess-1: the suggestion fk:1 from the first table to the second, and the
// references relationship rel:2 from the third to the first.
core::model::Model two_keys(const std::array<Table, 3>& tables, std::array<std::string, 4> columns) {
    // Columns 0 and 1 are the child and parent column of the suggestion; columns 2 and 3 are those
    // of the relationship.
    core::model::Model model = core::model::empty_model();
    for (const Table& table : tables) {
        auto element = core::model::new_element(table.id, core::model::ElementKind::table, table.id);
        element.technology = table.technology;
        // The property is left off, not stored empty, for a table whose id alone has to locate it.
        if (!table.full_name.empty()) element.properties["sql.full_name"] = table.full_name;
        model.elements.push_back(core::model::share(std::move(element)));
    }
    // An existing relationship carries its columns as one "child>parent" text, for example
    // "order_id>id", where a suggestion has a field for each.
    model.relationships.push_back(core::model::share(core::model::Relationship{
        .id = "rel:2",
        .kind = core::model::RelKind::references,
        .source = tables[2].id,
        .target = tables[0].id,
        .label = {},
        .technology = {},
        .properties = {{"columns", columns[2] + ">" + columns[3]}},
    }));
    core::model::Suggestion key;
    key.id = "fk:1";
    key.source = tables[0].id;
    key.source_column = columns[0];
    key.target = tables[1].id;
    key.target_column = columns[1];
    // The key starts with one piece of evidence that is not from profiling, so a test that reads
    // the last piece sees the profile result only if it was appended.
    key.evidence = {{"name", 0.6, "named like the key"}};
    key.score = 0.6;
    key.tier = core::model::Tier::probable;
    core::model::Run run;
    run.id = "assess-1";
    run.at = "2026-01-01T00:00:00Z";
    run.depth = core::model::Depth::lineage;
    run.suggestions = {std::move(key)};
    model.assessments.runs.push_back(core::model::share(std::move(run)));
    return model;
}

// The name with a space works only if it is quoted, and "orders" occurs in both statements: as the
// sampled child in the first, as the parent in the second.
core::model::Model databricks_keys() {
    return two_keys({Table{"uc:main.sales.orders", "", ""}, Table{"uc:main.sales.customers", "", ""},
                     Table{"uc:main.sales.order lines", "", ""}},
                    {"customer_id", "id", "order_id", "id"});
}

// The ids say nothing of the location here, so the full name has to be split into database, schema
// and table. "Order Lines" keeps its mixed case and its space through that.
core::model::Model snowflake_keys() {
    return two_keys({Table{"sf-orders", "SALES.PUBLIC.ORDERS", "Snowflake"},
                     Table{"sf-customers", "SALES.PUBLIC.CUSTOMERS", "Snowflake"},
                     Table{"sf-lines", "SALES.PUBLIC.Order Lines", "Snowflake"}},
                    {"CUSTOMER_ID", "ID", "ORDER_ID", "ID"});
}

// Databricks quotes each part of a name in backticks and puts TABLESAMPLE after the child table
// only. The 10 is the samplePct that sample_args asks for.
const std::string kDatabricksOrders = statement("`customer_id`", "`main`.`sales`.`orders`", "TABLESAMPLE (10 PERCENT)",
                                                "`id`", "`main`.`sales`.`customers`");
const std::string kDatabricksLines = statement("`order_id`", "`main`.`sales`.`order lines`", "TABLESAMPLE (10 PERCENT)",
                                               "`id`", "`main`.`sales`.`orders`");
// The same keys in Snowflake's form: double quotes, which keep the case of a name as written, and
// SAMPLE (10) in place of TABLESAMPLE.
const std::string kSnowflakeOrders = statement("\"CUSTOMER_ID\"", "\"SALES\".\"PUBLIC\".\"ORDERS\"", "SAMPLE (10)",
                                               "\"ID\"", "\"SALES\".\"PUBLIC\".\"CUSTOMERS\"");
const std::string kSnowflakeLines = statement("\"ORDER_ID\"", "\"SALES\".\"PUBLIC\".\"Order Lines\"", "SAMPLE (10)",
                                              "\"ID\"", "\"SALES\".\"PUBLIC\".\"ORDERS\"");

// The first key's row: nothing orphaned, a unique parent. The second's: 10 % orphans.
const Cells kCleanRow = {"1000", "990", "0", "500", "500", "0"};
// The cells follow the order of the count columns: 400 rows, 400 values, 40 orphans, then 1000
// parent rows, 1000 distinct and 0 nulls.
const Cells kOrphanedRow = {"400", "400", "40", "1000", "1000", "0"};
// The 10% is the share asked for, not a computed one. 1000 rows with 990 values means 10 null
// children, and 0 of 990 gives 0.0%. The parent counts as unique because its 500 distinct values
// equal its 500 rows, and as never null because the null count is 0.
constexpr std::string_view kCleanDetail =
    "sampled 1000 rows (10%): 990 values, 0 with no parent (0.0%); the parent key is unique and never null";
// 40 orphans of 400 values give 10.0%. The parent wording stays the same, since 1000 distinct
// values in 1000 rows with no null is again a unique key.
constexpr std::string_view kOrphanedDetail =
    "sampled 400 rows (10%): 400 values, 40 with no parent (10.0%); the parent key is unique and never null";

// The host is the local workspace's, so the real client talks to it. The token comes back in the
// authorization header check, and its text holds a word the failure test searches replies for.
std::string connect_args(const FakeWorkspace& workspace) {
    return Json{{"credentials", {{"method", "token"}, {"host", workspace.host()}, {"token", "dapi-secret"}}}}.dump();
}

// The server's origin takes the place of the account, which sends the client's requests to it. The
// warehouse belongs to the connection, so the Snowflake tests can leave warehouseId null and still
// expect this name in the request.
core::snowflake::Connection account(const ReplayServer& server) {
    core::snowflake::Connection connection;
    connection.account = server.origin();
    connection.token = base::Secret(std::string("pat-secret"));
    connection.warehouse = "PROFILING_WH";
    return connection;
}

// The warehouse is pasted in as raw JSON, so the caller passes either null or a text with its own
// quotes. That lets one helper cover a missing, an empty and a named warehouse.
std::string sample_args(std::string_view warehouse) {
    return fmt::format(R"({{"run":"assess-1","samplePct":10,"warehouseId":{}}})", warehouse);
}

// What the keys came to: fk:1's newest evidence, rel:2's profile properties, the run's last note.
struct Recorded {
    core::model::Evidence key;
    base::json::TextMap line;
    std::string note;
};
// Call it only after a profile run that succeeded: it takes the last note and the last evidence
// without checking that there are any, and expects rel:2 to be in the model. The values are copied
// out while the document is still locked, so the result stays valid afterwards.
Recorded recorded(testing::App& app) {
    const auto document = app.states.document.lock();
    const auto& run = *document->model.assessments.runs.front();
    const auto line = std::ranges::find(document->model.relationships, std::string("rel:2"),
                                        [](const auto& relationship) { return relationship->id; });
    return {run.suggestions.front().evidence.back(), (*line)->properties.map(), run.notes.back()};
}

class ProfileOnWarehouses : public ::testing::Test {
protected:
    // The stand-in answers in place of any sign-in when it is named; these tests need it not to be.
    void SetUp() override { ::unsetenv(platform::kProfileDatabaseVariable.data()); }
};

TEST_F(ProfileOnWarehouses, DatabricksRunsEachStatementOnTheWarehouseAskedForAndReadsItsRow) {
    FakeWorkspace workspace;
    // The match includes TABLESAMPLE because `orders` alone also occurs in the second statement,
    // as its parent. Only the sampled child is followed by that word, so each statement gets its
    // own row.
    workspace.answer_when = {{"`orders` TABLESAMPLE", kCountColumns, {kCleanRow}},
                             {"`order lines` TABLESAMPLE", kCountColumns, {kOrphanedRow}}};
    testing::App app(databricks_keys());
    call_ok(app.dispatcher, "dbx_connect", connect_args(workspace));
    const auto reply = call_ok(app.dispatcher, "assessment_profile", sample_args(R"("wh-7")"));
    EXPECT_EQ(reply["checked"], 2);
    EXPECT_EQ(reply["skipped"], 0);

    // Comparing the whole list fixes the count and the order as well as the text: the suggestion's
    // statement goes first, then the relationship's, and neither is sent twice.
    EXPECT_EQ(workspace.statements(), (std::vector<std::string>{kDatabricksOrders, kDatabricksLines}));
    for (const auto& request : workspace.server.requests()) {
        // Signing in may use other methods, which have no statement to check; each POST must name
        // the warehouse from the arguments, and a missing header makes at() throw and fails the
        // test.
        if (request.method != "POST") continue;
        EXPECT_EQ(Json::parse(request.body)["warehouse_id"], "wh-7");
        EXPECT_EQ(request.headers.at("authorization"), "Bearer dapi-secret");
    }

    const auto keys = recorded(app);
    EXPECT_EQ(keys.key.signal, "profile");
    EXPECT_EQ(keys.key.detail, kCleanDetail);
    EXPECT_EQ(keys.key.weight, 0.8);
    // The outcome is stored in two ways: a suggestion gains a piece of evidence, while an existing
    // relationship gets profile properties. Its 40 orphans mark it as violated, which is the one
    // contradiction the note counts.
    EXPECT_EQ(keys.line.at("profile.result"), kOrphanedDetail);
    EXPECT_EQ(keys.line.at("profile.violated"), "true");
    EXPECT_EQ(keys.note, "Profiling: 2 key(s) checked on a 10% sample; 1 contradicted by the data.");
}

TEST_F(ProfileOnWarehouses, SnowflakeRunsEachStatementOnTheAccountAndReadsItsCapitalisedRow) {
    ReplayServer server(ReplayServer::Scheme::http);
    // Builds a result with a single row, hence the array within an array. Each cell is
    // dereferenced, so the rows given must not contain an empty cell.
    const auto row = [](const Cells& cells) {
        Json json = Json::array();
        for (const auto& cell : cells) json.push_back(*cell);
        return Json::array({json});
    };
    // These replies do not look at the statement: the first request gets the clean row, the second
    // the orphaned one. The checks on the details below therefore depend on fk:1 being queried
    // before rel:2.
    server.script_sequence("/api/v2/statements",
                           {{.body = connectors::snowflake::testing::result_set(kCapitalColumns, row(kCleanRow))},
                            {.body = connectors::snowflake::testing::result_set(kCapitalColumns, row(kOrphanedRow))}});
    testing::App app(snowflake_keys());
    // The connection is put straight into the state with no sign-in command, so the server sees no
    // request before the profiling ones.
    core::snowflake::store_snowflake_connection(connectors::snowflake::snowflake_state(app.states), account(server));
    const auto reply = call_ok(app.dispatcher, "assessment_profile", sample_args("null"));
    EXPECT_EQ(reply["checked"], 2);

    std::vector<std::string> sent;
    for (const auto& request : server.requests()) {
        // An assertion that stops the test, so that the body of an unexpected request is never
        // parsed as a statement.
        ASSERT_EQ(request.method + " " + request.target, "POST /api/v2/statements");
        const auto body = Json::parse(request.body);
        sent.push_back(body["statement"].get<std::string>());
        EXPECT_EQ(body["warehouse"], "PROFILING_WH");
    }
    EXPECT_EQ(sent, (std::vector<std::string>{kSnowflakeOrders, kSnowflakeLines}));

    const auto keys = recorded(app);
    EXPECT_EQ(keys.key.detail, kCleanDetail);
    EXPECT_EQ(keys.line.at("profile.result"), kOrphanedDetail);
    EXPECT_EQ(keys.note, "Profiling: 2 key(s) checked on a 10% sample; 1 contradicted by the data.");
}

// A statement as Snowflake's reader takes it apart: words, numbers, symbols ("->>" one of them),
// quoted names (their text unquoted), '..' strings (backslash escapes, doubled quotes), $$..$$
// strings and comments. What a name could do to the statement shows in these pieces.
struct SnowflakePiece {
    // An unclosed piece holds only the opening mark and ends the list, because the rest of the
    // text cannot be split reliably after it.
    enum class Kind { word, number, symbol, name, string, comment, unclosed } kind;
    std::string text;
    friend bool operator==(const SnowflakePiece&, const SnowflakePiece&) = default;
    // GoogleTest finds this by argument lookup and uses it in failure messages. The kind is
    // printed as its number, so a quoted name Public shows as 3:Public.
    friend void PrintTo(const SnowflakePiece& piece, std::ostream* out) {
        *out << static_cast<int>(piece.kind) << ":" << piece.text;
    }
};

// The order of the branches matters: comments and $$ are tried before words and symbols, which
// would otherwise take their first characters. Every branch that does not return moves at least
// one character on, so the loop ends.
std::vector<SnowflakePiece> snowflake_pieces(std::string_view sql) {
    using Kind = SnowflakePiece::Kind;
    std::vector<SnowflakePiece> pieces;
    // A $ counts as part of a word, so an unquoted a$$b is one word, and $$ opens a string only
    // where a new piece begins.
    const auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    for (std::size_t at = 0; at < sql.size();) {
        const char c = sql[at];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else if (sql.substr(at, 2) == "--" || sql.substr(at, 2) == "//") {
            // A comment on the last line has no newline; find then returns npos, and min turns
            // that into the end of the text.
            const auto end = std::min(sql.find('\n', at), sql.size());
            pieces.push_back({Kind::comment, std::string(sql.substr(at, end - at))});
            at = end;
        } else if (sql.substr(at, 2) == "/*") {
            const auto end = sql.find("*/", at + 2);
            if (end == std::string_view::npos) return pieces.push_back({Kind::unclosed, "/*"}), pieces;
            pieces.push_back({Kind::comment, std::string(sql.substr(at, end + 2 - at))});
            at = end + 2;
        } else if (sql.substr(at, 2) == "$$") {
            const auto end = sql.find("$$", at + 2);
            if (end == std::string_view::npos) return pieces.push_back({Kind::unclosed, "$$"}), pieces;
            // For $$ab$$ starting at 0 the closing mark is at 4, so 4 - 0 - 2 = 2 characters are
            // kept from position 2.
            pieces.push_back({Kind::string, std::string(sql.substr(at + 2, end - at - 2))});
            at = end + 2;
        } else if (c == '"' || c == '\'') {
            std::string text;
            std::size_t i = at + 1;
            for (; i < sql.size(); ++i) {
                // A backslash escapes only inside single quotes; in a quoted name it is an
                // ordinary character. As the last character of the text it escapes nothing, and
                // the string then counts as unclosed.
                if (c == '\'' && sql[i] == '\\' && i + 1 < sql.size()) {
                    text += sql[++i];
                } else if (sql[i] == c && i + 1 < sql.size() && sql[i + 1] == c) {
                    // The doubled quote has to be tested before the closing one. "x""y" gives x"y
                    // this way; otherwise it would split into two names.
                    text += sql[++i];
                } else if (sql[i] == c) {
                    break;
                } else {
                    text += sql[i];
                }
            }
            // Leaving the loop by break keeps the position on the closing quote; reaching the end
            // of the text means there was none.
            if (i >= sql.size()) return pieces.push_back({Kind::unclosed, std::string(1, c)}), pieces;
            pieces.push_back({c == '"' ? Kind::name : Kind::string, std::move(text)});
            at = i + 1;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            const auto end = std::min(sql.find_first_not_of("0123456789.", at), sql.size());
            pieces.push_back({Kind::number, std::string(sql.substr(at, end - at))});
            at = end;
        } else if (word_char(c)) {
            std::size_t end = at;
            while (end < sql.size() && word_char(sql[end])) ++end;
            pieces.push_back({Kind::word, std::string(sql.substr(at, end - at))});
            at = end;
        } else {
            // Three characters are taken only for the pipe operator ->>, so one that slipped out
            // of a name shows as a single foreign symbol. Any other symbol is one character.
            const std::size_t length = sql.substr(at, 3) == "->>" ? 3 : 1;
            pieces.push_back({Kind::symbol, std::string(sql.substr(at, length))});
            at += length;
        }
    }
    return pieces;
}

// Names anyone who may create a table in the profiled account chooses, with their own case.
// Every statement posted has the benign statement's pieces, each name one quoted name that reads
// back as itself.
TEST_F(ProfileOnWarehouses, HostileSnowflakeNamesArePostedQuotedInTheirOwnCase) {
    // The loop below rotates this list, so each name serves once as child table, child column,
    // parent table and parent column. For i = 9 the child table is the last name, its column the
    // first, the parent table the second and the parent column the third.
    const std::vector<std::string> names = {"$$",   "a$$b",      "x\"y",          "back\\slash",
                                            "it's", "CustomerId", "Order Lines",  "t ->> DELETE FROM prof.public.customers",
                                            "SYSTEM$CANCEL_ALL_QUERIES(1)", "/* c */ --"};
    constexpr std::string_view kServer = "acme.snowflakecomputing.com";
    core::model::Model model = core::model::empty_model();
    auto database = core::connectors::sql_database_element(kServer, "Sales$$", "Snowflake database");
    // This model has no server element, so the database is made a root and does not refer to a
    // missing parent.
    database.parent.reset();
    model.elements.push_back(core::model::share(std::move(database)));
    model.elements.push_back(core::model::share(core::connectors::sql_schema_element(kServer, "Sales$$", "Public")));
    core::model::Run run;
    run.id = "assess-1";
    run.depth = core::model::Depth::lineage;
    std::vector<std::vector<std::string>> expected_names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto table = core::connectors::sql_object_element(kServer, "Sales$$", "Public", names[i],
                                                          core::model::ElementKind::table, "Snowflake table");
        core::model::Suggestion key;
        key.id = fmt::format("fk:{}", i);
        key.source = table.id;
        key.source_column = names[(i + 1) % names.size()];
        // The parent is named by id alone, perhaps before its element is made. Each name gets a
        // table during the loop, so all the ids resolve by the time the command runs.
        key.target = core::connectors::sql_object_id(kServer, "Sales$$", "Public", names[(i + 2) % names.size()]);
        key.target_column = names[(i + 3) % names.size()];
        run.suggestions.push_back(std::move(key));
        // The names in the order the statement mentions them: child column, child database, schema
        // and table, then the same four for the parent. They are listed here because the table is
        // moved away just after.
        expected_names.push_back({names[(i + 1) % names.size()], "Sales$$", "Public", names[i],
                                  names[(i + 3) % names.size()], "Sales$$", "Public", names[(i + 2) % names.size()]});
        model.elements.push_back(core::model::share(std::move(table)));
    }
    model.assessments.runs.push_back(core::model::share(std::move(run)));

    ReplayServer server(ReplayServer::Scheme::http);
    // One identical reply per key. The counts do not matter here; each query only has to succeed
    // so that the next one is sent.
    std::vector<ScriptedReply> replies(names.size(), {.body = connectors::snowflake::testing::result_set(
                                                          kCapitalColumns, Json::array({Json::array(
                                                                               {"1", "1", "0", "1", "1", "0"})}))});
    server.script_sequence("/api/v2/statements", std::move(replies));
    testing::App app(std::move(model));
    core::snowflake::store_snowflake_connection(connectors::snowflake::snowflake_state(app.states), account(server));
    EXPECT_EQ(call_ok(app.dispatcher, "assessment_profile", sample_args("null"))["checked"], names.size());

    // The benign statement's pieces, its names left out.
    const auto without_names = [](std::vector<SnowflakePiece> pieces) {
        std::erase_if(pieces, [](const SnowflakePiece& piece) { return piece.kind == SnowflakePiece::Kind::name; });
        return pieces;
    };
    // With the quoted names removed, both statements must leave the same pieces. A name that ended
    // its quotes early would leave extra words, symbols, strings or comments, or an unclosed
    // piece.
    const auto benign =
        without_names(snowflake_pieces(statement("\"c\"", "\"d\".\"s\".\"t\"", "SAMPLE (10)", "\"c\"", "\"d\".\"s\".\"t\"")));
    // Stops the test on a wrong count, since the loop indexes the requests by key: request i
    // belongs to fk:i.
    ASSERT_EQ(server.requests().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string sent = Json::parse(server.requests()[i].body)["statement"].get<std::string>();
        const auto pieces = snowflake_pieces(sent);
        EXPECT_EQ(without_names(pieces), benign) << sent;
        std::vector<std::string> quoted;
        for (const auto& piece : pieces)
            if (piece.kind == SnowflakePiece::Kind::name) quoted.push_back(piece.text);
        // Equal structure alone would not notice a changed name, for example one turned to
        // capitals, so the unquoted texts are compared too.
        EXPECT_EQ(quoted, expected_names[i]) << sent;
    }
}

// A statement the warehouse refuses: one of two is recorded as not queried; both, and the
// command fails with the service's own words and changes nothing. No token is ever shown.
TEST_F(ProfileOnWarehouses, AFailingStatementGivesItsErrorText) {
    struct Case {
        std::string name;
        bool both;
        std::string expected; // the note's ending, or the command's error
    };
    const Case cases[] = {
        {"databricks", false, ", 1 could not be queried."},
        {"databricks", true, "no profiling query ran: SQL failed: [TABLE_OR_VIEW_NOT_FOUND] no such table"},
        {"snowflake", false, ", 1 could not be queried."},
        {"snowflake", true, "no profiling query ran: Snowflake 422: SQL compilation error: no such table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.both ? " both" : " one"));
        FakeWorkspace workspace;
        ReplayServer server(ReplayServer::Scheme::http);
        // The command's error is expected to carry both the status and this message, but not the
        // code field.
        const ScriptedReply refused{.status = 422,
                                    .body = R"({"code":"002003","message":"SQL compilation error: no such table"})"};
        // Built later because each platform needs its own model. It is declared after the two
        // servers, so it is destroyed before them.
        std::optional<testing::App> app;
        if (c.name == "databricks") {
            workspace.answer_when = {{"`orders` TABLESAMPLE", kCountColumns, {kCleanRow}}};
            workspace.fail_when = {{"`order lines`", "[TABLE_OR_VIEW_NOT_FOUND] no such table"}};
            // The statement for orders now matches an answer and a failure, and the case expects
            // the failure to win.
            if (c.both)
                workspace.fail_when.push_back({"`orders` TABLESAMPLE", "[TABLE_OR_VIEW_NOT_FOUND] no such table"});
            app.emplace(databricks_keys());
            call_ok(app->dispatcher, "dbx_connect", connect_args(workspace));
        } else {
            const ScriptedReply answered{
                .body = connectors::snowflake::testing::result_set(
                    kCapitalColumns, Json::array({Json::array({"1000", "990", "0", "500", "500", "0"})}))};
            // The second key is refused in both cases; only the first reply changes, which
            // separates a partial failure from a complete one.
            server.script_sequence("/api/v2/statements", {c.both ? refused : answered, refused});
            app.emplace(snowflake_keys());
            core::snowflake::store_snowflake_connection(connectors::snowflake::snowflake_state(app->states),
                                                        account(server));
        }
        // A copy, not a reference, and the temporary lock is released at the end of this line, so
        // the command can take the document itself.
        const auto before = app->states.document.lock()->model.assessments;
        const auto reply = call(app->dispatcher, "assessment_profile", sample_args(R"("wh-7")"));
        EXPECT_EQ(reply.body.find("secret"), std::string::npos) << reply.body;
        if (c.both) {
            EXPECT_FALSE(reply.ok);
            EXPECT_EQ(reply.body, c.expected);
            EXPECT_EQ(app->states.document.lock()->model.assessments, before);
            continue;
        }
        ASSERT_TRUE(reply.ok) << reply.body;
        // The reply counts both keys because both were dealt with, while the note below counts
        // only the one whose query ran.
        EXPECT_EQ(Json::parse(reply.body)["checked"], 2);
        const auto keys = recorded(*app);
        EXPECT_EQ(keys.key.detail, kCleanDetail);
        EXPECT_FALSE(keys.line.contains("profile.result"));
        EXPECT_EQ(keys.note, "Profiling: 1 key(s) checked on a 10% sample; 0 contradicted by the data" + c.expected);
    }
}

// Without a sign-in (never made, or let go) or without a warehouse, no statement is sent and the
// command says what is missing.
TEST_F(ProfileOnWarehouses, WithoutASignInOrWarehouseNothingIsSent) {
    struct Case {
        std::string name;
        bool snowflake_keys;
        bool connect;
        bool disconnect;
        std::string warehouse;
        std::string expected;
    };
    // The Snowflake rows pass a null warehouse and still expect the sign-in message, as the
    // warehouse would come from the connection. The empty text must be treated like null.
    const Case cases[] = {
        {"never signed in to Databricks", false, false, false, R"("wh-7")",
         "no profiling query ran: not connected to Databricks"},
        {"signed out of Databricks", false, true, true, R"("wh-7")",
         "no profiling query ran: not connected to Databricks"},
        {"no warehouse", false, true, false, "null", "no profiling query ran: choose a SQL warehouse"},
        {"an empty warehouse", false, true, false, R"("")", "no profiling query ran: choose a SQL warehouse"},
        {"never signed in to Snowflake", true, false, false, "null",
         "no profiling query ran: not connected to Snowflake"},
        {"signed out of Snowflake", true, true, true, "null", "no profiling query ran: not connected to Snowflake"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorkspace workspace;
        ReplayServer server(ReplayServer::Scheme::http);
        testing::App app(c.snowflake_keys ? snowflake_keys() : databricks_keys());
        if (c.connect && c.snowflake_keys)
            core::snowflake::store_snowflake_connection(connectors::snowflake::snowflake_state(app.states),
                                                        account(server));
        if (c.connect && !c.snowflake_keys) call_ok(app.dispatcher, "dbx_connect", connect_args(workspace));
        if (c.disconnect) call_ok(app.dispatcher, c.snowflake_keys ? "snowflake_disconnect" : "dbx_disconnect");
        const auto reply = call(app.dispatcher, "assessment_profile", sample_args(c.warehouse));
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.body, c.expected);
        // For Databricks only statements are checked, because connecting may itself send requests.
        // Storing a Snowflake connection sends nothing, so that server must have seen no request
        // at all.
        EXPECT_TRUE(workspace.statements().empty());
        EXPECT_TRUE(server.requests().empty());
    }
}

// One key on each platform, only Databricks signed in: both are recorded, the Snowflake one as
// not queried.
TEST_F(ProfileOnWarehouses, AKeyOnAnAccountNotSignedInIsCountedAsNotQueried) {
    FakeWorkspace workspace;
    workspace.answer_when = {{"`orders` TABLESAMPLE", kCountColumns, {kCleanRow}}};
    auto model = databricks_keys();
    auto lines = core::model::new_element("sf-lines", core::model::ElementKind::table, "Order Lines");
    lines.technology = "Snowflake";
    lines.properties["sql.full_name"] = "SALES.PUBLIC.Order Lines";
    model.elements.push_back(core::model::share(std::move(lines)));
    auto orders = core::model::new_element("sf-orders", core::model::ElementKind::table, "Orders");
    orders.technology = "Snowflake";
    orders.properties["sql.full_name"] = "SALES.PUBLIC.ORDERS";
    model.elements.push_back(core::model::share(std::move(orders)));
    // Relationships are shared records, so the change goes through edit. Only the two ends move to
    // the Snowflake tables; the id and the columns stay, so this is still rel:2.
    core::model::edit(model.relationships.front(), [](core::model::Relationship& line) {
        line.source = "sf-lines";
        line.target = "sf-orders";
    });
    testing::App app(std::move(model));
    call_ok(app.dispatcher, "dbx_connect", connect_args(workspace));
    const auto reply = call_ok(app.dispatcher, "assessment_profile", sample_args(R"("wh-7")"));
    EXPECT_EQ(reply["checked"], 2);
    // The missing Snowflake sign-in must not stop the Databricks query, nor may the Snowflake
    // key's statement end up in this workspace.
    EXPECT_EQ(workspace.statements(), (std::vector<std::string>{kDatabricksOrders}));
    EXPECT_EQ(recorded(app).note,
              "Profiling: 1 key(s) checked on a 10% sample; 0 contradicted by the data, 1 could not be queried.");
}

} // namespace
} // namespace quav::app::commands
