/*
 * Reads small dictionaries and compares the tables with compact descriptions from the shared test
 * helpers. Between them the cases cover delimiter choice, header matching, quoting, key words,
 * references, skipped rows and both kinds of line ending.
 */
#include "core/schema/csv_reader.hpp"

#include "core/schema/schema_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::schema {
namespace {

using List = std::vector<std::string>;

TEST(CsvReader, ReadsTheDialogSample) {
    const auto import = read_csv_schema("table_name,column_name,data_type,is_nullable\norders,id,bigint,NO\n"
                                        "orders,customer_id,int,YES\n");
    ASSERT_EQ(import.tables.size(), 1u);
    EXPECT_EQ(import.tables[0].name, "orders");
    // One line per column: name, type, key and nullability, with the key part empty for an
    // ordinary column.
    EXPECT_EQ(describe_columns(import.tables[0]), "id|bigint||not null\ncustomer_id|int||null\n");
}

TEST(CsvReader, DelimitersAndHeaderNames) {
    struct Case {
        const char* text;
        const char* columns;
    };
    // In the tab case the comma of "a,b" is part of the name, since only the header line decides
    // the delimiter. "src_data_type" is found by its ending, and "table_schema" goes to the schema
    // field without disturbing the table.
    const Case cases[] = {
        {"Table Name;Column Name;Data Type\nt;a;int\n", "a|int||null\n"},
        {"table_name\tcolumn_name\tdata_type\nt\ta,b\tint\n", "a,b|int||null\n"},
        {"table;column,type\nt;x,int\n", "|||null\n"}, // one of each: commas, and "table;column" is no field
        {"\"TABLE-NAME\",\"Column_Name\",\"src_data_type\"\nt,a,int\n", "a|int||null\n"},
        {"table_schema,table_name,column_name,data_type,is_nullable\ns,t,a,int,NO\n", "a|int||not null\n"},
    };
    for (const auto& c : cases) {
        const auto import = read_csv_schema(c.text);
        // An import without tables is given a description of its own, which is what the case with
        // the unsplit "table;column" header expects.
        const std::string described = import.tables.empty() ? "|||null\n" : describe_columns(import.tables[0]);
        EXPECT_EQ(described, c.columns) << c.text;
    }
}

TEST(CsvReader, QuotedValuesFollowRfc4180) {
    // The comma in the bare `decimal(10,2)` is held by its brackets, the one in the description by
    // its quotes, and the apostrophe in the third row opens nothing.
    const auto import = read_csv_schema(
        "table,column,type,description\n"
        "t,a,decimal(10,2),plain\n"
        "t,b,\"varchar(20)\",\"says \"\"hello\"\", then\nmore\"\n"
        "t,c,int,O'Brien's column\n"
        "t,d,int,last\n");
    ASSERT_EQ(import.tables.size(), 1u);
    EXPECT_EQ(describe_columns(import.tables[0]), "a|decimal(10,2)||null\nb|varchar(20)||null\nc|int||null\nd|int||null\n");
    EXPECT_EQ(column_named(import.tables[0], "b").description, "says \"hello\", then\nmore");
    EXPECT_EQ(column_named(import.tables[0], "c").description, "O'Brien's column");
}

TEST(CsvReader, KeyValues) {
    const std::pair<const char*, const char*> cases[] = {
        {"PRIMARY KEY", "pk"}, {"pk", "pk"}, {"Y", "pk"},   {"true", "pk"},       {"PRI", "pk"}, {"1", "pk"},
        {"0", ""},             {"MUL", ""},  {"N", ""},     {"unique", ""},       {"FOREIGN KEY", "fk"},
        {"fk", "fk"},          {"pk,fk", "pk"},
    };
    for (const auto& [value, key] : cases) {
        // The value is quoted so that the comma of "pk,fk" does not split it into two fields.
        const auto import = read_csv_schema(std::string("table,column,key,nullable\nt,a,\"") + value + "\",YES\n");
        ASSERT_EQ(import.tables.size(), 1u);
        EXPECT_EQ(import.tables[0].columns[0].key, key) << value;
        // Each row says YES to nullable, so a not-null result can only come from the primary key.
        EXPECT_EQ(import.tables[0].columns[0].nullable, std::string(key) != "pk") << value;
    }
}

TEST(CsvReader, ReferencesSchemasAndSkippedRows) {
    // Four rows add nothing: one has no column, one no table, one stops before the column and one
    // is blank. The last row is short too, but only its reference is missing, so it counts. The
    // repeated customer_id is not merged, which makes four columns and three references.
    const auto import = read_csv_schema("schema,table,column,references\n"
                                        "Sales,Orders,customer_id,customers.id\n"
                                        "sales,Orders,region_id,sales.regions.id\n"
                                        "sales,Orders,owner,people\n"
                                        "sales,Orders,,x\n"
                                        "sales,,a\n"
                                        "sales,Orders\n"
                                        "\n"
                                        "sales,Orders,customer_id\n");
    ASSERT_EQ(import.tables.size(), 1u);
    EXPECT_EQ(import.tables[0].schema, "Sales");
    EXPECT_EQ(import.tables[0].columns.size(), 4u);
    EXPECT_EQ(describe_refs(import), List({"sales.orders(customer_id,)>customers(id,)", "sales.orders(region_id,)>sales.regions(id,)",
                                           "sales.orders(owner,)>people()"}));
}

TEST(CsvReader, ALeadingHeaderAloneOrNoTableFieldGivesNothing) {
    // The second text does have a column header, since "name" is one of its names, but nothing
    // that names a table.
    EXPECT_TRUE(read_csv_schema("table_name,column_name\n").tables.empty());
    EXPECT_TRUE(read_csv_schema("id,name\n1,x\n").tables.empty());
    EXPECT_TRUE(read_csv_schema("").tables.empty());
}

TEST(CsvReader, CrlfTextReadsTheSame) {
    const std::string text = "table,column,type,key\norders,id,int,PRI\norders,\"note\",\"text,\nlong\",\n";
    const auto lf = read_csv_schema(text);
    const auto crlf = read_csv_schema(with_crlf(text));
    ASSERT_EQ(lf.tables.size(), 1u);
    ASSERT_EQ(crlf.tables.size(), 1u);
    EXPECT_EQ(describe_columns(lf.tables[0]), "id|int|pk|not null\nnote|text,\nlong||null\n");
    // The CRLF between records is dropped, while the one inside the quoted type is part of the
    // value and stays.
    EXPECT_EQ(describe_columns(crlf.tables[0]), "id|int|pk|not null\nnote|text,\r\nlong||null\n");
}

} // namespace
} // namespace quav::core::schema
