/*
 * Checks the JSON reader on each shape it accepts, then the YAML parser, whose values take the
 * same form. The JSON tests pass through read() and compare columns and references as texts, so
 * order and spelling are checked along with content. The YAML tests cover scalar types, the
 * single-document rule and the limits on size and depth.
 */
#include "base/json/full_value.hpp"
#include "core/schema/json_reader.hpp"

#include "base/json/parse.hpp"
#include "core/schema/schema_test_support.hpp"
#include "core/schema/yaml_value.hpp"

#include <gtest/gtest.h>

namespace quav::core::schema {
namespace {

using List = std::vector<std::string>;

// Text that does not parse is recorded as a failure and gives an empty import, so the test goes on
// without reaching into a missing value.
SchemaImport read(std::string_view json) {
    auto value = base::json::parse(json);
    EXPECT_TRUE(value) << json;
    return value ? read_json_schema(*value) : SchemaImport{};
}

TEST(JsonReader, DefinitionsInKeyOrderWithTypesKeysAndReferences) {
    const auto import = read(R"({"$defs": {
      "Order": {"required": ["total"], "properties": {
        "total": {"type": "number"},
        "id": {"type": "string", "format": "uuid"},
        "customer": {"$ref": "#/$defs/Customer"},
        "lines": {"type": "array", "items": {"$ref": "#/$defs/OrderLine"}},
        "tags": {"type": "array", "items": {"type": "string"}},
        "meta": {"type": "object", "properties": {"a": {"type": "string"}}},
        "note": {"type": ["string", "null"]},
        "either": {"type": ["integer", "string"]},
        "ID": {"type": "integer"},
        "code": {"type": "string", "x-primary-key": true}}},
      "Customer": {"description": "Buyers", "properties": {"id": {"type": "integer"}}},
      "OrderLine": {"properties": {"sku": {"type": "string"}}}},
      "definitions": {"Ignored": {"properties": {"x": {}}}}})");
    // "Ignored" is absent because "definitions" is not asked when "$defs" is there.
    ASSERT_EQ(import.tables.size(), 3u);
    EXPECT_EQ(import.tables[0].name, "Customer");
    EXPECT_EQ(import.tables[0].description, "Buyers");
    EXPECT_EQ(import.tables[1].name, "Order");
    // Byte order puts capitals first, so "ID" comes before "code". The bar inside "integer|string"
    // belongs to the type, not to the layout of the line.
    EXPECT_EQ(describe_columns(import.tables[1]),
              "ID|integer||null\ncode|string|pk|null\ncustomer|Customer||null\neither|integer|string||null\n"
              "id|string(uuid)|pk|null\nlines|array||null\nmeta|object||null\nnote|string||null\ntags|array||null\n"
              "total|number||not null\n");
    // The plain reference starts at "order"; the list "lines" is turned round and starts at
    // "OrderLine". "tags" gives none, as its items point nowhere.
    EXPECT_EQ(describe_refs(import), List({"order(customer,)>Customer()", "OrderLine()>order()n:1 lines"}));
}

TEST(JsonReader, WhichDefinitionsAreRead) {
    EXPECT_EQ(read(R"({"components": {"schemas": {"Pet": {"properties": {"id": {}}}}}})").tables.size(), 1u);
    // The null "$defs" hides "definitions", and the later walk over an object of tables does not
    // take that member either, since "A" has no type.
    EXPECT_TRUE(read(R"({"$defs": null, "definitions": {"A": {"properties": {"id": {}}}}})").tables.empty());
    const auto person = read(R"({"title": "Person", "properties": {"name": {"type": "string"}}})");
    ASSERT_EQ(person.tables.size(), 1u);
    EXPECT_EQ(person.tables[0].name, "Person");
}

TEST(JsonReader, TableListsWithColumnTextsAndObjects) {
    const auto import = read(R"({"tables": [
      {"name": "sales.orders", "columns": ["id int pk", "customer_id int ref: customers.id", "note text not null",
                                           "total numeric references ledger.amount", "code text default 'pkg'",
                                           "prefix text", "x int REF>customers"]},
      {"table": "customers", "note": "Buyers", "fields": [
        {"name": "email", "type": "text", "nullable": "NO"},
        {"name": "nick", "type": "text", "nullable": "no"},
        {"name": "phone", "dataType": "text", "required": "Yes"},
        {"name": "id", "type": "int", "key": "PK"},
        {"type": "int", "ref": "orders.id"}]},
      {"name": "", "columns": ["a int"]}],
      "refs": [{"from": "orders.customer_id", "to": "customers.id", "cardinality": "n:1"}, {"from": "orders", "to": "customers"}]})");
    // The third entry has an empty name and is skipped.
    ASSERT_EQ(import.tables.size(), 2u);
    EXPECT_EQ(import.tables[0].schema, "sales");
    // "code" stays without a key although its default contains "pk", and "prefix" yields no
    // reference.
    EXPECT_EQ(describe_columns(import.tables[0]),
              "id|int|pk|not null\ncustomer_id|int||null\nnote|text||not null\ntotal|numeric||null\ncode|text||null\n"
              "prefix|text||null\nx|int||null\n");
    EXPECT_EQ(import.tables[1].description, "Buyers");
    // "NO" makes "email" not null while "no" leaves "nick" nullable; the fifth field has no name
    // and gives no column.
    EXPECT_EQ(describe_columns(import.tables[1]), "email|text||not null\nnick|text||null\nphone|text||not null\nid|int|pk|not null\n");
    // References found in columns come first, in reading order, then those of the "refs" list. The
    // nameless field still leaves its link to "orders", with an empty column.
    EXPECT_EQ(describe_refs(import),
              List({"sales.orders(customer_id,)>customers(id,)", "sales.orders(total,)>ledger(amount,)",
                    "sales.orders(x,)>customers()", "customers(,)>orders(id,)", "orders(customer_id,)>customers(id,)n:1",
                    "orders(,)>customers(,)"}));
}

TEST(JsonReader, AnObjectOfTablesOnlyWhenItsMembersLookLikeColumns) {
    const auto users = read(R"({"users": {"id": "int pk", "email": "text", "description": "People"}})");
    ASSERT_EQ(users.tables.size(), 1u);
    EXPECT_EQ(users.tables[0].description, "People");
    // "email" comes before "id" by key order, and "description" is not taken for a column.
    EXPECT_EQ(describe_columns(users.tables[0]), "email|text||null\nid|int|pk|not null\n");
    // None of these texts begins with a type word: "tsc" and "node" are not in the set, and
    // "^18.0.0" does not begin with a letter.
    const auto package = read(R"({"name": "app", "version": "1.0.0", "keywords": ["a", "b"], "files": ["dist"],
      "scripts": {"build": "tsc -p .", "test": "node --test"}, "dependencies": {"react": "^18.0.0"},
      "repository": {"type": "git", "url": "https://example.com/x.git"}})");
    // "repository" has a "type": one object that could be a column of a table is no table.
    for (const auto& table : package.tables) EXPECT_NE(table.name, "scripts");
    EXPECT_LE(package.tables.size(), 1u);
    const auto entry = read(R"([{"name": "users", "id": "int"}])");
    ASSERT_EQ(entry.tables.size(), 1u);
    // With no "columns" the entry's own members are read, its "name" among them.
    EXPECT_EQ(describe_columns(entry.tables[0]), "id|int||null\nname|users||null\n");
}

TEST(YamlValue, ReadsOneDocumentByTheCoreSchema) {
    // In the core schema "yes" is a text, 012 is decimal twelve, 0x1F is 31, and quotes keep '7' a
    // text.
    auto value = parse_yaml_value("a: yes\nb: true\nc: 012\nd: 0x1F\ne: 1.5e3\nf: ~\ng: '7'\nh: [1, two]\n");
    ASSERT_TRUE(value) << value.error().text();
    EXPECT_EQ((*value)["a"], "yes");
    EXPECT_EQ((*value)["b"], true);
    EXPECT_EQ((*value)["c"], 12);
    EXPECT_EQ((*value)["d"], 31);
    EXPECT_EQ((*value)["e"], 1500.0);
    EXPECT_TRUE((*value)["f"].is_null());
    EXPECT_EQ((*value)["g"], "7");
    EXPECT_EQ((*value)["h"][1], "two");
    EXPECT_TRUE(parse_yaml_value("")->is_null());
    EXPECT_FALSE(parse_yaml_value("a: 1\n---\nb: 2\n"));
    // Content after the end marker "..." counts as a second document, whereas the closing marker
    // alone, below, is accepted.
    EXPECT_FALSE(parse_yaml_value("a: 1\n...\nb: 2\n"));
    EXPECT_TRUE(parse_yaml_value("%YAML 1.2\n---\na: 1\n...\n"));
    // The quoted '---' is a value, not the start of another document.
    EXPECT_TRUE(parse_yaml_value("# notes\n--- \na: '---'\n"));
    // yaml-cpp's reader of several documents never returned on these (a hang, not a failure).
    for (const char* text : {",", ", a", "x\n,"}) EXPECT_TRUE(parse_yaml_value(text).has_value()) << text;
    EXPECT_FALSE(parse_yaml_value("a: [1, 2\n"));
}

TEST(YamlValue, AliasesAndNestingAreHeldToLimits) {
    std::string laughs = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
    // Each of the nine levels from b to j lists the one before it ten times, and a holds ten
    // items, so j would expand to ten to the tenth items.
    for (char level = 'b'; level <= 'j'; ++level) {
        laughs += std::string(1, level) + ": &" + std::string(1, level) + " [";
        // level - 1 is an int, so the cast is needed to append it as a letter; the first alias
        // goes without a comma.
        for (int i = 0; i < 10; ++i) laughs += std::string(i ? ", *" : "*") + static_cast<char>(level - 1);
        laughs += "]\n";
    }
    auto expanded = parse_yaml_value(laughs);
    ASSERT_FALSE(expanded);
    // The message is checked so that a refusal for some other reason does not pass.
    EXPECT_NE(expanded.error().text().find("node budget"), std::string::npos);
    // Ordinary sharing stays allowed, and each alias reads as the full value.
    auto shared = parse_yaml_value("base: &b {id: int pk}\nusers: *b\nposts: *b\n");
    ASSERT_TRUE(shared);
    EXPECT_EQ((*shared)["posts"]["id"], "int pk");
    EXPECT_FALSE(parse_yaml_value(std::string(100'000, '[')));
    // These brackets are balanced, so only the depth can be the reason for the refusal.
    EXPECT_FALSE(parse_yaml_value(std::string(200, '[') + std::string(200, ']')));
}

} // namespace
} // namespace quav::core::schema
