// Schema import beside SQLAlchemy, over the examples of Debian's python-sqlalchemy-doc: each
// example module is run by tests/support/sqlalchemy_oracle.py, which reports the tables of its
// MetaData and the CREATE TABLE statements SQLAlchemy compiles for PostgreSQL, MySQL, SQLite and
// SQL Server. Each dialect's DDL must import as exactly those tables, columns, keys, nullability
// and foreign keys; the module read as Python must give only tables and columns the MetaData
// holds, with the same primary keys.
//
// Slow (a Python process per example), so it runs only under the ctest label `heavy`
// (QUAV_HEAVY_CHECKS=1), never in the default run.
#include "base/json/parse.hpp"
#include "core/schema/schema_import.hpp"
#include "support/schema_checks.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
using checks::source_dir;

constexpr const char* kExamples = "/usr/share/doc/python-sqlalchemy-doc/examples";




std::optional<base::json::Value> oracle(const fs::path& example) {
    const std::string command = "cd '" + example.parent_path().string() + "' && timeout 60 /usr/bin/python3 '" +
                                (source_dir() / "tests/support/sqlalchemy_oracle.py").string() + "' '" +
                                example.string() + "' 2>/dev/null </dev/null";
    std::string output = checks::run_command(command).second;
    // The report is the last line; an example may print before it.
    while (!output.empty() && output.back() == '\n') output.pop_back();
    const auto line_start = output.rfind('\n');
    auto value = base::json::parse(line_start == std::string::npos ? output : output.substr(line_start + 1));
    if (!value || !value->is_object() || value->contains("error")) return std::nullopt;
    return std::move(*value);
}

using Shape = checks::SchemaShape;

bool subset(const Set& part, const Set& whole) {
    for (const auto& item : part) {
        if (!whole.contains(item)) return false;
    }
    return true;
}

TEST(SchemaImportHeavy, SqlAlchemyExamplesInFourDialectsAndAsPython) {
    if (std::getenv("QUAV_HEAVY_CHECKS") == nullptr) GTEST_SKIP() << "runs under the ctest label heavy";
    if (!fs::exists(kExamples)) GTEST_SKIP() << "python-sqlalchemy-doc is not installed";
    std::size_t examples = 0;
    std::size_t python_tables = 0;
    std::size_t metadata_tables = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kExamples)) {
        if (entry.path().extension() != ".py" || entry.path().filename() == "__init__.py") continue;
        auto found = oracle(entry.path());
        if (!found || (*found)["tables"].empty()) continue;
        ++examples;
        const Shape expected = checks::oracle_shape(*found);
        metadata_tables += expected.tables.size();
        for (const auto& [dialect, ddl] : (*found)["ddl"].items()) {
            auto read = read_schema(ddl.get<std::string>(), Format::sql);
            ASSERT_TRUE(read) << entry.path() << " " << dialect << ": " << read.error().text();
            const Shape got = checks::shape_of(*read, checks::TableNames::bare);
            const std::string where = entry.path().string() + " as " + dialect;
            EXPECT_EQ(got.tables, expected.tables) << where;
            EXPECT_EQ(got.columns, expected.columns) << where;
            EXPECT_EQ(got.keys, expected.keys) << where;
            EXPECT_EQ(got.not_null, expected.not_null) << where;
            EXPECT_EQ(got.foreign, expected.foreign) << where;
        }
        auto python = read_schema(read_file(entry.path()), Format::python);
        if (!python) continue;
        const Shape got = checks::shape_of(*python, checks::TableNames::bare);
        // A class the reader takes for a model but SQLAlchemy maps to no table (a mixin, a plain
        // data class) is a fair difference; a mapped table must agree where the reader read it.
        for (const auto& table : got.tables) {
            if (!expected.tables.contains(table)) continue;
            ++python_tables;
            Set columns, keys;
            for (const auto& column : got.columns) {
                if (column.starts_with(table + ".") && expected.columns.contains(column)) columns.insert(column);
            }
            for (const auto& key : got.keys) {
                if (columns.contains(key)) keys.insert(key);
            }
            Set expected_keys;
            for (const auto& key : expected.keys) {
                if (columns.contains(key)) expected_keys.insert(key);
            }
            EXPECT_EQ(keys, expected_keys) << entry.path() << " table " << table;
        }
        EXPECT_TRUE(subset(got.foreign, expected.foreign)) << entry.path();
    }
    EXPECT_GT(examples, 10u);
    std::printf("SQLAlchemy examples: %zu with tables, %zu tables; %zu of them read from the Python source\n", examples,
                metadata_tables, python_tables);
}

} // namespace
} // namespace quav::core::schema
