/*
 * Pins down dialect parsing, identifier quoting, the mapping between logical and platform types,
 * and the catalogue JSON built from them. Most tests run a table of inputs through one function
 * and print the input when a row fails, so a new case is usually one more row. The catalogue test
 * compares exact text, so reordering or rewording the presets it spells out, the dialects or the
 * logical types fails it.
 */
#include "core/datamodel/logical_types.hpp"
#include "core/datamodel/modelling_catalogue.hpp"
#include "core/datamodel/sql_dialect.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quav::core::datamodel {
namespace {

TEST(SqlDialect, AliasesReadAfterNormalising) {
    // The rows cover upper case, blanks, hyphens and underscores, alone and together: "MS SQL"
    // loses its blank and matches mssql, and "T-SQL" loses its hyphen and matches tsql.
    const std::pair<const char*, SqlDialect> cases[] = {
        {"PostgreSQL", SqlDialect::postgres}, {"postgres", SqlDialect::postgres},   {"ANSI", SqlDialect::postgres},
        {"", SqlDialect::postgres},           {"   ", SqlDialect::postgres},        {"SQL Server", SqlDialect::sql_server},
        {"sql-server", SqlDialect::sql_server}, {"sql_server", SqlDialect::sql_server}, {"MS SQL", SqlDialect::sql_server},
        {"T-SQL", SqlDialect::sql_server},    {"Azure SQL", SqlDialect::sql_server}, {"Snowflake", SqlDialect::snowflake},
        {"Spark", SqlDialect::databricks},    {"Delta", SqlDialect::databricks},    {"DATABRICKS", SqlDialect::databricks},
        {"MariaDB", SqlDialect::my_sql},      {"my_sql", SqlDialect::my_sql},
    };
    for (const auto& [text, dialect] : cases) {
        auto read = parse_sql_dialect(text);
        // The assertion stops the test before the next line dereferences a result that holds an
        // error.
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(*read, dialect) << text;
    }
    // Every JSON name reads back as its own dialect.
    for (SqlDialect dialect : kSqlDialects) EXPECT_EQ(parse_sql_dialect(dialect_name(dialect)), dialect);
}

// The message carries the text after normalising. In "ÉTÉ-Sql" the ASCII T and S are lowered and
// the hyphen goes, while the bytes of É stay as they were. The tab after "Snowflake" is not among
// the removed separators, so that text matches no alias.
TEST(SqlDialect, UnknownTextsFailShowingTheNormalisedText) {
    const std::pair<const char*, const char*> cases[] = {
        {"Postgres SQL", "unknown SQL dialect 'postgressql'"},
        {"Oracle", "unknown SQL dialect 'oracle'"},
        {"Snowflake\t", "unknown SQL dialect 'snowflake\t'"},
        {"ÉTÉ-Sql", "unknown SQL dialect 'ÉtÉsql'"},
    };
    for (const auto& [text, message] : cases) {
        auto read = parse_sql_dialect(text);
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.error().kind, model::CoreError::Kind::Invalid);
        EXPECT_EQ(read.error().detail, message);
    }
}

TEST(SqlDialect, QuotingWrapsOnlyWhatIsNotPlain) {
    struct Case {
        SqlDialect dialect;
        std::string name;
        std::string quoted;
    };
    // Each dialect's closing character appears inside a name to show the doubling, and sql_server
    // also has an opening bracket, which is not doubled. The name with a NUL is built with an
    // explicit length of 3, since a plain literal would end at the NUL. In the last row the escape
    // byte and the three-byte U+2028 each become one blank, hence two blanks between a and b.
    const Case cases[] = {
        {SqlDialect::postgres, "customer_id", "customer_id"},
        {SqlDialect::postgres, "_tmp1", "_tmp1"},
        // PostgreSQL would fold a bare CustomerId to customerid; the dialects that keep case or
        // ignore it take it bare.
        {SqlDialect::postgres, "CustomerId", "\"CustomerId\""},
        {SqlDialect::postgres, "ORDERS", "\"ORDERS\""},
        {SqlDialect::sql_server, "CustomerId", "CustomerId"},
        {SqlDialect::my_sql, "CustomerId", "CustomerId"},
        {SqlDialect::databricks, "CustomerId", "CustomerId"},
        {SqlDialect::snowflake, "CUSTOMER_ID", "CUSTOMER_ID"},
        {SqlDialect::postgres, "order", "\"order\""},
        {SqlDialect::postgres, "Order", "\"Order\""},
        {SqlDialect::postgres, "Order Date", "\"Order Date\""},
        {SqlDialect::postgres, "2024_sales", "\"2024_sales\""},
        {SqlDialect::postgres, "a\"b", "\"a\"\"b\""},
        {SqlDialect::postgres, "", "\"\""},
        {SqlDialect::snowflake, "été", "\"été\""},
        {SqlDialect::sql_server, "order", "[order]"},
        {SqlDialect::sql_server, "Order Date", "[Order Date]"},
        {SqlDialect::sql_server, "a]b", "[a]]b]"},
        {SqlDialect::sql_server, "a[b", "[a[b]"},
        {SqlDialect::sql_server, "", "[]"},
        {SqlDialect::databricks, "order", "`order`"},
        {SqlDialect::my_sql, "a`b", "`a``b`"},
        // What no line of a script can hold is a blank in the name.
        {SqlDialect::my_sql, "x\nDROP", "`x DROP`"},
        {SqlDialect::postgres, std::string("a\0b", 3), "\"a b\""},
        {SqlDialect::sql_server, "a\x1B\xE2\x80\xA8" "b", "[a  b]"},
    };
    for (const Case& c : cases) EXPECT_EQ(quote_identifier(c.dialect, c.name), c.quoted) << c.name;
}

TEST(LogicalTypes, InferredFromPlatformTypes) {
    // The scale decides for number and numeric: zero or a negative scale gives integer, while a
    // positive one or none gives decimal. DECIMAL(10,0) stays decimal despite its zero scale. The
    // last row has a scale too large for a 32-bit integer and expects integer.
    const std::pair<const char*, const char*> cases[] = {
        {"NUMBER(38,0)", "integer"}, {"number(10)", "integer"},          {"numeric(12, 0)", "integer"},
        {"NUMBER(10,2)", "decimal"}, {"numeric(18, 4)", "decimal"},      {"numeric", "decimal"},
        {"number", "decimal"},       {"DECIMAL(10,0)", "decimal"},       {"numeric(10,-2)", "integer"},
        {"numeric(10,+2)", "decimal"}, {"double precision", "decimal"}, {"timestamp with time zone", "datetime"},
        {"TIME", "datetime"},        {"character varying(20)", "text"}, {"array<string>", "json"},
        {"map<string,int>", "json"}, {"struct<a:int>", "json"},          {"XML", "json"},
        {"bit", "boolean"},          {" BIGINT ", "integer"},            {"", "text"},
        {"uniqueidentifier", "identifier"}, {"smallmoney", "money"},     {"bytea", "binary"},
        {"numeric(10,99999999999)", "integer"},
    };
    for (const auto& [type, logical] : cases) EXPECT_EQ(infer_logical_type(type), logical) << type;
}

TEST(LogicalTypes, MappedPerDialectOrPassedThroughTrimmed) {
    struct Case {
        const char* type;
        SqlDialect dialect;
        const char* mapped;
    };
    // A logical type is recognised whatever its case and outer blanks, so " Integer " maps to
    // bigint for postgres. Varchar(100) is no logical type and comes back trimmed with its capital
    // kept.
    const Case cases[] = {
        {" Integer ", SqlDialect::postgres, "bigint"},     {" Integer ", SqlDialect::snowflake, "number(38,0)"},
        {"", SqlDialect::postgres, "varchar(255)"},         {"", SqlDialect::sql_server, "nvarchar(255)"},
        {" Varchar(100) ", SqlDialect::my_sql, "Varchar(100)"}, {"datetime", SqlDialect::sql_server, "datetime2"},
        {"json", SqlDialect::databricks, "string"},         {"binary", SqlDialect::sql_server, "varbinary(max)"},
        {"identifier", SqlDialect::my_sql, "char(36)"},     {"money", SqlDialect::postgres, "numeric(19,4)"},
    };
    for (const Case& c : cases) EXPECT_EQ(map_logical_type(c.type, c.dialect), c.mapped) << c.type;
    // Mapping then inferring comes back for most cells, but not for all.
    EXPECT_EQ(infer_logical_type(map_logical_type("money", SqlDialect::postgres)), "decimal");
    // Information is lost on the way: as money for postgres turns into numeric(19,4) and reads
    // back as decimal, the Snowflake type for identifier reads back as text.
    EXPECT_EQ(infer_logical_type(map_logical_type("identifier", SqlDialect::snowflake)), "text");
    EXPECT_EQ(infer_logical_type(map_logical_type("datetime", SqlDialect::snowflake)), "datetime");
}

// Only the start and the end of the JSON are compared, so the presets after the second are covered
// just by the checks on naming_presets below. The keys inside each settings object are expected in
// alphabetical order.
TEST(ModellingCatalogue, RepliesPresetsDialectsAndTypesInOrder) {
    const std::string json = modelling_catalogue_json();
    EXPECT_TRUE(json.starts_with(
        R"J({"presets":[{"id":"snake","label":"snake_case (dbt, Databricks, PostgreSQL)","settings":{"columns":"snake",)J"
        R"J("entities":"title","fk_suffix":"_id","max_length":"63","pk":"id","reserved":"1","tables":"snake"}},)J"
        R"J({"id":"kimball","label":"Kimball star schema (dim_ / fct_, surrogate _key)","settings":{"columns":"snake",)J"
        R"J("entities":"title","fk_suffix":"_key","pk":"{table}_key","prefixes":"dim_,fct_,stg_","reserved":"1",)J"
        R"J("tables":"snake"}},)J"))
        << json;
    // The dialects are expected as pairs of dialect_name and dialect_label, in the order of
    // kSqlDialects.
    EXPECT_TRUE(json.ends_with(
        R"J(],"dialects":[["postgres","PostgreSQL"],["sql_server","SQL Server"],["snowflake","Snowflake"],)J"
        R"J(["databricks","Databricks"],["my_sql","MySQL"]],"logical_types":["text","integer","decimal","money",)J"
        R"J("date","datetime","boolean","identifier","binary","json"]})J"))
        << json;
    const auto presets = naming_presets();
    ASSERT_EQ(presets.size(), 5u);
    for (const auto& preset : presets) {
        // The count is the same although the keys differ: the snake preset has max_length where
        // the kimball preset has prefixes, and both come to seven.
        EXPECT_EQ(preset.settings.size(), 7u) << preset.id;
        EXPECT_EQ(preset.settings.at("entities"), "title");
        // No built-in preset may carry the "imported" key.
        EXPECT_FALSE(preset.settings.contains("imported"));
    }
}

} // namespace
} // namespace quav::core::datamodel
