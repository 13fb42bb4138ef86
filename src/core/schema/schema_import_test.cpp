/*
 * Drives the schema import end to end, from raw text to a document that already holds another
 * import. Most tests are tables of cases: a short text goes in, and the resulting format, message,
 * note or relationship is compared, with the text itself printed on failure. Later tests build
 * tables and references by hand, to check name resolution and the build step without a reader in
 * between. The last test feeds two results into one document in turn, so the state left by the
 * first import is the input of the second.
 */
#include "core/schema/schema_import.hpp"

#include "core/draft/import_step.hpp"
#include "core/merge/merge_test_support.hpp"

#include "core/schema/schema_test_support.hpp"
#include "core/schema/schema_text.hpp"

#include <gtest/gtest.h>

namespace quav::core::schema {
namespace {

using List = std::vector<std::string>;

// Detection has an answer for every text here: whatever matches no test, empty text included,
// comes out as yaml. Two rows fix the order where a text would satisfy two tests: erDiagram wins
// over a CREATE TABLE below it, and a CREATE TABLE inside a JSON string wins over the opening
// brace, so that row is sql.
TEST(SchemaImport, DetectionTriesItsTestsInOrder) {
    struct Case {
        const char* text;
        Format format;
    };
    // Several rows are near misses of their neighbours. A header such as "id,name" needs a row
    // beneath it to count as csv. "graph" needs a direction after it, so "graph TD" is mermaid and
    // "graph XY" is not. "flowchart" on the second line, under a line that is no comment, does not
    // count either, while C4Deployment under a %% comment does. The last two rows put a UTF-8 byte
    // order mark in front, which must not hide the first character from the tests.
    const Case cases[] = {
        {"", Format::yaml},
        {"   \n  ", Format::yaml},
        {"erDiagram\nCREATE TABLE t (id int);", Format::mermaid},
        {"flowchart LR\n  a --> b", Format::mermaid},
        {"x\nflowchart", Format::yaml},
        {"flowchart\n", Format::mermaid},
        {"graph TD\n", Format::mermaid},
        {"graph  LR\n", Format::mermaid},
        {"graph XY\n", Format::yaml},
        // A Mermaid C4 diagram is Mermaid, so that its refusal says what it is.
        {"C4Context\n  Person(a, \"A\", \"x, y\")\n", Format::mermaid},
        {"%% bank\nC4Deployment\n", Format::mermaid},
        {"[1, 2]", Format::json},
        {"  {\"a\": 1}", Format::json},
        {"{\"sql\": \"CREATE TABLE t (id int)\"}", Format::sql},
        {"id,name", Format::yaml},
        {"id,name\n", Format::yaml},
        {"id,name\n1,x", Format::csv},
        {"id\tname\n1\tx\n", Format::csv},
        {"class User(Base):\n    id = 1\n", Format::python},
        {"@dataclass\nclass A:\n  x: int", Format::python},
        {"x = 1\n__tablename__ = 'a'", Format::python},
        {"Table users {\n id int\n}", Format::dbml},
        {"Table \"order items\" {\n id int\n}", Format::dbml},
        {"openapi: 3.0.0\ncomponents:\n  schemas: {}\n", Format::yaml},
        // A dump opens with comments, SET lines and psql meta-commands before its first table.
        {"--\n-- PostgreSQL database dump\n--\n\\restrict abc\nSET statement_timeout = 0;\n"
         "CREATE TABLE public.users (\n    id integer NOT NULL\n);\n",
         Format::sql},
        {"CREATE UNLOGGED TABLE jobs (id int);", Format::sql},
        {"CREATE TABLE \"Order Details\" (id int);", Format::sql},
        {"\xEF\xBB\xBF{\"tables\": []}", Format::json},
        {"\xEF\xBB\xBFtable,column\nt,a\n", Format::csv},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detect_schema_format(c.text), c.format) << c.text;
    }
}

// Compares the start of each message, since what follows "not valid JSON: " is the parser's own
// wording. With Format::automatic the message names the format that detection chose, which is how
// "id,name" comes to report Yaml.
TEST(SchemaImport, Messages) {
    struct Case {
        const char* text;
        Format format;
        const char* starts;
    };
    const Case cases[] = {
        {"{", Format::json, "not valid JSON: "},
        {"id,name", Format::automatic, "no tables found (read as Yaml)"},
        {"a: [1", Format::yaml, "not valid YAML: "},
        {"{}", Format::json, "no tables found (read as Json)"},
        {"table_name,column_name\n", Format::csv, "no tables found (read as Csv)"},
        {"flowchart TD\n", Format::mermaid, "no Mermaid nodes found"},
        {"%% only a comment\n(not a node)", Format::mermaid, "no Mermaid nodes found"},
        {"erDiagram\n", Format::automatic, "no tables found (read as Mermaid)"},
        // A C4 diagram with nothing in it is named as such, not read as an empty flowchart.
        {"C4Container\n", Format::mermaid, "no Mermaid C4 elements found"},
    };
    for (const auto& c : cases) {
        auto result = import_schema_text(c.text, c.format, "x");
        // Stops the test here on an unexpected success, because the next line reads an error that
        // a successful result does not hold.
        ASSERT_FALSE(result) << c.text;
        EXPECT_TRUE(result.error().text().starts_with(c.starts)) << c.text << " gave " << result.error().text();
    }
    // Nesting 100,000 levels deep must come back as an ordinary error and not exhaust the stack of
    // a parser that recurses once per level. Either prefix is accepted, because the loop runs both
    // formats and the automatic choice between them.
    const std::string deep(100'000, '[');
    for (Format format : {Format::json, Format::yaml, Format::automatic}) {
        auto result = import_schema_text(deep, format, "x");
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().text().starts_with("not valid JSON: ") ||
                    result.error().text().starts_with("not valid YAML: "))
            << result.error().text();
    }
}

// A truncated dump: the tables before the cut are read, and the reply names the block that
// never closes by the line of the file it starts on.
TEST(SchemaImport, ABlockThatNeverClosesIsNamedWithItsLine) {
    struct Case {
        const char* text;
        Format format;
        std::vector<std::string> tables;
        const char* note;
    };
    const Case cases[] = {
        {"/* a comment\nof three\nlines */ CREATE TABLE a (id int);\n-- cut here\nCREATE TABLE b (\n  id int,\n"
         "CREATE TABLE c (id int",
         Format::sql,
         {"a"},
         "The table b at line 5 never closes its block and was not read. 1 more block(s) never close."},
        {"Table a {\n  id int // {\n}\n\nTable \"b c\" {\n  id int\n", Format::dbml, {"a"},
         "The table b c at line 5 never closes its block and was not read."},
        {"erDiagram\n  A {\n    int id\n  }\n  B {\n    string \"}\" x\n", Format::mermaid, {"A"},
         "The entity B at line 5 never closes its block and was not read."},
    };
    for (const auto& c : cases) {
        auto noted = import_schema_text_with_notes(c.text, c.format, "x");
        ASSERT_TRUE(noted) << c.text << ": " << noted.error().text();
        EXPECT_EQ(noted->notes, std::vector<std::string>{c.note}) << c.text;
        // Reads the text a second time, at the stage before the build, because there the tables
        // can be compared by name without their elements and ids.
        auto read = read_schema(c.text, c.format);
        ASSERT_TRUE(read);
        std::vector<std::string> names;
        for (const auto& table : read->tables) names.push_back(table.name);
        EXPECT_EQ(names, c.tables) << c.text;
    }
    // With no complete table left the import fails, so there is no result to carry the note and it
    // is appended to the error text.
    auto unread = import_schema_text("CREATE TABLE t (\n  id int,\n", Format::sql, "x");
    ASSERT_FALSE(unread);
    EXPECT_EQ(unread.error().text(),
              "no tables found (read as Sql). The table t at line 1 never closes its block and was not read.");
}

// The first and third table share the bare name "orders" and differ by schema, so a lookup that
// mixes up full key and bare name shows here. The second has a primary key of two columns, which
// the references below draw on when they name no target columns.
TEST(SchemaImport, TidyingResolvesNamesFillsKeysAndDropsStrangers) {
    std::vector<SchemaTable> tables(3);
    tables[0].schema = "sales";
    tables[0].name = "Orders";
    tables[0].columns = {new_column("Customer_ID", "int"), new_column("id", "int")};
    tables[0].columns[1].key = model::ColumnKey::primary;
    tables[1].name = "customers";
    tables[1].columns = {new_column("tenant", "int"), new_column("id", "int")};
    tables[1].columns[0].key = model::ColumnKey::primary;
    tables[1].columns[1].key = model::ColumnKey::primary;
    tables[2].name = "orders";
    // Case, brackets and a leading database part are all ignored on the way to the key.
    // "warehouse.sales.orders" equals no key, and is found because it ends in ".orders", which the
    // first table matches before the third is reached.
    for (const char* name : {"Sales.Orders", "[sales].[orders]", "warehouse.sales.orders"}) {
        EXPECT_EQ(resolve_table_name(tables, name), "sales.orders") << name;
    }
    // The exact key of the third table wins although the first table has the same bare name and
    // stands earlier. "xorders" finds nothing, since a suffix has to follow a dot.
    EXPECT_EQ(resolve_table_name(tables, "orders"), "orders");
    EXPECT_FALSE(resolve_table_name(tables, "xorders"));

    // Leaves the target columns and the cardinality empty, so that tidying has to fill both: the
    // columns from the primary key of customers, the cardinality as "n:1".
    SchemaRef ref{.from_table = "[sales].[Orders]", .from_columns = {"customer_id", "id"}, .to_table = "Customers",
                  .to_columns = {}, .cardinality = "", .label = ""};
    ASSERT_TRUE(tidy_reference(tables, ref));
    // Two referencing columns and a key of two: the whole key, not its first column alone.
    EXPECT_EQ(describe_ref(ref), "sales.orders(customer_id,id,)>customers(tenant,id,)n:1");
    // The reference says customer_id and the table Customer_ID, so the column is matched without
    // regard to case before it is marked. The id column takes part in the reference too, yet keeps
    // "pk": a foreign key mark does not replace a primary one.
    EXPECT_EQ(tables[0].columns[0].key, "fk");
    EXPECT_EQ(tables[0].columns[1].key, "pk");
    // One referencing column against a key of two takes the first key column, tenant, so that the
    // two lists stay equally long.
    SchemaRef single{.from_table = "sales.orders", .from_columns = {"customer_id"}, .to_table = "customers"};
    ASSERT_TRUE(tidy_reference(tables, single));
    EXPECT_EQ(describe_ref(single), "sales.orders(customer_id,)>customers(tenant,)n:1");
    // A cardinality that is already given survives tidying; the default applies to an empty one.
    SchemaRef one{.from_table = "orders", .from_columns = {}, .to_table = "customers", .to_columns = {"id"},
                  .cardinality = "1:1", .label = ""};
    ASSERT_TRUE(tidy_reference(tables, one));
    EXPECT_EQ(one.cardinality, "1:1");
    SchemaRef stranger{.from_table = "orders", .from_columns = {}, .to_table = "nobody", .to_columns = {},
                       .cardinality = "", .label = ""};
    // False tells the caller that one end names no known table.
    EXPECT_FALSE(tidy_reference(tables, stranger));
}

// The reader unquotes "a""b" to a"b: tidying finds that table by the name as it stands, where
// cleaning it again would make it ab, another table of the script.
TEST(SchemaImport, AReferenceToAQuotedNameFindsThatTableAndNoOther) {
    // The two references to a"b arrive by different routes, one from a column's own REFERENCES
    // without a column list and one from ALTER TABLE with one. Both have to end at the same id.
    const auto result = import_schema_text("CREATE TABLE ab (id INT PRIMARY KEY);\n"
                                           "CREATE TABLE \"a\"\"b\" (id INT PRIMARY KEY);\n"
                                           "CREATE TABLE c (x INT REFERENCES \"a\"\"b\", y INT);\n"
                                           "ALTER TABLE c ADD FOREIGN KEY (y) REFERENCES \"a\"\"b\" (id);\n",
                                           Format::sql, "quotes");
    ASSERT_TRUE(result.has_value()) << result.error().text();
    ASSERT_EQ(result->relationships.size(), 2u);
    for (const auto& relationship : result->relationships) EXPECT_EQ(relationship.target, "table:a\"b");
}

TEST(SchemaImport, TheTableIndexAnswersAsFindTableDoes) {
    // The tables are chosen so that the order of the lookup rules matters. "orders" must give
    // position 1 by its key, not position 0 by its bare name, while "sales.dbo.orders" must give
    // position 0, the first whose bare name follows a dot. The name "a.b" holds a dot itself, so
    // "w.a.b" has to be tried from its first dot as well as its last.
    std::vector<SchemaTable> tables(5);
    tables[0] = {.schema = "dbo", .name = "orders", .description = "", .columns = {}};
    tables[1] = {.schema = "", .name = "Orders", .description = "", .columns = {}};
    tables[2] = {.schema = "sales", .name = "Items", .description = "", .columns = {}};
    tables[3] = {.schema = "", .name = "items", .description = "", .columns = {}};
    tables[4] = {.schema = "x", .name = "a.b", .description = "", .columns = {}};
    const TableIndex index(tables);
    for (const char* name : {"dbo.Orders", "orders", "sales.dbo.orders", "xorders", "ITEMS", "other.items", "sales.items",
                             "w.a.b", "a.b", "b", "", "."}) {
        const SchemaTable* found = find_table(tables, name);
        const auto position = index.find(name);
        // Checks that both lookups agree on found or not found before the position is dereferenced
        // below.
        ASSERT_EQ(found != nullptr, position.has_value()) << name;
        if (found != nullptr) {
            // Compares addresses, so an equal-looking table at another position would not pass.
            EXPECT_EQ(found, &tables[*position]) << name;
        }
    }
}

TEST(SchemaImport, BuildGivesSchemaAndTableElementsReferencesAndOneView) {
    SchemaImport import;
    import.tables.resize(4);
    import.tables[0] = {.schema = "Sales", .name = "Orders", .description = "placed", .columns = {new_column("id", "int")}};
    import.tables[1] = {.schema = "SALES", .name = "customers", .description = "", .columns = {}};
    import.tables[2] = {.schema = "", .name = "notes", .description = "", .columns = {}};
    // A second table of a key already read: the first stands.
    import.tables[3] = {.schema = "sales", .name = "ORDERS", .description = "later", .columns = {}};
    import.refs = {{.from_table = "sales.orders", .from_columns = {"customer_id", "region"}, .to_table = "sales.customers",
                    .to_columns = {"id"}, .cardinality = "n:1", .label = ""},
                   {.from_table = "notes", .from_columns = {"x"}, .to_table = "notes", .to_columns = {},
                    .cardinality = "1:1", .label = "self"}};
    // Four tables go in and four elements come out: one schema element shared by "Sales" and
    // "SALES", and three tables, as the fourth repeats the key sales.orders. The schema element
    // keeps the spelling of the table that came first.
    const auto result = build_schema_import(import, "Données");
    EXPECT_EQ(result.source, "data-model:Données");
    // A name of white space counts as no name, so the source carries no colon.
    EXPECT_EQ(build_schema_import(import, " ").source, "data-model");
    EXPECT_TRUE(result.scope_ids.empty());
    ASSERT_EQ(result.elements.size(), 4u);
    EXPECT_EQ(result.elements[0].id, "schema:sales");
    EXPECT_EQ(result.elements[0].name, "Sales");
    EXPECT_EQ(result.elements[1].id, "table:sales.orders");
    EXPECT_EQ(result.elements[1].description, "placed");
    EXPECT_EQ(result.elements[1].parent, "schema:sales");
    EXPECT_EQ(result.elements[1].columns.size(), 1u);
    EXPECT_EQ(result.elements[2].id, "table:sales.customers");
    EXPECT_EQ(result.elements[3].id, "table:notes");
    EXPECT_FALSE(result.elements[3].parent);
    ASSERT_EQ(result.relationships.size(), 2u);
    EXPECT_EQ(result.relationships[0].source, "table:sales.orders");
    // The second referencing column, region, has no partner in to_columns and is left out of the
    // pairs. The other reference has no target columns, so its property is absent and not an empty
    // string.
    EXPECT_EQ(result.relationships[0].properties.at("columns"), "customer_id>id");
    EXPECT_FALSE(result.relationships[1].properties.contains("columns"));
    EXPECT_EQ(result.relationships[1].properties.at("cardinality"), "1:1");
    EXPECT_EQ(result.relationships[1].label, "self");
    ASSERT_EQ(result.views.size(), 1u);
    EXPECT_EQ(result.views[0].id, "erd:donn-es");
    EXPECT_EQ(result.views[0].name, "Données");
    // Counts the tables that were kept, 3, not the 4 that were passed in. The schema element is in
    // the result but not among the ids of the view.
    EXPECT_EQ(result.views[0].description, "3 tables, 2 relationships");
    EXPECT_EQ(result.views[0].element_ids, List({"table:sales.orders", "table:sales.customers", "table:notes"}));
    EXPECT_EQ(result.views[0].viewpoint, vocabulary::Viewpoint::data_model);
}

TEST(SchemaImport, EveryFormatEndsInTheSameBuild) {
    struct Case {
        Format format;
        const char* text;
    };
    const Case cases[] = {
        {Format::sql, "CREATE TABLE customers (id INT PRIMARY KEY);\nCREATE TABLE orders (id INT, customer_id INT REFERENCES customers);"},
        {Format::dbml, "Table customers {\n id int [pk]\n}\nTable orders {\n id int\n customer_id int [ref: > customers.id]\n}"},
        {Format::json, R"({"tables": [{"name": "customers", "columns": ["id int pk"]},
                                      {"name": "orders", "columns": ["id int", "customer_id int ref: customers"]}]})"},
        {Format::yaml, "tables:\n  - name: customers\n    columns: [id int pk]\n  - name: orders\n    columns:\n"
                       "      - id int\n      - customer_id int ref customers\n"},
        {Format::csv, "table,column,key,references\ncustomers,id,pk,\norders,id,,\norders,customer_id,,customers\n"},
        {Format::python, "class Customer(Base):\n    __tablename__ = 'customers'\n    id = Column(Integer, primary_key=True)\n"
                         "class Order(Base):\n    __tablename__ = 'orders'\n    id = Column(Integer)\n"
                         "    customer_id = Column(Integer, ForeignKey('customers.id'))\n"},
        {Format::mermaid, "erDiagram\n customers {\n  int id PK\n }\n orders {\n  int id\n  int customer_id FK\n }\n"
                          " customers ||--o{ orders : places\n"},
    };
    for (const auto& c : cases) {
        // Runs each text as written, then again with a byte order mark and CR LF line ends, as an
        // editor on Windows may save it. Neither may change the outcome.
        for (const std::string& text : {std::string(c.text), "\xEF\xBB\xBF" + with_crlf(c.text)}) {
            auto result = import_schema_text(text, Format::automatic, "Shop");
            ASSERT_TRUE(result) << c.text << ": " << result.error().text();
            ASSERT_EQ(result->relationships.size(), 1u) << c.text;
            EXPECT_EQ(result->relationships[0].source, "table:orders") << c.text;
            EXPECT_EQ(result->relationships[0].target, "table:customers") << c.text;
            // Several of the texts name just the table customers, so the id half of the pair has
            // to come from that table's primary key. In Mermaid the line starts with customers,
            // yet the source must be orders, the many side.
            EXPECT_EQ(result->relationships[0].properties.at("columns"), "customer_id>id") << c.text;
            EXPECT_EQ(result->views.at(0).id, "erd:shop");
            // None of the texts has a schema, so the elements are the tables alone in text order,
            // and orders is the second.
            const auto& orders = result->elements.at(1);
            ASSERT_EQ(orders.id, "table:orders") << c.text;
            bool marked = false;
            for (const auto& column : orders.columns)
                marked |= column.name == "customer_id" && column.key == model::ColumnKey::foreign;
            EXPECT_TRUE(marked) << c.text;
        }
    }
}

// Two files that share one table are two sources: with review on, the second is imported as a
// first import of its own, not as a re-sync of the first that would drop the first's other tables.
TEST(SchemaImport, AnotherFileSharingATableIsASourceOfItsOwn) {
    draft::DocumentState state;
    state.model.name = "M";
    merge::testing::RecordingLayout layout;
    // Both files create region.sales, and region.budget is in the first alone. If the second
    // import passed for a new state of the first, region.budget would count as removed.
    auto budget = import_schema_text("CREATE TABLE region.budget (id int);\nCREATE TABLE region.sales (id int);",
                                     Format::sql, "budget.sql");
    auto sales = import_schema_text("CREATE TABLE region.sales (id int, amount int);", Format::sql, "sales.sql");
    ASSERT_TRUE(budget && sales);
    ASSERT_TRUE(import_into_document(state, std::move(*budget), draft::ReviewSyncs::on, layout.steps()));
    const auto again = import_into_document(state, std::move(*sales), draft::ReviewSyncs::on, layout.steps());
    ASSERT_TRUE(again) << model::debug_core_error(again.error());
    // No draft is opened even with ReviewSyncs::on, since the sources "data-model:budget.sql" and
    // "data-model:sales.sql" differ.
    EXPECT_FALSE(again->draft.has_value());
    EXPECT_TRUE(state.model.drafts.empty());
    EXPECT_NE(model::find_element(state.model, "table:region.budget"), nullptr);
    // The shared table is one element that lists both sources, in the order they were imported.
    EXPECT_EQ(std::string(model::find_element(state.model, "table:region.sales")->properties.at("seen_by")),
              "data-model:budget.sql,data-model:sales.sql");
}

} // namespace
} // namespace quav::core::schema
