/*
 * Feeds short DBML texts to read_dbml and compares what comes out as plain strings. Tables are
 * flattened to one line per column and references to a list of short texts, in which each column
 * name is followed by a comma. The order of the references counts too. The texts cover the plain
 * notation first, then aliases, qualified names, letter case, comments, broken input and line
 * endings.
 */
#include "core/schema/dbml_reader.hpp"

#include "core/schema/schema_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::schema {
namespace {

using List = std::vector<std::string>;

TEST(DbmlReader, ReadsTablesColumnsNotesAndInlineReferences) {
    const auto import = read_dbml(R"(// shop
Table users {
  id int [pk, increment]
  email varchar(255) [not null, note: 'login, lower case']
  tags text[]
  price decimal(10,2) [default: 0]
  created_at timestamp with time zone
  born "timestamp with time zone"
  "First Name" varchar
  notes text
  Note: 'People who buy'
}
Table posts {
  id int [primary key]
  user_id int [ref: > users.id, not null]
  editor_id int [Ref: < users.id]
  twin_id int [ref: - users.id]
  tag_id int [ref: <> tags.id]
  indexes {
    (user_id, id) [pk]
  }
}
)");
    ASSERT_EQ(import.tables.size(), 2u);
    // created_at is missing on purpose: its type has blanks and no quotes, while born has the same
    // type in quotes. The column notes must not be taken for the table's note.
    EXPECT_EQ(describe_columns(import.tables[0]), "id|int|pk|not null\nemail|varchar(255)||not null\ntags|text||null\n"
                                                  "price|decimal(10,2)||null\nborn|timestamp with time zone||null\n"
                                                  "First Name|varchar||null\nnotes|text||null\n");
    EXPECT_EQ(import.tables[0].description, "People who buy");
    EXPECT_EQ(column_named(import.tables[0], "email").description, "login, lower case");
    // The [pk] inside indexes gives no key to user_id or id; id has its key from its own settings.
    EXPECT_EQ(describe_columns(import.tables[1]), "id|int|pk|not null\nuser_id|int||not null\neditor_id|int||null\n"
                                                  "twin_id|int||null\ntag_id|int||null\n");
    // editor_id is written with "<", so its own table becomes the target: users(id) points at
    // posts(editor_id).
    EXPECT_EQ(describe_refs(import), List({"posts(user_id,)>users(id,)n:1", "users(id,)>posts(editor_id,)n:1",
                                           "posts(twin_id,)>users(id,)1:1", "posts(tag_id,)>tags(id,)n:n"}));
}

TEST(DbmlReader, RefLinesBlocksAndAliases) {
    const auto import = read_dbml(R"(Table public.users as U {
  id int
}
Table employees { id int
 manager_id int }
Ref: U.id < posts.user_id
ref name_x: orders.(a, b) > items.(x, y)
Ref: employees.id < employees.manager_id
Ref fk_block {
  a.x > b.y
  c.z > d.w
}
)");
    // U comes back as public.users, the full name of the table it stands for, and a bracketed list
    // keeps its columns in the written order.
    EXPECT_EQ(describe_refs(import), List({"posts(user_id,)>public.users(id,)n:1", "orders(a,b,)>items(x,y,)n:1",
                                           "employees(manager_id,)>employees(id,)n:1", "a(x,)>b(y,)n:1"}));
}

TEST(DbmlReader, QualifiedTargetsKeepEveryPartButTheColumn) {
    const auto import = read_dbml(R"(Table sales.lines {
  order_id int [ref: > sales.orders.id]
}
Ref: sales.lines.sku > stock.items.sku
Ref named: sales.lines.(a, b) > stock."stock items".(x, y)
)");
    // The quotes round "stock items" are gone in the result, but its blank stays and the dot
    // before it still separates the parts.
    EXPECT_EQ(describe_refs(import), List({"sales.lines(order_id,)>sales.orders(id,)n:1", "sales.lines(sku,)>stock.items(sku,)n:1",
                                           "sales.lines(a,b,)>stock.stock items(x,y,)n:1"}));
}

TEST(DbmlReader, KeywordsInAnyCaseAndQuotedNamesWithBlanks) {
    const auto import = read_dbml(R"(TABLE "order items" {
  "line id" int [PK]
  order_id int [REF: > "sales orders".id]
  NOTE: "Lines of an order"
  INDEXES { (order_id) [pk] }
}
table "sales orders" { id int }
REF: "order items"."line id" - "sales orders".id
)");
    ASSERT_EQ(import.tables.size(), 2u);
    EXPECT_EQ(import.tables[0].name, "order items");
    EXPECT_EQ(import.tables[0].description, "Lines of an order");
    EXPECT_EQ(describe_columns(import.tables[0]), "line id|int|pk|not null\norder_id|int||null\n");
    // The inline reference comes first, as references inside tables are read before the
    // free-standing ones.
    EXPECT_EQ(describe_refs(import), List({"order items(order_id,)>sales orders(id,)n:1",
                                           "order items(line id,)>sales orders(id,)1:1"}));
}

TEST(DbmlReader, SlashesInsideQuotesAreNoComment) {
    // The slashes of the address belong to the quoted note and stay. On the next line the comment
    // begins before the apostrophe of "it's", so that apostrophe opens no quote.
    const auto import = read_dbml(R"(Table links {
  url text [note: 'like https://example.com'] // a comment
  id int [pk] // it's the key
}
)");
    ASSERT_EQ(import.tables.size(), 1u);
    EXPECT_EQ(column_named(import.tables[0], "url").description, "like https://example.com");
    EXPECT_EQ(describe_columns(import.tables[0]), "url|text||null\nid|int|pk|not null\n");
}

TEST(DbmlReader, WhatIsNoTable) {
    // In order: nothing at all, a block of another kind, a table without its closing brace, and
    // one whose opening brace is not on the header line.
    const char* texts[] = {
        "",
        "Enum status { active }",
        "Table broken {\n  id int\n",
        "Table late\n{\n id int\n}",
    };
    for (const char* text : texts) EXPECT_TRUE(read_dbml(text).tables.empty()) << text;
    // The unclosed table must not swallow the one after it, although ok begins before any closing
    // brace.
    const auto later = read_dbml("Table broken {\n id int\nTable ok { id int }\n");
    ASSERT_EQ(later.tables.size(), 1u);
    EXPECT_EQ(later.tables[0].name, "ok");
}

TEST(DbmlReader, CrlfTextReadsTheSame) {
    // Holds what line endings could upset: a setting at the end of a line, an inline reference,
    // and a note over several lines.
    const std::string text = "Table a {\n  id int [pk]\n  b_id int [ref: > b.id]\n  Note: '''\n  Spans\n  '''\n}\nTable b { id int [pk] }\n";
    const auto lf = read_dbml(text);
    const auto crlf = read_dbml(with_crlf(text));
    ASSERT_EQ(lf.tables.size(), 2u);
    ASSERT_EQ(crlf.tables.size(), 2u);
    EXPECT_EQ(describe_columns(lf.tables[0]), describe_columns(crlf.tables[0]));
    // Between the ''' marks stand line breaks and indentation as well; the description is expected
    // without them.
    EXPECT_EQ(lf.tables[0].description, "Spans");
    EXPECT_EQ(crlf.tables[0].description, "Spans");
    EXPECT_EQ(describe_refs(lf), describe_refs(crlf));
}

} // namespace
} // namespace quav::core::schema
