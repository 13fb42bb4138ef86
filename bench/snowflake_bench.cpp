// bench/run warehouses, Snowflake half: a scan of a 2,000-table account over HTTPS against the
// replay server in this process, beside Debian's curl sending the same requests in the same order
// over one connection and nlohmann parsing what came back; then the mapping alone, and the same
// account pasted as tab-separated grids, read and mapped.
//
// The account: two databases of ten schemas of 100 tables with ten columns each; a primary key on
// 1,000 tables and 1,000 foreign keys; 200 procedures that copy one table into the next, 100 tasks
// calling them, a stable id per column, a last use per table and 20,000 access-history pairs, the
// last in five partitions of which four come gzip-packed, as Snowflake sends later partitions.
//
// Times are the best of three. The replay server's own time (its threads' CPU time during the
// run) is taken off both sides, so what is compared is the client's work. Heap is what the
// benchmark's own thread took, as the largest it held at once over what it held before. The
// finished import is then accounted from its records (import_accounting.hpp), so the heap it
// holds can be set beside the least its record types allow.
#include "core/allocation.hpp"
#include "curl_replay.hpp"
#include "import_accounting.hpp"
#include "main_thread_heap.hpp"

#include "app/connectors/snowflake/snowflake_read.hpp"
#include "app/connectors/snowflake/snowflake_result_set_test_support.hpp"
#include "core/snowflake/snowflake_mapping.hpp"
#include "core/snowflake/snowflake_paste.hpp"
#include "platform/replay_server_test_support.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;
namespace sf = quav::core::snowflake;
using quav::platform::testing::gzip_text;
using quav::platform::testing::ReplayServer;
using quav::platform::testing::ScriptedReply;
using quav::platform::testing::TestCertificates;
using sf::StatementRows;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// Two databases of ten schemas of 100 tables give 2,000 tables and, at ten columns each, 20,000
// columns. Loops below use fixed table numbers up to 99, so kTablesPerSchema cannot shrink without
// changing them too.
constexpr int kSchemas = 10;
constexpr int kTablesPerSchema = 100;
constexpr int kColumns = 10;
// Must divide the 20,000 history rows evenly: result_set rounds a part's size up while
// make_replies rounds it down, and the two agree on 4,000 rows only when there is no remainder.
constexpr int kHistoryParts = 5;
const std::vector<std::string> kDatabases{"ANALYTICS", "SALES"};

// Zero-padded and carrying the schema number, so a table name is unique within its database:
// schema 3, table 7 is T03_007, in full ANALYTICS.S03.T03_007.
std::string table_name(int schema, int table) { return fmt::format("T{:02}_{:03}", schema, table); }
std::string schema_name(int schema) { return fmt::format("S{:02}", schema); }
std::string full_name(const std::string& database, int schema, int table) {
    return fmt::format("{}.{}.{}", database, schema_name(schema), table_name(schema, table));
}

using Row = sf::StatementRow;

// Every answer of the account, by the statement that asks for it.
struct Account {
    StatementRows listing;
    // The order inside each vector is a contract with make_replies, which pairs result i with
    // statement i: tables, columns, imported keys, primary keys, procedures, tasks, dynamic
    // tables.
    std::map<std::string, std::vector<StatementRows>> per_database; // tables … dynamic tables
    StatementRows dependencies, column_ids, task_runs, access_history, usage;
};

// Builds the whole account from loop counters alone, with no randomness, so every run of the
// benchmark replays the same rows.
Account make_account() {
    Account account;
    // The first two databases have no answers of their own below. A scan asking for their tables
    // would get the replay's 422 reply.
    account.listing = {{"CREATED_ON", "NAME", "OWNER"},
                       {{"2024-01-01", "SNOWFLAKE", "ACCOUNTADMIN"},
                        {"2024-01-01", "SNOWFLAKE_SAMPLE_DATA", "ACCOUNTADMIN"},
                        {"2024-01-01", "SALES", "SYSADMIN"},
                        {"2024-01-01", "ANALYTICS", "SYSADMIN"}}};
    account.dependencies = {{"REFERENCED_DATABASE", "REFERENCED_SCHEMA", "REFERENCED_OBJECT_NAME",
                             "REFERENCED_OBJECT_DOMAIN", "REFERENCING_DATABASE", "REFERENCING_SCHEMA",
                             "REFERENCING_OBJECT_NAME", "REFERENCING_OBJECT_DOMAIN"},
                            {}};
    account.column_ids = {{"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "COLUMN_ID", "TABLE_ID"}, {}};
    account.task_runs = {{"DATABASE_NAME", "SCHEMA_NAME", "NAME", "RUNS", "AVG_MINUTES"}, {}};
    account.access_history = {
        {"SOURCE_OBJECT", "SOURCE_DOMAIN", "TARGET_OBJECT", "TARGET_DOMAIN", "QUERIES", "LAST_USER"}, {}};
    account.usage = {{"OBJECT_NAME", "READS", "READERS", "LAST_READ", "LAST_WRITE"}, {}};
    // Both counters run on across schemas and databases, so no id repeats. They are raised before
    // use: the first table gets 11 and the first column 1001.
    int column_id = 1000;
    int table_id = 10;
    for (const std::string& database : kDatabases) {
        StatementRows tables{{"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE", "COMMENT", "ROW_COUNT"}, {}};
        StatementRows columns{{"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "ORDINAL_POSITION",
                               "DATA_TYPE", "CHARACTER_MAXIMUM_LENGTH", "NUMERIC_PRECISION", "NUMERIC_SCALE",
                               "IS_NULLABLE", "COMMENT"},
                              {}};
        StatementRows imported{{"CREATED_ON", "PK_DATABASE_NAME", "PK_SCHEMA_NAME", "PK_TABLE_NAME", "PK_COLUMN_NAME",
                                "FK_DATABASE_NAME", "FK_SCHEMA_NAME", "FK_TABLE_NAME", "FK_COLUMN_NAME",
                                "KEY_SEQUENCE", "FK_NAME", "PK_NAME"},
                               {}};
        StatementRows primary{{"CREATED_ON", "DATABASE_NAME", "SCHEMA_NAME", "TABLE_NAME", "COLUMN_NAME",
                               "KEY_SEQUENCE", "CONSTRAINT_NAME"},
                              {}};
        StatementRows procedures{{"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PROCEDURE_LANGUAGE",
                                  "PROCEDURE_DEFINITION"},
                                 {}};
        StatementRows tasks{{"CREATED_ON", "NAME", "DATABASE_NAME", "SCHEMA_NAME", "OWNER", "WAREHOUSE", "SCHEDULE",
                             "PREDECESSORS", "STATE", "DEFINITION"},
                            {}};
        // Gets no rows, yet it must stay in the account: its statement then finds an empty result
        // instead of a 422. pasted_text leaves it out.
        StatementRows dynamic{{"CREATED_ON", "NAME", "DATABASE_NAME", "SCHEMA_NAME", "TARGET_LAG", "TEXT"}, {}};
        for (int s = 0; s < kSchemas; ++s) {
            for (int t = 0; t < kTablesPerSchema; ++t) {
                const std::string table = table_name(s, t);
                const std::string schema = schema_name(s);
                // Every fourth table has a comment and the others null, so both kinds of cell are
                // read. Row counts go from 1000 for table 0 to 4663 for table 99.
                tables.rows.push_back({database, schema, table, "BASE TABLE",
                                       t % 4 == 0 ? Row::value_type("Loaded nightly from the shop") : std::nullopt,
                                       std::to_string(1000 + t * 37)});
                ++table_id;
                for (int c = 0; c < kColumns; ++c) {
                    const std::string column = c == 0 ? "ID" : c == 1 ? "PARENT_ID" : fmt::format("ATTRIBUTE_{}", c);
                    // Columns 0 to 4 are numbers with a precision and scale and no length; 5 to 9
                    // are text with a length and neither of the others. Half the rows therefore
                    // carry nulls in each of these places.
                    const bool text = c >= 5;
                    columns.rows.push_back({database, schema, table, column, std::to_string(c + 1),
                                            text ? "TEXT" : "NUMBER", text ? Row::value_type("16777216") : std::nullopt,
                                            text ? std::nullopt : Row::value_type("38"),
                                            text ? std::nullopt : Row::value_type("0"), c == 0 ? "NO" : "YES",
                                            std::nullopt});
                    // The same names as in the columns row just pushed, so that the id can be
                    // matched to its column by database, schema, table and column name.
                    account.column_ids.rows.push_back(
                        {database, schema, table, column, std::to_string(++column_id), std::to_string(table_id)});
                }
                // Half the tables have a primary key; each of those but a schema's first refers
                // to the keyed table before it.
                if (t % 2 == 0) {
                    primary.rows.push_back({"2024-01-01", database, schema, table, "ID", "1", "PK_" + table});
                    // Table 0 refers to table 98, the last keyed one, so the keys of a schema
                    // close into a ring: 2 refers to 0, 4 to 2, and 0 to 98. That makes 50 foreign
                    // keys per schema and 1,000 in the account.
                    imported.rows.push_back({"2024-01-01", database, schema, table_name(s, t == 0 ? 98 : t - 2), "ID",
                                             database, schema, table, "PARENT_ID", "1", "FK_" + table,
                                             "PK_" + table_name(s, t == 0 ? 98 : t - 2)});
                }
                // Reads and readers vary with the table number, table 0 having none of either, and
                // only every third table has a last write.
                account.usage.rows.push_back({full_name(database, s, t), std::to_string(t * 3), std::to_string(t % 7),
                                              "2024-05-01 10:00:00.000 -0700",
                                              t % 3 == 0 ? Row::value_type("2024-05-02 02:00:00.000 -0700")
                                                         : std::nullopt});
            }
            // Ten procedures for each of the 20 schemas make the 200. Procedure 3 copies table 30
            // into table 31 and updates table 32; the highest table touched is 92, within the
            // schema's 100.
            for (int p = 0; p < 10; ++p) {
                procedures.rows.push_back(
                    {database, schema_name(s), fmt::format("LOAD_{:02}", p), "SQL",
                     fmt::format("begin\n  insert into {} select * from {};\n  update {} set ATTRIBUTE_5 = null;\n"
                                 "  return 'done';\nend",
                                 full_name(database, s, p * 10 + 1), full_name(database, s, p * 10),
                                 full_name(database, s, p * 10 + 2))});
                // Only the first five procedures get a task, which makes 100. Task 0 has the
                // schedule and no predecessor; each later one names the task before it, so a
                // schema's tasks form one chain of five.
                if (p < 5)
                    tasks.rows.push_back(
                        {"2024-01-01", fmt::format("RUN_LOAD_{:02}", p), database, schema_name(s), "SYSADMIN",
                         "LOAD_WH", p == 0 ? Row::value_type("USING CRON 0 2 * * * UTC") : std::nullopt,
                         p == 0 ? "[]"
                                : fmt::format("[\"{}.{}.RUN_LOAD_{:02}\"]", database, schema_name(s), p - 1),
                         "started",
                         fmt::format("call {}.{}.LOAD_{:02}()", database, schema_name(s), p)});
            }
            // One object dependency per schema, 20 in all, from its first table to its last.
            account.dependencies.rows.push_back({database, schema_name(s), table_name(s, 0), "TABLE", database,
                                                 schema_name(s), table_name(s, 99), "TABLE"});
        }
        // Cells 3 and 1 of a task row are its schema and name, by the order of the task header
        // above, and are always set. This has to run before the tasks are moved away below.
        for (const auto& task : tasks.rows)
            account.task_runs.rows.push_back({database, std::string(*task[3]), std::string(*task[1]), "30", "2.5"});
        account.per_database[database] = {std::move(tables),     std::move(columns), std::move(imported),
                                          std::move(primary),    std::move(procedures), std::move(tasks),
                                          std::move(dynamic)};
    }
    // 20,000 distinct pairs: each table feeds the ten tables after it in the other database.
    for (int k = 1; k <= 10; ++k)
        for (int i = 0; i < 2 * kSchemas * kTablesPerSchema; ++i) {
            // Even values of i start in ANALYTICS and odd ones in SALES, while i / 2 walks the
            // 1,000 tables of that database. With k = 10 and i = 1999 the source is
            // SALES.S09.T09_099; its target index is (999 + 10) % 1000 = 9, so the target is
            // ANALYTICS.S00.T00_009. The remainder keeps the last tables' targets in range.
            const int database = i % 2;
            const int index = i / 2;
            const int target = (index + k) % (kSchemas * kTablesPerSchema);
            account.access_history.rows.push_back(
                {full_name(kDatabases[database], index / kTablesPerSchema, index % kTablesPerSchema), "Table",
                 full_name(kDatabases[1 - database], target / kTablesPerSchema, target % kTablesPerSchema), "Table",
                 std::to_string(1 + (i * k) % 50), "LOADER"});
        }
    return account;
}

// Takes the rows from `from` up to but not including `to`, which the caller must keep within the
// row count. Numbers stay JSON strings, as the cells hold them, and an empty cell becomes null.
Json rows_json(const sf::ResultRows& rows, std::size_t from, std::size_t to) {
    Json data = Json::array();
    for (std::size_t r = from; r < to; ++r) {
        Json row = Json::array();
        for (const auto& cell : rows[r].cells()) row.push_back(cell ? Json(*cell) : Json(nullptr));
        data.push_back(std::move(row));
    }
    return data;
}

// Snowflake's ResultSet for `result`; with `parts` above one, the first part's rows only and
// the partition list the client reads the rest by.
std::string result_set(const StatementRows& result, const std::string& handle, int parts = 1) {
    // Rounds up, so 20,000 rows in five parts give (20,000 + 4) / 5 = 4,000. An empty result gives
    // 0 and still lists its one partition, with a row count of 0.
    const std::size_t per_part = (result.rows.size() + parts - 1) / parts;
    Json partitions = Json::array();
    for (int part = 0; part < parts; ++part) partitions.push_back({{"rowCount", per_part}});
    // The bound matters when rounding up makes a part larger than the rows there are; rows_json
    // does not check it.
    return quav::app::connectors::snowflake::testing::result_set(
        result.columns, rows_json(result.rows, 0, std::min(per_part, result.rows.size())), partitions, handle);
}

// Bodies are kept unpacked here and gzipped only in main, so decoded_bytes measures the JSON
// itself, the size the heap figures are later divided by.
struct Replies {
    std::map<std::string, std::string> by_statement;
    std::vector<std::pair<std::string, std::string>> partitions; // target, decoded body
    std::size_t decoded_bytes = 0;
};

// Builds the statement texts with the same functions the connector's core offers and keys the
// replies by them. The replay compares whole texts, so an argument that changes the SQL on one
// side only ends in a 422.
Replies make_replies(const Account& account) {
    Replies replies;
    int handle = 0;
    // Gives each result a handle of its own, h1 onward, and adds its body to the decoded size. All
    // of these results fit in one partition.
    const auto answer = [&](const std::string& statement, const StatementRows& rows) {
        const std::string body = result_set(rows, fmt::format("h{}", ++handle));
        replies.decoded_bytes += body.size();
        replies.by_statement[statement] = body;
    };
    answer("show databases", account.listing);
    for (const auto& [database, results] : account.per_database) {
        const std::string quoted = sf::snowflake_quoted_name(database);
        const std::vector<std::string> statements{sf::tables_sql(quoted),          sf::columns_sql(quoted),
                                                  sf::imported_keys_sql(quoted),   sf::primary_keys_sql(quoted),
                                                  sf::procedures_sql(quoted),      sf::tasks_sql(quoted),
                                                  sf::dynamic_tables_sql(quoted)};
        // Pairs by position, so a statement added to the list above needs its result at the same
        // place in the account's vector.
        for (std::size_t i = 0; i < statements.size(); ++i) answer(statements[i], results[i]);
    }
    const std::string list = sf::snowflake_database_list(kDatabases);
    answer(sf::object_dependencies_sql(list), account.dependencies);
    answer(sf::column_ids_sql(list), account.column_ids);
    answer(sf::task_runs_sql(list), account.task_runs);
    answer(sf::table_usage_sql(30, list), account.usage);
    // This body holds only the first 4,000 rows. The handle given here must be the one in the
    // partition targets below, since the client asks for the rest by it.
    const std::string history = result_set(account.access_history, "h-history", kHistoryParts);
    replies.decoded_bytes += history.size();
    replies.by_statement[sf::access_history_sql(30, list)] = history;
    const std::size_t per_part = account.access_history.rows.size() / kHistoryParts;
    // Starts at 1 because partition 0 came with the answer to the statement itself. Part 4 covers
    // rows 16,000 up to 20,000.
    for (int part = 1; part < kHistoryParts; ++part) {
        const std::string body =
            Json{{"data", rows_json(account.access_history.rows, part * per_part, (part + 1) * per_part)}}.dump();
        replies.decoded_bytes += body.size();
        replies.partitions.emplace_back(fmt::format("/api/v2/statements/h-history?partition={}", part), body);
    }
    return replies;
}

// The account's grids as Snowsight copies them: tab-separated with a header row, a blank line
// between grids, cells holding tabs, line breaks or quotes quoted.
std::string pasted_text(const Account& account) {
    std::string text;
    const auto grid = [&](const StatementRows& rows) {
        const auto line = [&](const auto& cells) {
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (i > 0) text += '\t';
                const std::string cell = [&]() -> std::string {
                    // Header cells are plain strings and row cells optional ones, so the choice
                    // has to be made at compile time: a string has no value_or. A null is written
                    // as the word NULL.
                    if constexpr (std::is_same_v<std::decay_t<decltype(cells[i])>, std::string>) return cells[i];
                    else return cells[i].value_or("NULL");
                }();
                if (cell.find_first_of("\t\n\"") == std::string::npos) {
                    text += cell;
                    continue;
                }
                text += '"';
                // A quote inside a quoted cell is doubled, so a task's predecessors [\"X\"] are
                // pasted as \"[\"\"X\"\"]\". In this account that list and the procedure bodies,
                // which hold line breaks, are what needs quoting.
                for (char c : cell) text += c == '"' ? std::string("\"\"") : std::string(1, c);
                text += '"';
            }
            text += '\n';
        };
        line(rows.columns);
        for (const auto row : rows.rows) line(row.cells());
        text += '\n';
    };
    // The database listing is not pasted, and a result without rows is skipped, header included.
    for (const auto& [database, results] : account.per_database)
        for (const auto& result : results)
            if (!result.rows.empty()) grid(result);
    for (const auto* result : {&account.dependencies, &account.column_ids, &account.task_runs, &account.access_history,
                               &account.usage})
        grid(*result);
    return text;
}

// User plus system time in seconds, for the whole process or the calling thread as `who` says. The
// difference of two readings is what counts.
double process_cpu_seconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The CPU time of every thread but this one: the replay server's.
double replay_cpu_seconds() { return process_cpu_seconds(RUSAGE_SELF) - process_cpu_seconds(RUSAGE_THREAD); }

struct Run {
    // Larger than any real run, so a Run left at its defaults loses the first comparison with a
    // measured one.
    double seconds = 1e9;
    double replay_seconds = 0;
    std::size_t requests = 0;
    int handshakes = 0;
    long long peak_bytes = 0;
    std::size_t elements = 0;
};

// Runs `work` once and returns what it cost; `work` returns the count that is stored as elements.
// The log is cleared first so that the requests are this run's alone, which also means a caller
// must copy an earlier run's requests before timing again.
template <class Work>
Run timed(ReplayServer& server, Work&& work) {
    server.clear_log();
    // Read before the peak is restarted, so that subtracting it leaves what the run itself added
    // at its highest point.
    const long long held = quav::bench::heap_held();
    quav::bench::restart_heap_peak();
    const double replay_before = replay_cpu_seconds();
    const auto started = Clock::now();
    Run run;
    run.elements = work();
    // The clock is read before the bookkeeping below, which keeps the copying or counting of
    // logged requests out of the time.
    run.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    run.replay_seconds = replay_cpu_seconds() - replay_before;
    run.peak_bytes = quav::bench::heap_peak() - held;
    run.requests = server.requests().size();
    run.handshakes = server.handshakes();
    return run;
}

} // namespace

// Returns 1 when a step fails. The goals are only printed beside the figures, so missing one does
// not change the exit code.
int main() {
    quav::core::tune_allocation();
    quav::bench::count_this_thread();
    // Must outlive the server, which is given a pointer to it, and its folder also holds curl's
    // files. Declared before the server, it is destroyed after it.
    const TestCertificates certificates;
    if (!certificates.valid()) {
        std::fprintf(stderr, "openssl could not make the certificates\n");
        return 1;
    }
    const Account account = make_account();
    Replies replies = make_replies(account);
    // Made once, outside the timed rounds, so the paste figure covers reading and mapping but not
    // writing the text.
    const std::string pasted = pasted_text(account);

    ReplayServer server(ReplayServer::Scheme::https, &certificates);
    // Packed once here, as a service sends them: the server's own packing per request would be
    // timed on both sides and drown what is compared.
    for (const auto& [target, body] : replies.partitions)
        server.script(target, {.body = gzip_text(body), .gzip = true});
    // Filled completely before the handler is registered and only read afterwards. The handler's
    // captured pointer shares ownership, so the map lives as long as the handler does.
    auto by_statement = std::make_shared<std::map<std::string, std::string>>();
    for (const auto& [statement, body] : replies.by_statement) (*by_statement)[statement] = gzip_text(body);
    server.handle("/api/v2/statements", [by_statement](const quav::platform::testing::LoggedRequest& request) {
        const auto found = by_statement->find(Json::parse(request.body).at("statement").get<std::string>());
        // The statement must match to the character; there is no fallback that would hide a query
        // the account has no answer for.
        if (found == by_statement->end()) return ScriptedReply{.status = 422, .body = R"({"message":"unknown"})"};
        return ScriptedReply{.body = found->second, .gzip = true};
    });

    sf::Connection connection;
    // The origin of the replay server stands where an account would, which is what directs the
    // scan to this process. The CA file in the sign-in below belongs to the certificates made
    // above.
    connection.account = server.origin();
    connection.token = quav::base::Secret(std::string("bench-token"));
    connection.role = "SYSADMIN";
    const quav::app::connectors::snowflake::SnowflakeSignIn sign_in{.extra_ca_file = certificates.ca_file()};
    std::optional<sf::SnowflakeMetadata> metadata;
    // Leaves the rows in `metadata`, so they are still held when the run ends and the caller
    // decides when to drop them. A failed read ends the process, as no figure after it would mean
    // anything.
    const auto scan = [&] {
        auto read = quav::app::connectors::snowflake::read_snowflake_metadata(connection, {}, {}, sign_in);
        if (!read) {
            std::fprintf(stderr, "scan: %s\n", quav::core::model::fmt_core_error(read.error()).c_str());
            std::exit(1);
        }
        metadata = std::move(*read);
        return metadata->tables.size();
    };
    // As the scan command does it: the rows let go of as the mapping reads them.
    const auto scan_and_map = [&] {
        (void)scan();
        // Leaves `metadata` set but moved from: reset it or scan again before reading it.
        return sf::map_snowflake_metadata(std::move(*metadata)).elements.size();
    };

    const fs::path folder = certificates.folder() / "curl";
    // Warm both sides once; the scan's requests are what curl then repeats.
    Run ours = timed(server, scan);
    // A copy, taken now because every timed run clears the server's log. Curl repeats this same
    // list in each round.
    const auto sent = server.requests();
    const auto curl_and_parse = [&] {
        return quav::bench::parse_answers(quav::bench::curl_replay(folder, sent, server.origin(), certificates.ca_file()));
    };
    (void)curl_and_parse();
    Run curl;
    Run mapped;
    for (int round = 0; round < 3; ++round) {
        // What the last run kept is let go before each run: held across the next one, it would be
        // counted as held before and freed on the way, and the peak would come out short by it.
        metadata.reset();
        const Run mine = timed(server, scan);
        // Runs are ranked by time less the replay's share: 500 ms with 120 of replay (380) beats
        // 450 with 40 (410). Round 0 always replaces the warm-up run, which would otherwise
        // compete; the other two start from the defaults and need no such case. The winner is kept
        // whole, so its heap and requests belong to the time printed.
        if (mine.seconds - mine.replay_seconds < ours.seconds - ours.replay_seconds || round == 0) ours = mine;
        metadata.reset();
        const Run whole = timed(server, scan_and_map);
        if (whole.seconds - whole.replay_seconds < mapped.seconds - mapped.replay_seconds) mapped = whole;
        const Run theirs =
            timed(server, curl_and_parse);
        if (theirs.seconds - theirs.replay_seconds < curl.seconds - curl.replay_seconds) curl = theirs;
    }

    // The floor under the peak: what the finished import alone holds once the rows are gone.
    metadata.reset();
    // The baseline for both figures that follow, which is why the rows had to be released first.
    const long long before_import = quav::bench::heap_held();
    (void)scan();
    const long long rows_bytes = quav::bench::heap_held() - before_import;
    long long import_bytes = 0;
    quav::bench::ImportAccount import_account;
    std::size_t import_columns = 0;
    std::size_t import_relationships = 0;
    {
        // Moves the rows in, and the reset after it drops whatever is left of them, so
        // import_bytes counts the finished import alone. The block ends the import's life before
        // the next scan.
        const auto import = sf::map_snowflake_metadata(std::move(*metadata));
        metadata.reset();
        import_bytes = quav::bench::heap_held() - before_import;
        import_account = quav::bench::account_import(import);
        for (const auto& element : import.elements) import_columns += element.columns.size();
        import_relationships = import.relationships.size();
    }
    (void)scan(); // the last mapping above let go of the rows
    double mapping = 1e9;
    std::size_t elements = 0;
    for (int round = 0; round < 3; ++round) {
        const auto started = Clock::now();
        // Passes the rows without moving them, so all three rounds map the same input. The import
        // is a temporary that is destroyed at the end of this statement, so freeing it is part of
        // the time.
        elements = sf::map_snowflake_metadata(*metadata).elements.size();
        mapping = std::min(mapping, std::chrono::duration<double>(Clock::now() - started).count());
    }
    double paste = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto started = Clock::now();
        // The parsed rows live until the end of the round, after the clock is read, so freeing
        // them is not timed, while freeing the mapped import is.
        const auto read = sf::parse_snowflake_results_text(pasted, "xy12345");
        if (!read) {
            std::fprintf(stderr, "paste: %s\n", quav::core::model::fmt_core_error(read.error()).c_str());
            return 1;
        }
        (void)sf::map_snowflake_metadata(*read);
        paste = std::min(paste, std::chrono::duration<double>(Clock::now() - started).count());
    }
    // With an error code the removal does not throw, so leftover files cannot cost the figures
    // that are about to be printed.
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    // From here on the comparisons use these net times; the gross ones are printed only beside
    // them.
    const double mine = ours.seconds - ours.replay_seconds;
    const double theirs = curl.seconds - curl.replay_seconds;
    const double decoded_mb = static_cast<double>(replies.decoded_bytes) / 1e6;
    const double whole = mapped.seconds - mapped.replay_seconds;
    fmt::print("snowflake read       {:8.1f} ms  less replay {:6.1f} ms = {:8.1f} ms, {} requests, {} TLS handshake(s)\n",
               ours.seconds * 1e3, ours.replay_seconds * 1e3, mine * 1e3, ours.requests, ours.handshakes);
    fmt::print("read and mapped      {:8.1f} ms  less replay {:6.1f} ms = {:8.1f} ms, {} elements\n", mapped.seconds * 1e3,
               mapped.replay_seconds * 1e3, whole * 1e3, mapped.elements);
    fmt::print("curl + nlohmann      {:8.1f} ms  less replay {:6.1f} ms = {:8.1f} ms, {} requests, {} TLS handshake(s)\n",
               curl.seconds * 1e3, curl.replay_seconds * 1e3, theirs * 1e3, curl.requests, curl.handshakes);
    // Both ratios divide by curl's net time: 300 ms against 200 ms prints as 1.50, which just
    // meets the goal.
    fmt::print("over curl            {:8.2f}     read alone, {:.2f} read and mapped (goal <= 1.5)\n", mine / theirs,
               whole / theirs);
    fmt::print("mapping alone        {:8.1f} ms  {} elements (goal <= 500 ms on two cores)\n", mapping * 1e3, elements);
    // Peak and decoded size are both in millions of bytes, so 60 MB of heap over 25 MB of replies
    // is 2.40 times. The size is that of the unpacked JSON, so the ratio does not depend on how
    // well gzip did.
    fmt::print("peak heap            {:8.1f} MB  read, {:.1f} MB read and mapped; decoded replies {:.1f} MB: {:.2f} and "
               "{:.2f} times (goal <= 3); nlohmann's parse {:.1f} MB\n",
               static_cast<double>(ours.peak_bytes) / 1e6, static_cast<double>(mapped.peak_bytes) / 1e6, decoded_mb,
               static_cast<double>(ours.peak_bytes) / 1e6 / decoded_mb,
               static_cast<double>(mapped.peak_bytes) / 1e6 / decoded_mb, static_cast<double>(curl.peak_bytes) / 1e6);
    fmt::print("held after           {:8.1f} MB  the read (its rows), {:.1f} MB the finished import alone: {:.2f} and "
               "{:.2f} times\n",
               static_cast<double>(rows_bytes) / 1e6, static_cast<double>(import_bytes) / 1e6,
               static_cast<double>(rows_bytes) / 1e6 / decoded_mb, static_cast<double>(import_bytes) / 1e6 / decoded_mb);
    // Divided by the same decoded size as the lines above, so the records' share can be read
    // directly against the heap the import was measured to hold.
    const quav::bench::HeapBytes records = import_account.total();
    fmt::print("import records       {:8.1f} MB  held by capacity, {:.1f} MB least by size: {:.2f} and {:.2f} times; "
               "{} columns, {} relationships; records of {} (element), {} (column), {} (relationship) bytes\n",
               static_cast<double>(records.held) / 1e6, static_cast<double>(records.least) / 1e6,
               static_cast<double>(records.held) / 1e6 / decoded_mb,
               static_cast<double>(records.least) / 1e6 / decoded_mb, import_columns, import_relationships,
               sizeof(quav::core::model::Element), sizeof(quav::core::model::Column),
               sizeof(quav::core::merge::ImportRelationship));
    fmt::print("{}", quav::bench::import_account_lines(import_account));
    fmt::print("pasted {:5.2f} MB TSV {:8.1f} ms  read and mapped (goal < 1000 ms)\n",
               static_cast<double>(pasted.size()) / 1e6, paste * 1e3);
    return 0;
}
