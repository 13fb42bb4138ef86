// Schema import beside Django (Debian's python3-django): the SQL `sqlmigrate` writes for the
// first migration of a small app (tests/fixtures/schema/django_shop) must import as the tables,
// columns, primary keys, nullability and foreign keys of the app's model metadata, join table
// included. tests/support/django_oracle.py makes the migration and reports both.
#include "core/schema/schema_import.hpp"
#include "support/schema_checks.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace quav::core::schema {
namespace {

namespace fs = std::filesystem;
using checks::source_dir;

TEST(SchemaImportDjango, SqlmigrateOutputAgreesWithTheModels) {
    if (!checks::run_command("/usr/bin/python3 -c 'import django' 2>/dev/null").first) {
        GTEST_SKIP() << "python3-django is not installed (scripts/setup installs it)";
    }
    const fs::path root = source_dir();
    auto [ok, output] = checks::run_command("timeout 120 /usr/bin/python3 '" + (root / "tests/support/django_oracle.py").string() +
                                            "' '" + (root / "tests/fixtures/schema/django_shop").string() + "' </dev/null");
    ASSERT_TRUE(ok) << output;
    auto oracle = base::json::parse(output);
    ASSERT_TRUE(oracle) << output;
    const checks::SchemaShape expected = checks::oracle_shape(*oracle);
    ASSERT_EQ(expected.tables.size(), 6u);
    ASSERT_EQ(expected.foreign.size(), 6u);

    const std::string ddl = (*oracle)["ddl"].get<std::string>();
    ASSERT_EQ(detect_schema_format(ddl), Format::sql);
    for (const bool crlf : {false, true}) {
        std::string text = ddl;
        if (crlf) {
            text.clear();
            for (const char c : ddl) {
                if (c == '\n') text += '\r';
                text += c;
            }
        }
        auto read = read_schema(text, Format::automatic);
        ASSERT_TRUE(read) << read.error();
        const checks::SchemaShape got = checks::shape_of(*read, checks::TableNames::bare);
        EXPECT_EQ(got.tables, expected.tables) << (crlf ? "CRLF" : "LF");
        EXPECT_EQ(got.columns, expected.columns) << (crlf ? "CRLF" : "LF");
        EXPECT_EQ(got.keys, expected.keys) << (crlf ? "CRLF" : "LF");
        EXPECT_EQ(got.not_null, expected.not_null) << (crlf ? "CRLF" : "LF");
        EXPECT_EQ(got.foreign, expected.foreign) << (crlf ? "CRLF" : "LF");
    }
}

} // namespace
} // namespace quav::core::schema
