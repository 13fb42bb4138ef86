/*
 * Checks that reading a page as text gives the same records as parsing it into a tree and
 * converting each item. It also pins down odd input, such as repeated members and wrong kinds, and
 * what happens to records already in the vector when a page holds no list or is broken.
 */
#include "base/json/full_value.hpp"
#include "core/sources/alation_records.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::sources {
namespace {

TEST(AlationRecords, PagesReadAsTheTreeReadsThem) {
    const std::string_view page = R"([
        {"id":10,"ds_id":"1","key":"1.public.orders","name":"orders","title":"Orders","description":"<p>x</p>",
         "schema_name":"public","custom_fields":[{"field_name":"Data Steward","value":[{"name":"Ana"},{"oid":8}]}],
         "ignored":{"deep":[[[{"a":1}]]]}},
        {"id":1.5,"ds_id":{"a":[1,true]},"key":7,"name":null,"title":"first","title":"second"},
        "not an object",
        {"table_id":12,"name":"ID","column_type":"INT","nullable":false,"description":"d"},
        {"table_id":null,"nullable":"no","nullable":false,"nullable":1}
    ])";
    // The record already present shifts the page's tables by one, hence tables[at + 1] against
    // columns[at] below.
    std::vector<AlationTable> tables{AlationTable{.id = "kept"}};
    std::vector<AlationColumn> columns;
    ASSERT_EQ(read_alation_page(page, tables), 5U);
    ASSERT_EQ(read_alation_page(page, columns), 5U);
    const auto tree = base::json::parse(page);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tables.size(), 6U);
    EXPECT_EQ(tables[0].id, "kept");
    for (std::size_t at = 0; at < 5; ++at) {
        EXPECT_EQ(tables[at + 1], alation_table((*tree)[at])) << at;
        EXPECT_EQ(columns[at], alation_column_record((*tree)[at])) << at;
    }
    // The second steward value has no name and still yields an entry, an empty one.
    EXPECT_EQ(tables[1].people, (std::vector<std::string>{"Ana", ""}));
    EXPECT_EQ(tables[1].ds_id, "1");
    EXPECT_EQ(tables[2].id, "1.5");
    EXPECT_EQ(tables[2].ds_id, R"({"a":[1,true]})");
    EXPECT_EQ(tables[2].key, "");
    EXPECT_EQ(tables[2].title, "second");
    EXPECT_FALSE(columns[3].nullable);
    EXPECT_EQ(columns[3].table_id, "12");
    // The members run "no", false, 1; the last is no boolean, so the column ends up nullable.
    EXPECT_TRUE(columns[4].nullable);
    EXPECT_EQ(columns[4].table_id, "");
}

TEST(AlationRecords, AnswersThatAreNoListOrNoJson) {
    std::vector<AlationColumn> columns{AlationColumn{.name = "kept"}};
    EXPECT_EQ(read_alation_page("null", columns), 0U);
    EXPECT_EQ(read_alation_page(R"({"results":[{"name":"x"}]})", columns), 0U);
    // The first item is complete before the text breaks off, so this shows that it is taken back
    // out.
    const auto broken = read_alation_page(R"([{"name":"x"},)", columns);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().text(), base::json::parse(R"([{"name":"x"},)").error().text());
    EXPECT_EQ(columns, (std::vector<AlationColumn>{AlationColumn{.name = "kept"}}));
}

} // namespace
} // namespace quav::core::sources
