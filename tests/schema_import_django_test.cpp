// Schema import beside Django (Debian's python3-django): the SQL `sqlmigrate` writes for the
// first migration of a small app (tests/fixtures/schema/django_shop) must import as the tables,
// columns, primary keys, nullability and foreign keys of the app's model metadata, join table
// included. tests/support/django_oracle.py makes the migration and reports both. SQLite's SQL
// declares the foreign keys inside CREATE TABLE; PostgreSQL's (from a throwaway server, which
// Django's migration loader consults) adds them afterwards with ALTER TABLE.
#include "core/schema/schema_import.hpp"
#include "support/database_server.hpp"
#include "support/schema_checks.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace quav::core::schema {
namespace {

namespace fs = std::filesystem;
using checks::source_dir;

std::string with_crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST(SchemaImportDjango, SqlmigrateOutputAgreesWithTheModels) {
    ASSERT_TRUE(checks::run_command("/usr/bin/python3 -c 'import django' 2>/dev/null").first)
        << "python3-django is not installed (scripts/setup installs it)";
    const fs::path root = source_dir();
    const std::string oracle_command = "timeout 120 /usr/bin/python3 '" + (root / "tests/support/django_oracle.py").string() + "' '" +
                                       (root / "tests/fixtures/schema/django_shop").string() + "'";
    std::string why;
    auto server = checks::DatabaseServer::start(checks::Engine::postgresql, &why);
    const bool psycopg = checks::run_command("/usr/bin/python3 -c 'import psycopg2' 2>/dev/null").first;
    struct Case {
        const char* engine;
        std::string arguments;
    };
    std::vector<Case> cases = {{"SQLite", ""}};
    if (server && psycopg) {
        cases.push_back({"PostgreSQL", " '" + (server->folder() / "socket").string() + "'"});
    } else {
        std::printf("PostgreSQL left out: %s\n", server ? "python3-psycopg2 is not installed" : why.c_str());
    }
    for (const auto& [engine, arguments] : cases) {
        auto [ok, output] = checks::run_command(oracle_command + arguments + " </dev/null");
        ASSERT_TRUE(ok) << engine << ": " << output;
        auto oracle = base::json::parse(output);
        ASSERT_TRUE(oracle) << engine << ": " << output;
        const checks::SchemaShape expected = checks::oracle_shape(*oracle);
        ASSERT_EQ(expected.tables.size(), 6u) << engine;
        ASSERT_EQ(expected.foreign.size(), 6u) << engine;

        const std::string ddl = (*oracle)["ddl"].get<std::string>();
        ASSERT_EQ(detect_schema_format(ddl), Format::sql) << engine;
        for (const auto& [text, lines] : {std::pair{ddl, "LF"}, std::pair{with_crlf(ddl), "CRLF"}}) {
            auto read = read_schema(text, Format::automatic);
            ASSERT_TRUE(read) << engine << " " << lines << ": " << read.error().text();
            const checks::SchemaShape got = checks::shape_of(*read, checks::TableNames::bare);
            EXPECT_EQ(got.tables, expected.tables) << engine << " " << lines;
            EXPECT_EQ(got.columns, expected.columns) << engine << " " << lines;
            EXPECT_EQ(got.keys, expected.keys) << engine << " " << lines;
            EXPECT_EQ(got.not_null, expected.not_null) << engine << " " << lines;
            EXPECT_EQ(got.foreign, expected.foreign) << engine << " " << lines;
        }
    }
}

} // namespace
} // namespace quav::core::schema
