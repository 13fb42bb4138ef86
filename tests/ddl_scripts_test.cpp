// The DDL writer against real readers of SQL: golden scripts of one fixture in every dialect,
// PostgreSQL and MariaDB running theirs (their information_schema then holds the model's
// tables, columns and keys), and two SQL parsers reading the scripts of the dialects without
// a server here. Also what hostile names, descriptions, defaults and types cannot do.
#include "core/datamodel/ddl.hpp"
#include "core/datamodel/model_derivation.hpp"
#include "core/naming/reserved_words.hpp"
#include "core/edit/apply_edit.hpp"
#include "core/edit/op_reader.hpp"
#include "core/model/document.hpp"
#include "core/model/lookup.hpp"
#include "support/database_server.hpp"
#include "base/test_source_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace dm = quav::core::datamodel;
namespace naming = quav::core::naming;
namespace model = quav::core::model;
using quav::checks::DatabaseServer;
using quav::checks::Engine;

std::filesystem::path source_dir() {
    const char* tree = std::getenv("QUAV_SOURCE_DIR");
    return tree ? tree : QUAV_SOURCE_DIR;
}

// Binary, so that line ends compare byte for byte. A file that cannot be opened reads as empty
// text: a golden script not yet written shows up as a mismatch against nothing.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

model::Model model_from(const std::string& text) {
    auto read = model::read_model_text(text);
    EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().message);
    return read ? *read : model::Model{};
}

model::Model shop() { return model_from(read_text(source_dir() / "tests/fixtures/ddl/shop.json")); }

// With no ids the script covers the whole model, which is what the tests on the shop fixture
// compare; a list of ids narrows it, as the test of derived tables does. A refusal is reported
// here with its detail and becomes an empty script.
std::string ddl(const model::Model& m, dm::SqlDialect dialect, std::vector<std::string> ids = {}) {
    auto script = dm::generate_ddl(m, ids, dialect);
    EXPECT_TRUE(script) << (script ? "" : script.error().detail);
    return script ? *script : std::string();
}

// QUAV_UPDATE_GOLDEN=1 writes the scripts instead of comparing; review the diff before committing.
TEST(DdlScripts, GoldenScriptsOfTheShopFixture) {
    const auto m = shop();
    for (const auto dialect : dm::kSqlDialects) {
        const auto path = source_dir() / fmt::format("tests/fixtures/ddl/shop.{}.sql", dm::dialect_name(dialect));
        const std::string script = ddl(m, dialect);
        // In writing mode nothing is compared, so the test passes whatever the scripts hold.
        if (std::getenv("QUAV_UPDATE_GOLDEN")) {
            std::ofstream(path, std::ios::binary) << script;
            continue;
        }
        EXPECT_EQ(script, read_text(path)) << path;
    }
}

// The status is what pclose gives, a wait status and not a plain exit code, or -1 when the pipe
// could not be opened. Callers ask just whether it is 0.
struct Run {
    int status = 0;
    std::string output;
};

// popen gives one direction, here the command's output, so the input goes through a file. Its name
// carries the process id: test programs running side by side keep apart, while calls within one
// program share the name and must follow one another. Errors are folded into the output, so a
// failing command explains itself in run.output.
Run run_with_input(const std::string& command, const std::string& input) {
    const auto file = std::filesystem::temp_directory_path() / fmt::format("ruvek-ddl-{}.sql", ::getpid());
    // The unnamed stream is destroyed at the end of this line, which flushes and closes the file
    // before the shell opens it.
    std::ofstream(file, std::ios::binary) << input;
    Run run;
    FILE* pipe = ::popen((command + " < '" + file.string() + "' 2>&1").c_str(), "r");
    char buffer[4096];
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    run.status = pipe ? ::pclose(pipe) : -1;
    std::filesystem::remove(file);
    return run;
}

// The statements of a script without its comment lines, NUL-separated for the parser scripts.
// EXEC sp_addextendedproperty and IF SCHEMA_ID are SQL Server's own procedure calls, which
// neither parser reads: they stay golden text.
std::vector<std::string> statements_of(const std::string& script) {
    // Works line by line: a statement gathers lines until one ends in a semicolon. "CREATE TABLE t
    // (", "  id INT" and ");" become one entry of three lines. Lines after the last semicolon are
    // not returned.
    std::vector<std::string> statements;
    std::string current;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("--") || line.starts_with("EXEC sp_addextendedproperty") ||
            line.starts_with("IF SCHEMA_ID") || line.empty())
            continue;
        current += line + "\n";
        if (line.ends_with(";")) {
            statements.push_back(std::move(current));
            current.clear();
        }
    }
    return statements;
}

// Runs one parser over all the statements in a single process and returns its output lines.
// Callers expect one verdict for each statement, in the same order, and compare the counts before
// they index, since errors share the output and a stray warning would add a line.
std::vector<std::string> answers(const std::string& command, const std::vector<std::string>& statements) {
    std::string input;
    // A literal "\0" would convert to an empty string, so the separator is built with a length of
    // one. It goes between statements and not after the last: three statements carry two NULs.
    for (const auto& statement : statements) input += (input.empty() ? "" : std::string(1, '\0')) + statement;
    const auto run = run_with_input(command, input);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream out(run.output);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
}

// Each statement is read by at least one parser: node-sql-parser's T-SQL grammar has no ALTER
// TABLE ... ADD CONSTRAINT, its Hive grammar no three-part names, and Debian's sqlglot reads no
// schema before a REFERENCES table, so one parser alone would leave holes. A statement neither
// reads must be of the last kind (a foreign key to a schema's table in T-SQL), and is golden text.
TEST(DdlScripts, ParsersReadTheScriptsOfDialectsWithoutAServer) {
    const auto m = shop();
    // How one dialect is named to each parser. The names can differ: Databricks is read with the
    // Trino grammar by node-sql-parser and with its own by sqlglot.
    struct Case {
        dm::SqlDialect dialect;
        const char* node_database; // node-sql-parser's name
        const char* sqlglot;       // sqlglot's
    };
    const Case cases[] = {
        {dm::SqlDialect::sql_server, "transactsql", "tsql"},
        {dm::SqlDialect::snowflake, "snowflake", "snowflake"},
        {dm::SqlDialect::databricks, "trino", "databricks"},
    };
    ASSERT_TRUE(std::filesystem::exists(source_dir() / "node_modules/node-sql-parser")) << "run scripts/setup";
    ASSERT_FALSE(run_with_input("/usr/bin/python3 -c 'import sqlglot'", "").status != 0) << "run scripts/setup";
    const auto node = fmt::format("node '{}'", (source_dir() / "tests/support/parse_sql.mjs").string());
    const auto glot = fmt::format("/usr/bin/python3 '{}'", (source_dir() / "tests/support/parse_sql.py").string());
    for (const Case& c : cases) {
        const auto statements = statements_of(ddl(m, c.dialect));
        const auto by_node = answers(fmt::format("{} {}", node, c.node_database), statements);
        const auto by_glot = answers(fmt::format("{} {}", glot, c.sqlglot), statements);
        ASSERT_EQ(by_node.size(), statements.size());
        ASSERT_EQ(by_glot.size(), statements.size());
        std::size_t read = 0;
        for (std::size_t i = 0; i < statements.size(); ++i) {
            if (by_node[i] == "ok" || by_glot[i] == "ok") {
                ++read;
                continue;
            }
            // Three things must hold together for a statement to go unread by both: the SQL Server
            // dialect, an ALTER TABLE, and a reference to a table in sales. Any other unread
            // statement fails with its text and both parsers' answers.
            const bool known_gap = c.dialect == dm::SqlDialect::sql_server && statements[i].starts_with("ALTER TABLE") &&
                                   statements[i].find("REFERENCES sales.") != std::string::npos;
            EXPECT_TRUE(known_gap) << dm::dialect_name(c.dialect) << ": " << statements[i] << "node: " << by_node[i]
                                   << "\nsqlglot: " << by_glot[i];
        }
        // The six tables, the schema where one is written, and the foreign keys.
        EXPECT_GE(read, 8u) << dm::dialect_name(c.dialect);
    }
}

// Runs scripts on the real engines. Both servers are started once for the suite and shared by its
// tests; what separates one test from the next is the fresh database made in SetUp. The helpers
// ask information_schema what a script made, in forms that read alike from both engines.
class DdlOnServer : public ::testing::TestWithParam<Engine> {
protected:
    static void SetUpTestSuite() {
        // An engine that does not start leaves a null pointer and its reason, so its own tests
        // fail with that text while the other engine's tests run.
        for (auto engine : {Engine::postgresql, Engine::mariadb}) {
            std::string why;
            servers()[static_cast<int>(engine)] = DatabaseServer::start(engine, &why);
            reasons()[static_cast<int>(engine)] = why;
        }
    }
    static void TearDownTestSuite() {
        for (int i = 0; i < 2; ++i) servers()[i].reset();
    }
    // Indexed by the Engine value, so the two engines must number 0 and 1; an engine added later
    // needs a larger array here, in reasons() and in the teardown loop.
    static std::unique_ptr<DatabaseServer>* servers() {
        static std::unique_ptr<DatabaseServer> all[2];
        return all;
    }
    static std::string* reasons() {
        static std::string all[2];
        return all;
    }

    void SetUp() override {
        server_ = servers()[static_cast<int>(GetParam())].get();
        // A failed assertion in SetUp makes googletest skip the test body, so the tests use
        // server_ without checking it.
        ASSERT_TRUE(server_) << reasons()[static_cast<int>(GetParam())];
        // MariaDB's schemas are databases: clear the ones a script made before.
        if (GetParam() == Engine::mariadb) {
            // In MariaDB sales lies beside quav, not inside it, so a new quav would leave it
            // standing and tables() would list what an earlier test made. In PostgreSQL schemas
            // belong to the database and go with it.
            for (const char* name : {"sales"}) (void)server_->run_script(fmt::format("DROP DATABASE IF EXISTS {};", name), "");
        }
        server_->fresh_database("quav");
    }

    dm::SqlDialect dialect() const {
        return GetParam() == Engine::postgresql ? dm::SqlDialect::postgres : dm::SqlDialect::my_sql;
    }

    // Lines sorted here, as the two servers collate differently.
    static std::string sorted(const std::string& lines) {
        std::vector<std::string> all;
        std::istringstream in(lines);
        for (std::string line; std::getline(in, line);) all.push_back(line);
        // Byte order, so capitals come first: public.Order stands before public.a in the expected
        // lists.
        std::ranges::sort(all);
        std::string out;
        for (const auto& line : all) out += line + "\n";
        return out;
    }

    // "schema.table" per user table, sorted.
    std::string tables() const {
        // PostgreSQL is asked for everything outside its own schemas, so a table in an unexpected
        // schema shows up. MariaDB is asked for two databases by name, so one that a fixture adds
        // must be named here too. CONCAT is used there because || means OR in MariaDB's default
        // mode.
        return sorted(server_->query(GetParam() == Engine::postgresql
                                  ? "SELECT table_schema || '.' || table_name FROM information_schema.tables "
                                    "WHERE table_schema NOT IN ('pg_catalog', 'information_schema') ORDER BY 1;"
                                  : "SELECT CONCAT(table_schema, '.', table_name) FROM information_schema.tables "
                                    "WHERE table_schema IN ('quav', 'sales') ORDER BY 1;"));
    }

    std::string columns_of(std::string_view schema, std::string_view table) const {
        // Lines follow the order of the columns in the table, so the tests also check where a
        // derived key column was put.
        return server_->query(fmt::format("SELECT column_name FROM information_schema.columns WHERE table_schema = '{}' "
                                          "AND table_name = '{}' ORDER BY ordinal_position;",
                                          schema, table));
    }

    // "table: column" per primary-key column and per foreign-key column, sorted.
    std::string keys() const {
        // The constraint name alone does not identify a key: MariaDB calls every primary key
        // PRIMARY, so schema and table join too, or the keys of one table would pair with the
        // columns of another. The schema list serves both engines, quav for MariaDB and public for
        // PostgreSQL.
        return sorted(server_->query(
            "SELECT CONCAT(k.table_name, ': ', t.constraint_type, ' ', k.column_name) FROM "
            "information_schema.key_column_usage k JOIN information_schema.table_constraints t ON "
            "t.constraint_name = k.constraint_name AND t.table_schema = k.table_schema AND t.table_name = k.table_name "
            "WHERE k.table_schema IN ('quav', 'public', 'sales') ORDER BY 1;"));
    }

    std::string default_schema() const { return GetParam() == Engine::postgresql ? "public" : "quav"; }

    // Borrowed from servers() for one test; the suite keeps ownership.
    DatabaseServer* server_ = nullptr;
};

std::string engine_name(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::postgresql ? "postgresql" : "mariadb";
}

TEST_P(DdlOnServer, TheGoldenScriptMakesTheModelsTablesAndKeys) {
    const auto m = shop();
    const auto run = server_->run_script(ddl(m, dialect()));
    ASSERT_TRUE(run.ok) << run.output;
    const std::string d = default_schema();
    EXPECT_EQ(tables(), fmt::format("{0}.Order\n{0}.a\n{0}.b\n{0}.customer_order\nsales.customers\nsales.orders\n", d));
    // The measure stays out; the entity got its key column in front.
    EXPECT_EQ(columns_of("sales", "orders"), "order_id\ncustomer_id\namount\nstatus\nplaced_at\n");
    EXPECT_EQ(columns_of(d, "customer_order"), "customer_order_id\norder_date\ntotal\n");
    EXPECT_EQ(keys(), "Order: PRIMARY KEY id\n"
                      "a: FOREIGN KEY b_id\n"
                      "a: PRIMARY KEY id\n"
                      "b: FOREIGN KEY a_id\n"
                      "b: PRIMARY KEY id\n"
                      "customer_order: PRIMARY KEY customer_order_id\n"
                      "customers: PRIMARY KEY customer_id\n"
                      "orders: FOREIGN KEY customer_id\n"
                      "orders: PRIMARY KEY order_id\n");
    const std::string description =
        GetParam() == Engine::postgresql
            ? "SELECT obj_description('sales.orders'::regclass, 'pg_class');"
            : "SELECT table_comment FROM information_schema.tables WHERE table_name = 'orders';";
    EXPECT_EQ(server_->query(description), "Customer's orders\n");
    // The customer goes in first, as the order's foreign key refers to it. The order leaves status
    // out, so the "new" read back below is the column's default at work.
    EXPECT_TRUE(server_->run_script("INSERT INTO sales.customers (customer_id, name) VALUES (1, 'A');\n"
                                    "INSERT INTO sales.orders (order_id, customer_id) VALUES (1, 1);\n")
                    .ok);
    EXPECT_EQ(server_->query("SELECT status FROM sales.orders;"), "new\n");
}

// Names, descriptions, defaults and types written to break out of their place in the script:
// the canary table survives, and nothing but the model's own tables appears.
TEST_P(DdlOnServer, HostileTextCannotRunStatementsOfItsOwn) {
    std::string text = R"({"name": "evil\nDROP TABLE canary;\u2028DROP TABLE canary;", "elements": [
        {"id": "t", "kind": "table", "name": "x\nDROP TABLE canary; --", "description": "ends in a backslash \\",
         "columns": [
           {"name": "id", "data_type": "integer", "key": "pk", "description": "it's \\'; DROP TABLE canary; --"},
           {"name": "n", "data_type": "integer", "details": {"default": "0; DROP TABLE canary"}},
           {"name": "m", "data_type": "int, evil int", "details": {"default": "0, evil2 int"}},
           {"name": "q\r\nDROP TABLE canary;", "data_type": "varchar(10)) ; DROP TABLE canary; --",
            "details": {"default": "'a\\'); DROP TABLE canary; --'"}},
           {"name": "p", "data_type": "text", "details": {"default": "$$"}, "description": "$$ DROP TABLE canary $$"},
           {"name": "r", "data_type": "text", "details": {"default": "R_DEFAULT"}, "description": "'), (DROP TABLE canary"},
           {"name": "s", "data_type": "text", "details": {"default": "E'x\\' ''"}, "description": "x' || (SELECT 1) || '"}]},
        {"id": "u", "kind": "table", "name": "y", "columns": [{"name": "x_id", "data_type": "integer"}]}],
      "relationships": [{"id": "r", "kind": "references", "source": "u", "target": "t"},
        {"id": "r2", "kind": "references", "source": "u", "target": "t", "properties": {"columns": "x_id>id,gone>id"}}]})";
    // A back-quote is no quote to PostgreSQL, so the apostrophe inside opens a literal there; to
    // MariaDB it names a column, which must then exist, so MariaDB gets a plain literal instead.
    text.replace(text.find("R_DEFAULT"), 9, GetParam() == Engine::postgresql ? "`a'b`" : "'a''b'");
    const auto m = model_from(text);
    ASSERT_TRUE(server_->run_script("CREATE TABLE canary (id int);\nINSERT INTO canary VALUES (42);\n").ok);
    const std::string script = ddl(m, dialect());
    const auto run = server_->run_script(script);
    // An early error would leave the canary standing too, so the script must run to its end before
    // the canary proves anything.
    ASSERT_TRUE(run.ok) << run.output << script;
    EXPECT_EQ(server_->query("SELECT id FROM canary;"), "42\n");
    const std::string d = default_schema();
    // The hostile table itself (its name holds a line break), y and the canary: nothing else.
    EXPECT_EQ(server_->query(GetParam() == Engine::postgresql
                                 ? "SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public';"
                                 : "SELECT count(*) FROM information_schema.tables WHERE table_schema = 'quav';"),
              "3\n");
    const auto listed = tables();
    EXPECT_NE(listed.find(d + ".canary\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find(d + ".y\n"), std::string::npos) << listed;
    // Just the start of the name is looked for: tables() splits and sorts by line, and the break
    // in this name puts its rest on a line of its own.
    EXPECT_NE(listed.find(d + ".x"), std::string::npos) << listed;
    // The header writes the break in the name as a space, so the whole name stays behind the
    // comment marks of one line.
    EXPECT_NE(script.find("-- x DROP TABLE canary; --.n: DEFAULT left out"), std::string::npos) << script;
}

// A client cuts a line at a NUL (psql) or reads a break inside quotes as the line's end: with
// any such character in a name or a description, the next table's description, which reads as
// SQL once the quotes shift, stays a description.
TEST_P(DdlOnServer, ACutLineCannotRunTheNextDescription) {
    std::vector<std::string> breakers;
    // The control characters below the space without the tab are 31, and the four added after them
    // make 35 rounds. Each string is built from a count and a character because a NUL given as a C
    // string would come out empty.
    for (int c = 0; c < 0x20; ++c)
        if (c != '\t') breakers.emplace_back(1, static_cast<char>(c));
    for (const char* other : {"\x7F", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) breakers.emplace_back(other);
    for (const std::string& breaker : breakers) {
        // For a line feed, with("key") gives "key", a line break, then " placed": the text goes on
        // after the breaker, so a cut there loses the closing quote.
        const auto with = [&](std::string_view text) { return fmt::format("{}{} placed", text, breaker); };
        model::Model m;
        m.name = "m";
        model::Element alpha = model::new_element("a", model::ElementKind::table, with("Alpha"));
        alpha.description = with("Alpha");
        alpha.columns = {{.name = with("id"), .data_type = "integer", .description = with("key")}};
        model::Element beta = model::new_element("b", model::ElementKind::table, "beta");
        // If an earlier literal lost its closing quote, the quote that opens this one would close
        // it instead; then x; ends the statement, DROP TABLE runs and -- hides the leftover quote.
        // That is why alpha, with the broken texts, comes before beta in the model.
        beta.description = "x;DROP TABLE canary;--";
        beta.columns = {{.name = "id", .data_type = "integer", .description = "x;DROP TABLE canary;--"}};
        m.elements = {model::share(alpha), model::share(beta)};
        server_->fresh_database("quav");
        ASSERT_TRUE(server_->run_script("CREATE TABLE canary (id int);\nINSERT INTO canary VALUES (42);\n").ok);
        const std::string script = ddl(m, dialect());
        const auto run = server_->run_script(script);
        // The last byte names the round in a failure: 0 for NUL, 133 for U+0085, 168 for U+2028.
        // Without the unsigned cast, bytes above 127 could print as negative numbers.
        const auto code = static_cast<unsigned char>(breaker.back());
        EXPECT_TRUE(run.ok) << "character ending in " << int(code) << ": " << run.output << script;
        EXPECT_EQ(server_->query("SELECT id FROM canary;"), "42\n") << int(code) << "\n" << script;
        EXPECT_EQ(server_->query(GetParam() == Engine::postgresql
                                     ? "SELECT obj_description('beta'::regclass, 'pg_class');"
                                     : "SELECT table_comment FROM information_schema.tables WHERE table_name = 'beta';"),
                  "x;DROP TABLE canary;--\n")
            << int(code) << "\n" << script;
    }
}

// What a catalogue held as defaults and CHECKs: the plain values go back and run, and a call that
// would run a query of its own stays out of the script, named in its header.
TEST_P(DdlOnServer, CatalogueDefaultsGoBackOnlyAsPlainValues) {
    const bool postgres = GetParam() == Engine::postgresql;
    model::Model m;
    m.name = "m";
    model::Element table = model::new_element("t", model::ElementKind::table, "orders");
    table.columns = {{.name = "id", .data_type = "integer", .key = model::ColumnKey::primary},
                     {.name = "amount", .data_type = "integer"},
                     {.name = "placed", .data_type = postgres ? "timestamp with time zone" : "datetime"},
                     {.name = "code", .data_type = postgres ? "uuid" : "varchar(36)"},
                     {.name = "status", .data_type = "varchar(20)"},
                     {.name = "evil", .data_type = "text"}};
    // Details go to columns by their position in the list above, where id is 0; a column put in
    // between would shift them.
    table.columns[1].details.emplace("default", "0");
    table.columns[1].details.emplace("check", postgres ? "CHECK (amount >= 0)" : "CHECK (`amount` >= 0)");
    table.columns[2].details.emplace("default", postgres ? "now()" : "CURRENT_TIMESTAMP");
    table.columns[3].details.emplace("default", postgres ? "gen_random_uuid()" : "(uuid())");
    table.columns[4].details.emplace("default", postgres ? "'new'::character varying" : "'new'");
    // now() and gen_random_uuid() are calls too and go back, so being a call is not by itself what
    // keeps this one out. query_to_xml runs its text argument as a query; the MariaDB expression
    // holds the same words as a plain string and is left out all the same.
    table.columns[5].details.emplace("default", postgres ? "query_to_xml('DROP TABLE canary',true,true,'')"
                                                         : "(sleep(0) + length('DROP TABLE canary'))");
    m.elements = {model::share(std::move(table))};
    ASSERT_TRUE(server_->run_script("CREATE TABLE canary (id int);\nINSERT INTO canary VALUES (42);\n").ok);
    const std::string script = ddl(m, dialect());
    const auto run = server_->run_script(script);
    ASSERT_TRUE(run.ok) << run.output << script;
    EXPECT_TRUE(server_->run_script("INSERT INTO orders (id) VALUES (1);\n").ok);
    // The id is new and the amount is the one value out of range, so a refusal here comes from the
    // CHECK.
    EXPECT_FALSE(server_->run_script("INSERT INTO orders (id, amount) VALUES (2, -1);\n").ok) << "the CHECK was not written";
    // The insert gave just an id, so the filled columns show their defaults at work; evil is NULL
    // because its default was left out. psql prints truth as t, MariaDB as 1.
    EXPECT_EQ(server_->query("SELECT amount, status, placed IS NOT NULL, code IS NOT NULL, evil IS NULL FROM orders;"),
              postgres ? "0\tnew\tt\tt\tt\n" : "0\tnew\t1\t1\t1\n");
    EXPECT_EQ(server_->query("SELECT id FROM canary;"), "42\n");
    EXPECT_NE(script.find("-- Left out, as they call or name more than plain values and the table's own columns:\n"
                          "--   orders.evil: DEFAULT "),
              std::string::npos)
        << script;
}

TEST_P(DdlOnServer, EveryReservedWordQuotedNamesAColumn) {
    model::Model m;
    m.name = "reserved";
    model::Element table;
    table.id = "t";
    table.kind = model::ElementKind::table;
    table.name = "words";
    // integer, not text: 73 columns of varchar(255) pass MariaDB's row size.
    for (std::string_view word : naming::kReservedWords) table.columns.push_back({.name = std::string(word), .data_type = "integer"});
    m.elements.push_back(model::share(std::move(table)));
    const auto run = server_->run_script(ddl(m, dialect()));
    ASSERT_TRUE(run.ok) << run.output;
    // Order is compared as well as names: the columns come back by position, in the order of
    // kReservedWords.
    std::string expected;
    for (std::string_view word : naming::kReservedWords) expected += fmt::format("{}\n", word);
    EXPECT_EQ(columns_of(default_schema(), "words"), expected);
}

// Applies one edit given as JSON text. apply_edit changes the local copy in place, and its result
// is looked at just for success, so the model comes back from m.
model::Model applied(model::Model m, std::string_view op_text) {
    auto value = quav::base::json::parse(op_text);
    EXPECT_TRUE(value);
    auto op = quav::core::edit::deserialize_op(*value);
    EXPECT_TRUE(op);
    auto done = quav::core::edit::apply_edit(m, std::move(*op));
    EXPECT_TRUE(done) << (done ? "" : done.error().detail);
    return m;
}

// From entities to tables that a real database takes, and back to the same entities.
TEST_P(DdlOnServer, DerivedTablesRunAndMapBackToTheirEntities) {
    // What the names become: "Full Name" turns into full_name; r1 gives customer a column
    // employee_id, named like the key of the table it points at; r2, from employee to itself,
    // cannot use employee_id, which is already that table's key, and gets manager_id from its
    // label.
    auto m = model_from(R"({"name": "crm", "elements": [
        {"id": "c", "kind": "entity", "name": "Customer", "columns": [{"name": "Name", "data_type": "text"}]},
        {"id": "e", "kind": "entity", "name": "Employee", "columns": [{"name": "Full Name"}]}],
      "relationships": [
        {"id": "r1", "kind": "references", "source": "c", "target": "e", "label": "account manager"},
        {"id": "r2", "kind": "references", "source": "e", "target": "e", "label": "manager", "properties": {"optional": "true"}}]})");
    m = applied(std::move(m), fmt::format(R"({{"op":"derive_physical","entities":["c","e"],"dialect":"{}"}})",
                                          dm::dialect_name(dialect())));
    // The model now holds the tables beside their entities; the ids keep the script to the tables.
    std::vector<std::string> table_ids;
    for (const auto& e : m.elements) {
        if (e->kind == model::ElementKind::table) table_ids.push_back(e->id);
    }
    ASSERT_EQ(table_ids.size(), 2u);
    const auto run = server_->run_script(ddl(m, dialect(), table_ids));
    ASSERT_TRUE(run.ok) << run.output;
    EXPECT_EQ(columns_of(default_schema(), "customer"), "customer_id\nname\nemployee_id\n");
    EXPECT_EQ(columns_of(default_schema(), "employee"), "employee_id\nfull_name\nmanager_id\n");
    EXPECT_EQ(keys(), "customer: FOREIGN KEY employee_id\ncustomer: PRIMARY KEY customer_id\n"
                      "employee: FOREIGN KEY manager_id\nemployee: PRIMARY KEY employee_id\n");
    // Boss goes in first and without a manager, which works because r2 is optional and manager_id
    // may be null; the second row then refers to row 1.
    EXPECT_TRUE(server_->run_script("INSERT INTO employee (employee_id, full_name) VALUES (1, 'Boss');\n"
                                    "INSERT INTO employee (employee_id, full_name, manager_id) VALUES (2, 'B', 1);\n")
                    .ok);

    // Counted before the way back: deriving entities from these tables must find the ones they
    // came from and add none.
    const auto entities = std::count_if(m.elements.begin(), m.elements.end(),
                                        [](const auto& e) { return e->kind == model::ElementKind::entity; });
    m = applied(std::move(m), fmt::format(R"({{"op":"derive_logical","tables":["{}","{}"]}})", table_ids[0], table_ids[1]));
    EXPECT_EQ(std::count_if(m.elements.begin(), m.elements.end(),
                            [](const auto& e) { return e->kind == model::ElementKind::entity; }),
              entities);
}

INSTANTIATE_TEST_SUITE_P(Engines, DdlOnServer, ::testing::Values(Engine::postgresql, Engine::mariadb), engine_name);

} // namespace
