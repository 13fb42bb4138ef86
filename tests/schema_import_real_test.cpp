// Schema import against real databases: the schemas Debian's roundcube-core ships for five
// engines (its package downloaded and unpacked at test time, never installed) are loaded into a
// throwaway PostgreSQL 15 server and into sqlite3, and what the engines' own tools write back
// (pg_dump --schema-only, information_schema as CSV, sqlite3's .schema and its pragmas as CSV)
// is imported and compared, as sets, with the engines' catalogues: tables, columns, nullability,
// primary keys and foreign keys. The MySQL, SQL Server and Oracle files give the same tables and
// the foreign keys they declare.
#include "core/schema/schema_import.hpp"
#include "support/database_server.hpp"
#include "support/schema_checks.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace quav::core::schema {
namespace {

namespace fs = std::filesystem;
using Set = std::set<std::string>;
using checks::lower;
using checks::read_file;

// The command lands between single quotes, so it must not contain one itself: it would end the
// quoting early. Double quotes and pipes are fine. Errors are folded into the output, so a failed
// step can be reported from `second`, and the empty stdin keeps a tool from waiting for input.
std::pair<bool, std::string> run(const std::string& command) {
    return checks::run_command("bash -c '" + command + "' 2>&1 </dev/null");
}

using Catalogue = checks::SchemaShape;

// A failed import is recorded as a non-fatal failure and gives an empty catalogue, so the caller's
// comparison still runs and the remaining formats still get tested.
Catalogue imported(std::string_view text, Format format) {
    auto import = read_schema(text, format);
    EXPECT_TRUE(import) << (import ? "" : import.error().text());
    return import ? checks::shape_of(*import, checks::TableNames::bare) : Catalogue{};
}

// Tab-separated rows of a query, field by field.
std::vector<std::vector<std::string>> rows_of(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Blank lines would otherwise become rows with no fields, and the callers' `row.at(0)`
        // would throw.
        if (line.empty()) continue;
        std::vector<std::string> fields;
        // An empty field in the middle is kept, but one at the end of the line is lost: "a\t\tb"
        // gives three fields, "a\t" gives one. Callers therefore need a non-empty last column.
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) fields.push_back(cell);
        rows.push_back(std::move(fields));
    }
    return rows;
}

// No semicolon at the end: the text is run as a query, with one appended, and also embedded as a
// subquery in the CSV export. Both uses depend on the column order, table then column.
constexpr const char* kPrimaryKeys = R"(select kcu.table_name, kcu.column_name
  from information_schema.table_constraints tc join information_schema.key_column_usage kcu
    on tc.constraint_name = kcu.constraint_name and tc.table_schema = kcu.table_schema
 where tc.constraint_type = 'PRIMARY KEY' and tc.table_schema = 'public')";
// The column order is referencing table and column, then referenced table and column. Two pairs
// share a name, so a subquery use has to rename them.
constexpr const char* kForeignKeys = R"(select kcu.table_name, kcu.column_name, ccu.table_name, ccu.column_name
  from information_schema.table_constraints tc join information_schema.key_column_usage kcu
    on tc.constraint_name = kcu.constraint_name and tc.table_schema = kcu.table_schema
  join information_schema.constraint_column_usage ccu
    on ccu.constraint_name = tc.constraint_name and ccu.table_schema = tc.table_schema
 where tc.constraint_type = 'FOREIGN KEY' and tc.table_schema = 'public')";

// Builds the expected side from the server's own answers, in the same textual form that `shape_of`
// gives an import, so that the two compare with plain equality. A row with too few fields throws
// from `at` instead of being read out of bounds.
Catalogue postgres_catalogue(const checks::DatabaseServer& server, const std::string& database) {
    Catalogue out;
    for (const auto& row : rows_of(server.query("select table_name from information_schema.tables where table_schema = "
                                                "'public' and table_type = 'BASE TABLE';",
                                                database))) {
        out.tables.insert(row.at(0));
    }
    for (const auto& row : rows_of(server.query("select table_name, column_name, is_nullable from "
                                                "information_schema.columns where table_schema = 'public';",
                                                database))) {
        out.columns.insert(row.at(0) + "." + row.at(1));
        // PostgreSQL reports primary key columns as not nullable too, so an import has to count
        // them here even where the script doesn't spell out NOT NULL.
        if (row.at(2) == "NO") out.not_null.insert(row.at(0) + "." + row.at(1));
    }
    for (const auto& row : rows_of(server.query(std::string(kPrimaryKeys) + ";", database))) {
        out.keys.insert(row.at(0) + "." + row.at(1));
    }
    for (const auto& row : rows_of(server.query(std::string(kForeignKeys) + ";", database))) {
        // The fields 0 to 3 become one string, such as "dictionary.user_id>users.user_id".
        out.foreign.insert(row.at(0) + "." + row.at(1) + ">" + row.at(2) + "." + row.at(3));
    }
    return out;
}

// The download is done once and shared by the tests through static pointers. A non-null `sql_`
// means the scripts are unpacked.
class SchemaImportReal : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes running at the same time out of each other's folder.
        folder_ = new fs::path(fs::temp_directory_path() / ("ruvek-roundcube-" + std::to_string(::getpid())));
        fs::create_directories(*folder_);
        const std::string at = folder_->string();
        // apt-get writes into the current directory, hence the `cd` first. The `&&` chain makes
        // the result that of the first step to fail.
        auto download = run("cd " + at + " && apt-get download roundcube-core && dpkg-deb -x roundcube-core_*.deb unpacked");
        if (!download.first) {
            *why_ = "roundcube-core could not be downloaded: " + download.second.substr(0, 300);
            // `folder_` is already set here while `sql_` stays null, so the tear-down still
            // removes the folder and each test stops in SetUp.
            return;
        }
        sql_ = new fs::path(*folder_ / "unpacked/usr/share/roundcube/SQL");
    }
    static void TearDownTestSuite() {
        if (folder_ != nullptr) fs::remove_all(*folder_);
        delete folder_;
        delete sql_;
        folder_ = nullptr;
        sql_ = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can
        // dereference `sql_` unchecked.
        ASSERT_NE(sql_, nullptr) << *why_;
    }
    static std::string schema_file(const char* engine) { return read_file(*sql_ / (std::string(engine) + ".initial.sql")); }

    static inline fs::path* folder_ = nullptr;
    static inline fs::path* sql_ = nullptr;
    static inline std::string* why_ = new std::string("not downloaded");
};

TEST_F(SchemaImportReal, PostgresDumpAndCatalogueCsvAgreeWithTheCatalogue) {
    std::string why;
    auto server = checks::DatabaseServer::start(checks::Engine::postgresql, &why);
    ASSERT_TRUE(server) << why;
    server->fresh_database("roundcube");
    const std::string script = schema_file("postgres");
    auto loaded = server->run_script(script, "roundcube");
    ASSERT_TRUE(loaded.ok) << loaded.output;
    const Catalogue catalogue = postgres_catalogue(*server, "roundcube");
    // Guards against a hollow pass: two empty sets would compare equal.
    ASSERT_GT(catalogue.tables.size(), 10u);
    ASSERT_GT(catalogue.foreign.size(), 10u);

    EXPECT_EQ(imported(script, Format::automatic), catalogue) << "the shipped script";

    // Connects through the server's Unix socket folder. No port is given, since a server started
    // without TCP keeps the default 5432.
    auto dump = run("/usr/lib/postgresql/15/bin/pg_dump --schema-only -h " + (server->folder() / "socket").string() +
                    " -U quav roundcube");
    ASSERT_TRUE(dump.first) << dump.second;
    // Checked apart from the import, so that a wrong guess of the format shows up as such and not
    // as a catalogue mismatch.
    ASSERT_EQ(detect_schema_format(dump.second), Format::sql);
    EXPECT_EQ(imported(dump.second, Format::automatic), catalogue) << "pg_dump --schema-only";

    // One row per column, with its key role and target added. The left joins keep columns that
    // have no key, whose marks become empty strings. The alias lists give the subqueries' repeated
    // column names distinct ones. COPY does its own CSV formatting, so the tab separator `query`
    // sets for psql has no effect on it.
    const std::string csv = server->query(
        "COPY (select c.table_schema, c.table_name, c.column_name, c.data_type, c.is_nullable,"
        " case when pk.column_name is null then '' else 'PRI' end as key,"
        " coalesce(fk.target, '') as references"
        " from information_schema.columns c"
        " left join (" + std::string(kPrimaryKeys) + ") pk (table_name, column_name)"
        "   on pk.table_name = c.table_name and pk.column_name = c.column_name"
        " left join (select f.table_name, f.column_name, f.target_table || '.' || f.target_column as target from (" +
            kForeignKeys + ") f (table_name, column_name, target_table, target_column)) fk"
        "   on fk.table_name = c.table_name and fk.column_name = c.column_name"
        " where c.table_schema = 'public' order by c.table_name, c.ordinal_position) TO STDOUT WITH (FORMAT csv, HEADER);",
        "roundcube");
    ASSERT_EQ(detect_schema_format(csv), Format::csv);
    EXPECT_EQ(imported(csv, Format::automatic), catalogue) << "information_schema as CSV";

    // A second import of the same dump adds and updates nothing: the ids are the same.
    auto first = import_schema_text(dump.second, Format::automatic, "Roundcube");
    auto second = import_schema_text(dump.second, Format::automatic, "Roundcube");
    ASSERT_TRUE(first && second);
    // Equality of the whole results covers the ids as well as the names.
    EXPECT_EQ(*first, *second);

    // The other engines' scripts declare the same tables and foreign keys; SQL Server's leaves
    // two of them to a trigger or to nothing.
    Set without_two = catalogue.foreign;
    without_two.erase("contactgroupmembers.contact_id>contacts.contact_id");
    without_two.erase("dictionary.user_id>users.user_id");
    // The pairs point at sets that outlive the loop, which saves copying them.
    const std::pair<const char*, const Set*> engines[] = {
        {"mysql", &catalogue.foreign}, {"oracle", &catalogue.foreign}, {"mssql", &without_two}};
    for (const auto& [engine, foreign] : engines) {
        const Catalogue other = imported(schema_file(engine), Format::automatic);
        // Columns, nullability and primary keys are left out of the comparison for these engines.
        EXPECT_EQ(other.tables, catalogue.tables) << engine;
        EXPECT_EQ(other.foreign, *foreign) << engine;
    }
}

TEST_F(SchemaImportReal, SqliteSchemaAndPragmasAgreeWithTheCatalogue) {
    ASSERT_TRUE(run("command -v sqlite3").first) << "sqlite3 is not installed";
    const std::string database = (*folder_ / "roundcube.sqlite").string();
    const std::string script = (*sql_ / "sqlite.initial.sql").string();
    // `-bail` stops at the first failing statement, so a half-loaded schema fails the assertion
    // below.
    auto loaded = run("sqlite3 -bail " + database + " \".read " + script + "\"");
    ASSERT_TRUE(loaded.first) << loaded.second;
    auto schema = run("sqlite3 " + database + " .schema");
    ASSERT_TRUE(schema.first) << schema.second;
    // The queries go in files: sqlite3 reads them with ".read", clear of any shell quoting.
    const fs::path columns_query = *folder_ / "columns.sql";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // sqlite3 reads it. `pk` is a column's 1-based place in the primary key, or 0: a key (a, b)
    // gives 1 and 2, both mapped to 1. SQLite can report `notnull` as 0 for a key column, so key
    // membership also counts as not nullable.
    std::ofstream(columns_query) << "select m.name as table_name, p.name as column_name, p.type as data_type,"
                                    " case when p.\"notnull\" = 1 or p.pk > 0 then 'NO' else 'YES' end as is_nullable,"
                                    " case when p.pk > 0 then 1 else 0 end as pk"
                                    " from sqlite_master m join pragma_table_info(m.name) p"
                                    " where m.type = 'table' and m.name not like 'sqlite_%' order by m.name, p.cid;\n";
    const fs::path keys_query = *folder_ / "keys.sql";
    // "from", "table" and "to" are SQL keywords and need their double quotes.
    std::ofstream(keys_query) << "select m.name, f.\"from\", f.\"table\", f.\"to\" from sqlite_master m"
                                 " join pragma_foreign_key_list(m.name) f where m.type = 'table';\n";
    auto pragmas = run("sqlite3 -csv -header " + database + " \".read " + columns_query.string() + "\"");
    ASSERT_TRUE(pragmas.first) << pragmas.second;
    // The separator is quoted, or the shell would take it for a pipe.
    auto keys = run("sqlite3 -separator \"|\" " + database + " \".read " + keys_query.string() + "\"");
    ASSERT_TRUE(keys.first) << keys.second;

    Catalogue catalogue = imported(pragmas.second, Format::csv);
    for (const auto& line : rows_of(keys.second)) {
        // These lines hold no tabs, so `rows_of` returns each as a single field, which is then
        // split at the bars: "a|b|c|d" becomes "a.b>c.d". A key declared without its parent column
        // would end in an empty field, leaving three parts, and `at(3)` would throw.
        const auto& row = line.at(0);
        std::vector<std::string> parts;
        std::istringstream cells(row);
        std::string cell;
        while (std::getline(cells, cell, '|')) parts.push_back(cell);
        catalogue.foreign.insert(parts.at(0) + "." + parts.at(1) + ">" + parts.at(2) + "." + parts.at(3));
    }
    ASSERT_GT(catalogue.tables.size(), 10u);
    ASSERT_GT(catalogue.foreign.size(), 10u);
    EXPECT_EQ(imported(schema.second, Format::automatic), catalogue) << ".schema";
    EXPECT_EQ(imported(read_file(script), Format::automatic), catalogue) << "the shipped script";
}

} // namespace
} // namespace quav::core::schema
