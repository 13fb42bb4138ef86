/*
 * Pins the edge cases of the shared text helpers with small literal inputs, each case independent
 * of the others. Only the line cursor carries state between calls, so its expectations must stay
 * in reading order.
 */
#include "base/json/full_value.hpp"
#include "core/connectors/text_routines.hpp"

#include <gtest/gtest.h>

namespace quav::core::connectors {
namespace {

TEST(TextRoutines, IdentifiersAndSplits) {
    EXPECT_EQ(trim_identifier_quotes("[dbo]"), "dbo");
    EXPECT_EQ(trim_identifier_quotes("`\"x\"`"), "x");
    // The leading space shields the first quote, while the closing quote still goes: white space
    // is not trimmed here.
    EXPECT_EQ(trim_identifier_quotes(" \"x\""), " \"x");
    EXPECT_EQ(trim_identifier_quotes("\"'[]`"), "");
    EXPECT_EQ(split_trimmed_texts(" a . b..c ", '.'), (std::vector<std::string_view>{"a", "b", "c"}));
    EXPECT_EQ(split_texts(" a . b..c.", '.'), (std::vector<std::string_view>{" a ", " b", "", "c", ""}));
    // Empty text gives one empty piece, not an empty list.
    EXPECT_EQ(split_texts("", '.'), (std::vector<std::string_view>{""}));
    EXPECT_EQ(split_clean_identifiers("[id], \"name\" , ,x", ','), (std::vector<std::string_view>{"id", "name", "x"}));
}

TEST(TextRoutines, CsvHeadersAndColumns) {
    EXPECT_EQ(clean_csv_cells({"  \"Table Name\"", "a'b'"}), (std::vector<std::string>{"Table Name", "a'b'"}));
    // A capital sigma ending a word lowers to the final sigma; inside a word to the plain one.
    EXPECT_EQ(
        normalize_csv_headers({"Table Name", "Is-Nullable", "\xCE\x9F\xCE\xA3\xCE\xA3\xCE\x9F\xCE\xA3", "\tA"}),
        (std::vector<std::string>{"table_name", "is_nullable", "\xCE\xBF\xCF\x83\xCF\x83\xCE\xBF\xCF\x82", "\ta"}));
    const std::vector<std::string> headers{"table_schema", "table_name", "column_name", "data_type", "is_nullable"};
    EXPECT_EQ(find_csv_column(headers, {"table_name", "table", "entity", "object_name", "tablename"}), 1u);
    EXPECT_EQ(find_csv_column(headers, {"column_name", "column", "field", "attribute", "columnname", "name"}), 2u);
    EXPECT_EQ(find_csv_column(headers, {"key", "constraint_type", "is_primary_key", "pk"}), std::nullopt);
    // No header equals a synonym, so a looser match decides. "schema_name" comes first and also
    // contains "name", so a plain containment search would wrongly give 0.
    EXPECT_EQ(find_csv_column({"schema_name", "col_name"},
                              {"column_name", "column", "field", "attribute", "columnname", "name"}),
              1u);
    EXPECT_EQ(find_csv_column({"source_table", "id"}, {"table_name", "table"}), 0u);
    EXPECT_EQ(find_csv_column({"tbl", "col"}, {"table_name", "table"}), std::nullopt);
}

TEST(TextRoutines, SlugsLinesHeadersAndValues) {
    EXPECT_EQ(slugify("Sales Order_v2"), "Sales-Order-v2");
    // The last letter takes two bytes but yields a single "-", since characters are counted, not
    // bytes.
    EXPECT_EQ(slugify("caf\xC3\xA9"), "caf-");
    EXPECT_EQ(slugify(""), "");

    // Two blank lines are skipped. A "\r" is dropped only as part of "\r\n", so the one ending the
    // text stays.
    LineCursor cursor("\n  \t\na,b\r\nx\r");
    EXPECT_EQ(cursor.next_nonblank_line(), "a,b");
    EXPECT_EQ(cursor.next_nonblank_line(), "x\r");
    EXPECT_EQ(cursor.next_nonblank_line(), std::nullopt);

    EXPECT_EQ(normalize_row_header(" \"table-name\" "), "TABLE_NAME");
    // The literal is split because "e" is a hex digit and would otherwise be read as part of the
    // \x9F escape.
    EXPECT_EQ(normalize_row_header("stra\xC3\x9F"
                                   "e"),
              "STRASSE");

    EXPECT_EQ(json_value_text_b(nullptr), "");
    EXPECT_EQ(json_value_text_b("a\"b"), "a\"b");
    EXPECT_EQ(json_value_text_b(true), "true");
    EXPECT_EQ(json_value_text_b(nlohmann::json::array({1, "x"})), "[1,\"x\"]");
}

TEST(TextRoutines, ClockTimes) {
    // Two digits is a minimum width and hours have no upper bound, so 100 prints whole.
    EXPECT_EQ(clock_time_texts({{8, 5}, {17, 30}, {0, 0}, {100, 7}}),
              (std::vector<std::string>{"08:05", "17:30", "00:00", "100:07"}));
    EXPECT_TRUE(clock_time_texts({}).empty());
}

} // namespace
} // namespace quav::core::connectors
