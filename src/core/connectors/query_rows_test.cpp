#include "core/connectors/query_rows.hpp"

#include <gtest/gtest.h>

namespace quav::core::connectors {
namespace {

// Read in line or through the call, a cell reads the same: trimmed of Unicode white space, and
// none when absent, empty, blank or "null" in any case, whatever its length and its ends.
TEST(RowText, CellsAreTrimmedAndNullsAreNoneWhicheverWayTheyAreRead) {
    struct Case {
        std::optional<std::string> cell;
        std::optional<std::string_view> text;
    };
    const Case cases[] = {
        {"orders", "orders"},
        {"x", "x"},
        {"null", std::nullopt},
        {"NuLl", std::nullopt},
        {" null ", std::nullopt},
        {"nulls", "nulls"},
        {"date", "date"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {std::nullopt, std::nullopt},
        {" orders", "orders"},
        {"orders\t", "orders"},
        {"\u00a0orders\u3000", "orders"},
        {"caf\u00e9", "caf\u00e9"},
        {"\u00e9t\u00e9", "\u00e9t\u00e9"},
        {"a\x7f", "a\x7f"},
        {"~a~", "~a~"},
    };
    const std::vector<std::string> columns{"before", "cell"};
    for (const Case& c : cases) {
        const OptionalCells row{"x", c.cell};
        EXPECT_EQ(row_text_at(row, 1), c.text) << c.cell.value_or("(absent)");
        EXPECT_EQ(row_text(columns, row, "CELL"), c.text) << c.cell.value_or("(absent)");
    }
    EXPECT_EQ(row_text_at({"x"}, 1), std::nullopt) << "a short row";
    EXPECT_EQ(row_text_at({"x", "y"}, std::nullopt), std::nullopt) << "a missing column";
}

TEST(SnowflakeDatabases, OnlySnowflakesOwnDatabasesAreDropped) {
    const std::vector<std::string> columns{"created_on", "NAME"};
    struct Case {
        std::optional<std::string> name;
        bool listed;
    };
    const Case cases[] = {
        {"SNOWFLAKE", false},
        {"SNOWFLAKE_SAMPLE_DATA", false},
        {"", false},
        {std::nullopt, false},
        {"SNOWFLAKE_DB", true},
        {"snowflake_sample_data", true},
        {"MY_SNOWFLAKE", true},
        {"snowflake", true},
        {"SNOWFLAKE_SAMPL", true},
    };
    for (const Case& c : cases) {
        const auto name = is_user_snowflake_database({"2024", c.name}, columns);
        EXPECT_EQ(name.has_value(), c.listed) << c.name.value_or("(null)");
        if (c.listed) {
            EXPECT_EQ(name, c.name);
        }
    }
    EXPECT_EQ(is_user_snowflake_database({"x", "SALES"}, {"created_on", "owner"}), std::nullopt);
    EXPECT_EQ(is_user_snowflake_database({"x"}, columns), std::nullopt) << "a short row";
}

TEST(SnowflakeDatabases, LiteralsAreUpperCasedWithQuotesDoubled) {
    EXPECT_EQ(snowflake_database_literals({"o'hare", "Sales", "stra\u00dfe"}),
              (std::vector<std::string>{"'O''HARE'", "'SALES'", "'STRASSE'"}));
}

TEST(RowCells, SqlServerKeepsCharacterDataAndPostgresTurnsNullEmpty) {
    using Type = SqlServerCell::Type;
    EXPECT_EQ(sqlserver_row_cells({{Type::character, "a"}, {Type::character, std::nullopt}, {Type::other, "5"}}),
              (OptionalCells{"a", std::nullopt, std::nullopt}));
    EXPECT_EQ(postgres_row_cells({"a", std::nullopt}), (std::vector<std::string>{"a", ""}));
}

TEST(CatalogPairs, EachPairOnceInByteOrder) {
    const Rows rows{.columns = {"TABLE_CATALOG", "table_schema"},
                    .rows = {{"c1", "s2"}, {"c1", "s1"}, {" c1 ", "s2"}, {"c1"}, {"C0", "NULL"}}};
    EXPECT_EQ(catalog_schema_pairs(rows), (CatalogSchemaPairs{{"C0", ""}, {"c1", ""}, {"c1", "s1"}, {"c1", "s2"}}));
}

struct Scope {
    std::string name;
};

TEST(CatalogQueries, TheFirstRefusedScopeEndsTheList) {
    auto builder = [](const Scope& scope) -> model::CoreResult<std::string> {
        if (scope.name.find(' ') != std::string::npos)
            return std::unexpected(model::CoreError::invalid("'" + scope.name + "' is not a valid catalog name"));
        return "SELECT * FROM " + scope.name + ".information_schema.tables";
    };
    EXPECT_EQ(catalog_query_pairs(std::vector<Scope>{{"main"}, {"dev"}}, builder),
              (QueryPairs{{"main", "SELECT * FROM main.information_schema.tables"},
                          {"dev", "SELECT * FROM dev.information_schema.tables"}}));
    EXPECT_EQ(catalog_query_pairs(std::vector<Scope>{{"main"}, {"bad name"}, {"x y"}}, builder).error().text(),
              "'bad name' is not a valid catalog name");
    EXPECT_EQ(catalog_query_pairs(std::vector<Scope>{}, builder), QueryPairs{});
}

} // namespace
} // namespace quav::core::connectors
