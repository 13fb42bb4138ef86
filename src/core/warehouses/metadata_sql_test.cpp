#include "core/warehouses/metadata_sql.hpp"

#include <gtest/gtest.h>

namespace quav::core::warehouses {
namespace {

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(SourceSql, ChoosesTheTextByTheWholeLowerCasedProduct) {
    struct Case {
        const char* product;
        const char* first_line_start;
    };
    const std::vector<Case> cases{
        {"Oracle", "-- Oracle:"},     {"ORACLE", "-- Oracle:"},       {" oracle", "-- PostgreSQL"},
        {"MariaDB", "-- PostgreSQL"}, {"postgres", "-- PostgreSQL"},  {"", "-- PostgreSQL"},
        {"SAP HANA", "-- SAP HANA:"}, {"hana", "-- SAP HANA:"},       {"Db2", "-- Db2:"},
        {"mysql", "-- MySQL"},        {"Teradata", "-- Teradata:"},   {"BigQuery", "-- BigQuery:"},
        {"redshift", "-- Redshift:"},
    };
    for (const auto& c : cases) EXPECT_TRUE(source_sql(c.product).starts_with(c.first_line_start)) << c.product;
}

TEST(SourceSql, TextsHaveTheirExactLengthsAndLayout) {
    const std::vector<std::pair<const char*, std::size_t>> lengths{
        {"db2", 953}, {"sap hana", 1007}, {"oracle", 1550}, {"teradata", 912}};
    for (const auto& [product, length] : lengths) {
        const auto text = source_sql(product);
        EXPECT_EQ(text.size(), length) << product;
        EXPECT_TRUE(text.ends_with(";\n")) << product;
        EXPECT_FALSE(text.ends_with(";\n\n")) << product;
    }
    EXPECT_TRUE(source_sql("bigquery").ends_with(";\n\n"));
}

// Every statement that reads the catalogue keeps the server's own schemas out, as its
// siblings do: pgbench alone would otherwise read 91 key columns of pg_catalog.
TEST(SourceSql, KeysViewsAndRoutinesLeaveSystemSchemasOut) {
    const auto postgres = source_sql("postgresql");
    EXPECT_NE(postgres.find("where con.contype in ('p', 'f', 'u', 'c', 'x') and con.conparentid = 0 and n.nspname not "
                            "in ('pg_catalog', 'information_schema') and n.nspname not like 'pg\\_%'"),
              std::string::npos);
    EXPECT_NE(postgres.find("(select 1 from pg_inherits h where h.inhrelid = i.indexrelid) and n.nspname not in "
                            "('pg_catalog', 'information_schema') and n.nspname not like 'pg\\_%'"),
              std::string::npos);
    // Columns come with their declared types (enums, domains, arrays, lengths, precision and
    // scale) from pg_attribute, materialized views' among them; partitions name their table.
    EXPECT_NE(postgres.find("format_type(a.atttypid, a.atttypmod) as data_type"), std::string::npos);
    EXPECT_NE(postgres.find("c.relkind in ('r', 'p', 'v', 'm', 'f') and a.attnum > 0"), std::string::npos);
    EXPECT_NE(postgres.find("pc.relname as parent_table"), std::string::npos);
    EXPECT_EQ(source_sql("redshift").find("relispartition"), std::string::npos);
    // Materialized views' definitions are read as the live import reads them; Redshift has no
    // pg_matviews.
    EXPECT_NE(postgres.find("from pg_matviews;"), std::string::npos);
    EXPECT_EQ(source_sql("redshift").find("pg_matviews"), std::string::npos);
    const auto mysql = source_sql("mysql");
    EXPECT_EQ(count_of(mysql, "not in ('mysql', 'sys', 'information_schema', 'performance_schema')"), 7U);
}

TEST(PostgresCatalogQueries, ListsEachPlatformsStatementsInOrder) {
    const auto labels = [](bool redshift) {
        std::vector<std::string> out;
        for (const auto& query : postgres_catalog_queries(redshift))
            out.push_back(query.label + (query.required ? "!" : ""));
        return out;
    };
    EXPECT_EQ(labels(false),
              (std::vector<std::string>{"tables!", "columns!", "column details", "keys", "indexes", "types", "views",
                                        "materialized views", "functions and procedures", "last scans"}));
    EXPECT_EQ(labels(true),
              (std::vector<std::string>{"tables!", "columns!", "keys", "views", "routines", "recent scans"}));
    // Redshift's pg_proc has no prokind; its pg_proc_info has.
    EXPECT_NE(postgres_catalog_queries(true)[4].sql.find("from pg_proc_info p"), std::string::npos);
    EXPECT_NE(postgres_catalog_queries(false)[8].sql.find("from pg_proc p"), std::string::npos);
    // Only PostgreSQL 16 records when a table was last read.
    EXPECT_EQ(postgres_catalog_queries(false)[9].since_version, 160000U);
    EXPECT_EQ(postgres_catalog_queries(false)[0].since_version, 0U);
}

TEST(BigqueryMetadataQueries, NameTheQualifierAndWindow) {
    const auto queries = bigquery_metadata_queries("my-project", "us", 30);
    ASSERT_TRUE(queries.has_value());
    ASSERT_EQ(queries->size(), 6U);
    for (const auto& query : *queries) {
        EXPECT_NE(query.sql.find("`my-project`.`region-us`.INFORMATION_SCHEMA"), std::string::npos) << query.label;
        EXPECT_FALSE(query.sql.ends_with(";"));
    }
    EXPECT_EQ(count_of((*queries)[4].sql, "interval 30 day"), 2U);
    EXPECT_EQ(count_of((*queries)[5].sql, "interval 30 day"), 1U);
    EXPECT_TRUE((*queries)[0].required);
    EXPECT_FALSE((*queries)[2].required);
    const auto text = source_sql("bigquery");
    EXPECT_EQ(count_of(text, "`my-project`.`region-us`.INFORMATION_SCHEMA"), 9U);
}

// Project and region go between back quotes: a quote or blank in them would end the name and
// let the rest of the text become SQL.
TEST(BigqueryMetadataQueries, RefuseNamesThatCouldLeaveTheBackQuotes) {
    for (const auto& [project, region] : std::vector<std::pair<const char*, const char*>>{
             {"p`; drop table x; --", "us"}, {"p", "us` x"}, {"", "us"}, {"My-Project", "us"}, {"p", "eu west"}}) {
        EXPECT_FALSE(bigquery_metadata_queries(project, region, 1).has_value()) << project << region;
    }
    EXPECT_TRUE(bigquery_metadata_queries("org.com:proj_1", "europe-west3", 1).has_value());
}

} // namespace
} // namespace quav::core::warehouses
