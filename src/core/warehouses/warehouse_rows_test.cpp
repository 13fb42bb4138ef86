/*
 * These tests hand small result blocks, each a header and its rows, to the row reader and compare
 * what the import holds afterwards. Most start from a fresh import whose defaults are database
 * Shop and schema public, so a row that names neither lands under shop and public. Several tests
 * read a second block into the same import, because what a later block adds, replaces or leaves
 * alone is part of the behaviour they pin down. Object names are looked up in lower case, whatever
 * case the rows used.
 */
#include "core/warehouses/warehouse_rows.hpp"

#include <gtest/gtest.h>

namespace quav::core::warehouses {
namespace {

// The mixed-case Shop is deliberate input: lookups expect shop, so each test that relies on the
// default database also checks that it is lower-cased.
WarehouseImport empty_import() {
    return new_warehouse_import("Oracle", "db01", model::ElementKind::server, "Shop", "public");
}

// Builds a lookup key in the order database, schema, name. It changes nothing in its arguments, so
// callers must pass names already in lower case.
WarehouseName named(std::string database, std::string schema, std::string name) {
    return {std::move(database), std::move(schema), std::move(name)};
}

// The order of recognition matters because one header can fit several kinds. The first case has
// all the columns of a columns block, yet must count as keys.
TEST(ReadWarehouseRows, RecognisesEachKindByItsHeaderInOrder) {
    struct Case {
        std::vector<std::string> header;
        bool recognised;
    };
    const std::vector<Case> cases{
        {{"CONSTRAINT_TYPE", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE"}, true}, // keys, not columns
        {{"TABLE_NAME", "COLUMN_NAME", "TABLE_TYPE"}, true},                  // tables
        {{"TABLE_NAME", "READS"}, true},
        {{"READS", "READERS"}, false},
        {{"FOO"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        auto import = empty_import();
        // No rows are passed, so the answer rests on the header alone. The header size printed on
        // failure helps to find the case.
        EXPECT_EQ(read_warehouse_rows(import, {c.header, {}}), c.recognised) << c.header.size();
    }

    // Reading a row shows which kind won, which the returned bool can't: as a columns block this
    // row would have put table T among the objects, whereas as keys it adds one primary key and no
    // object.
    auto import = empty_import();
    read_warehouse_rows(import, {{"CONSTRAINT_TYPE", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE"}, {{"P", "T", "ID", "x"}}});
    EXPECT_TRUE(import.objects.empty());
    EXPECT_EQ(import.primary_keys.size(), 1U);
}

// Three blocks go in and one is counted. The unknown header leaves a warning, the empty header
// leaves none, and the comparison with the whole warnings vector proves both.
TEST(ReadWarehouseBlocks, WarnsOfBlocksItCannotRead) {
    auto import = empty_import();
    const auto recognised = read_warehouse_blocks(
        import, {{{"FOO", "BAR"}, {{"1", "2"}}}, {{}, {}}, {{"TABLE_NAME", "TABLE_TYPE"}, {{"t", "BASE TABLE"}}}});
    EXPECT_EQ(recognised, 1U);
    EXPECT_EQ(import.warnings, std::vector<std::string>{"Skipped a block with columns FOO, BAR"});
    // A type cell is lower-cased and its space becomes an underscore, so BASE TABLE is stored as
    // base_table.
    EXPECT_EQ(import.objects.at(named("shop", "public", "t")).object_type, "base_table");
}

// A block without REF_CATALOG places the parent in the child's catalog; a block that has the
// column but an empty cell places it in the import's default database.
TEST(ReadWarehouseRows, KeysPlaceTheParentByTheCatalogColumn) {
    auto without = empty_import();
    read_warehouse_rows(without, {{"TABLE_CATALOG", "TABLE_NAME", "COLUMN_NAME", "CONSTRAINT_TYPE", "REF_TABLE",
                                   "REF_COLUMN"},
                                  {{"Sales", "Orders", "Cust_ID", "r", "Customers", "ID"}, {"x", "t", "c", "U", "p", "q"}}});
    // The second row is of type U, so it adds no foreign key although its reference cells are
    // filled. The lower-case r of the first row is accepted.
    ASSERT_EQ(without.foreign_keys.size(), 1U);
    EXPECT_EQ(without.foreign_keys[0].child, named("sales", "public", "orders"));
    EXPECT_EQ(without.foreign_keys[0].child_column, "cust_id");
    EXPECT_EQ(without.foreign_keys[0].parent, named("sales", "public", "customers"));
    EXPECT_EQ(without.foreign_keys[0].parent_column, "id");

    // Here the child is in Sales, but the empty REF_CATALOG cell sends the parent to shop. The
    // second row names no parent table and is dropped, which leaves one key.
    auto with = empty_import();
    read_warehouse_rows(with, {{"TABLE_CATALOG", "TABLE_NAME", "COLUMN_NAME", "CONSTRAINT_TYPE", "REF_CATALOG",
                                "REF_TABLE"},
                               {{"Sales", "Orders", "c", "F", "", "Customers"}, {"Sales", "Orders", "c", "R", "", ""}}});
    ASSERT_EQ(with.foreign_keys.size(), 1U);
    EXPECT_EQ(with.foreign_keys[0].parent, named("shop", "public", "customers"));
}

// Nine rows yield eight columns, as the row with an empty table name is skipped. The last row
// stops after two cells and reads as if the rest were empty.
TEST(ReadWarehouseRows, ColumnsFallBackOnPositionAndReadNullability) {
    auto import = empty_import();
    read_warehouse_rows(import, {{"TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "ORDINAL_POSITION", "NULLABLE", "REMARKS"},
                                 {{"t", "A", "INT", "3.0", "N", "first"},
                                  {"t", "B", "Text", "x", "no", ""},
                                  {"t", "C", "", "-2", "false", ""},
                                  {"t", "D", "", "+7", "0", ""},
                                  {"t", "E", "", "", "Y", ""},
                                  {"t", " F ", "", "", "True", ""},
                                  {"t", "G", "", "", "", ""},
                                  {"", "skipped"},
                                  {"t", "H"}}});
    const auto& columns = import.objects.at(named("shop", "public", "t")).columns;
    ASSERT_EQ(columns.size(), 8U);
    // Signed whole numbers are taken as they are, so -2 stays and +7 gives 7. Anything else, 3.0
    // included, falls back on the row's index in the block. The skipped row still counts: H is the
    // eighth column kept but gets 8, not 7.
    const std::vector<std::int64_t> positions{0, 1, -2, 7, 4, 5, 6, 8};
    // N, no, false and 0 mean not nullable; an empty or absent cell leaves the column nullable, as
    // Y and True do.
    const std::vector<bool> nullable{false, false, false, false, true, true, true, true};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].position, positions[i]) << i;
        EXPECT_EQ(columns[i].column.nullable, nullable[i]) << i;
    }
    EXPECT_EQ(columns[0].column.data_type, "int");
    EXPECT_EQ(columns[0].column.description, "first");
    // The column's own name keeps its case and its spaces, unlike the table names used as keys.
    EXPECT_EQ(columns[5].column.name, " F ");
}

// Types are read whole, lower-cased outside their literals and quoted names (a domain "Name" is
// not PostgreSQL's name); a key row names its constraint.
TEST(ReadWarehouseRows, TypesKeepTheirLiteralsAndKeysTheirConstraint) {
    auto import = empty_import();
    // Each pair holds the type as read and as kept. A doubled quote doesn't end a literal or a
    // quoted name, so the text after it keeps its case too, and a literal that is never closed
    // runs to the end of the type.
    const std::vector<std::pair<std::string, std::string>> types{
        {"NUMERIC(4,2)", "numeric(4,2)"},
        {"enum('G','PG-13','It''s')", "enum('G','PG-13','It''s')"},
        {"ENUM('A', 'b') CHARSET X", "enum('A', 'b') charset x"},
        {"Character(20)[]", "character(20)[]"},
        {"set('open", "set('open"},
        {"\"Name\"", "\"Name\""},
        {"RK.\"Na\"\"me\"[]", "rk.\"Na\"\"me\"[]"},
    };
    ResultBlock block{{"TABLE_NAME", "COLUMN_NAME", "DATA_TYPE"}, {}};
    // All the rows name the same column c, and the size check below expects an entry for each, so
    // repeated names within this block are not merged.
    for (const auto& [read, kept] : types) block.rows.push_back({"t", "c", read});
    read_warehouse_rows(import, block);
    const auto& columns = import.objects.at(named("shop", "public", "t")).columns;
    ASSERT_EQ(columns.size(), types.size());
    for (std::size_t i = 0; i < types.size(); ++i) EXPECT_EQ(columns[i].column.data_type, types[i].second) << i;

    read_warehouse_rows(import,
                        {{"TABLE_NAME", "COLUMN_NAME", "CONSTRAINT_TYPE", "CONSTRAINT_NAME", "REF_TABLE", "REF_COLUMN"},
                         {{"film", "language_id", "R", "Film_Language_FK", "language", "language_id"}}});
    ASSERT_EQ(import.foreign_keys.size(), 1U);
    // The constraint name keeps its case.
    EXPECT_EQ(import.foreign_keys[0].constraint, "Film_Language_FK");
}

// What a column and a table hold beside names and types: defaults (NULL as an export writes a
// missing value is none), identities, generated columns and comments, in the columns block or a
// block of their own; UNIQUE and CHECK constraints gathered by name, a bare check condition made
// a whole CHECK, and a foreign key's actions.
TEST(ReadWarehouseRows, ColumnFactsConstraintsAndActionsAreRead) {
    auto import = empty_import();
    read_warehouse_rows(import, {{"TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "COLUMN_DEFAULT", "EXTRA", "GENERATION_EXPRESSION"},
                                 {{"t", "id", "int", "NULL", "auto_increment", "NULL"},
                                  {"t", "note", "text", "'new'", "", "NULL"},
                                  {"t", "twice", "int", "NULL", "STORED GENERATED", "id * 2"}}});
    // This block has no DATA_TYPE and lists the columns in another order, yet it adds to the
    // columns already there: the count stays at three. Its empty default for note must not erase
    // 'new' from the first block.
    read_warehouse_rows(import, {{"TABLE_NAME", "COLUMN_NAME", "COLUMN_DEFAULT", "IDENTITY_GENERATION", "COLUMN_COMMENT"},
                                 {{"t", "note", "", "", "Free text"}, {"t", "id", "", "always", ""}}});
    const auto& columns = import.objects.at(named("shop", "public", "t")).columns;
    ASSERT_EQ(columns.size(), 3U);
    EXPECT_EQ(columns[0].column.details, (model::BoxedTextMap{{"identity", "always"}}));
    EXPECT_EQ(columns[1].column.details, (model::BoxedTextMap{{"default", "'new'"}}));
    EXPECT_EQ(columns[1].column.description, "Free text");
    EXPECT_EQ(columns[2].column.details, (model::BoxedTextMap{{"generated", "id * 2"}}));

    // The two U rows share a name and become one constraint with columns a and b in row order. The
    // check row needs no column name, and the R row goes to the foreign keys, so two constraints
    // remain.
    read_warehouse_rows(import, {{"TABLE_NAME", "COLUMN_NAME", "CONSTRAINT_TYPE", "CONSTRAINT_NAME", "CHECK_CLAUSE",
                                  "REF_TABLE", "REF_COLUMN", "DELETE_RULE", "UPDATE_RULE"},
                                 {{"t", "a", "U", "t_pair", "", "", "", "", ""},
                                  {"t", "b", "U", "t_pair", "", "", "", "", ""},
                                  {"t", "", "C", "t_positive", "a > 0", "", "", "", ""},
                                  {"t", "a", "R", "t_fk", "", "u", "id", "cascade", "NO ACTION"}}});
    ASSERT_EQ(import.constraints.size(), 2U);
    EXPECT_EQ(import.constraints[0].columns, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(import.constraints[1].definition, "CHECK (a > 0)");
    ASSERT_EQ(import.foreign_keys.size(), 1U);
    // Actions are stored in upper case, so the cell cascade is expected as CASCADE.
    EXPECT_EQ(import.foreign_keys[0].on_delete, "CASCADE");
    EXPECT_EQ(import.foreign_keys[0].on_update, "NO ACTION");
}

// Each row adds its text and a line break to its object's definition. The type is settled when the
// object is first met: p starts with an empty type cell, becomes a procedure, and the later
// FUNCTION doesn't change it.
TEST(ReadWarehouseRows, DefinitionsBuildTextsLineByLineAndTypeNewObjects) {
    auto import = empty_import();
    read_warehouse_rows(import, {{"ROUTINE_SCHEMA", "ROUTINE_NAME", "ROUTINE_TYPE", "ROUTINE_DEFINITION"},
                                 {{"s", "p", "", "begin"}, {"s", "p", "FUNCTION", "end"}, {"s", "f", "TABLE FUNCTION", "x"}}});
    EXPECT_EQ(import.objects.at(named("shop", "s", "p")).definition, "begin\nend\n");
    EXPECT_EQ(import.objects.at(named("shop", "s", "p")).object_type, "procedure");
    EXPECT_EQ(import.objects.at(named("shop", "s", "f")).object_type, "table_function");

    // There is no type column here; the VIEW_NAME header alone makes the object a view.
    read_warehouse_rows(import, {{"OWNER", "VIEW_NAME", "TEXT"}, {{"s", "v", "select 1"}}});
    EXPECT_EQ(import.objects.at(named("shop", "s", "v")).object_type, "view");
}

// Oracle's ALL_SOURCE names each object's kind and numbers its lines; the rows need not come
// in line order.
TEST(ReadWarehouseRows, SourceListingsKeepTheirKindAndLineOrder) {
    auto import = empty_import();
    // Lines of LOAD_EMP arrive as 2, 1, 3 with a row of PKG between them, so the text must be put
    // together per object and by LINE rather than by arrival.
    read_warehouse_rows(import, {{"OWNER", "NAME", "TYPE", "LINE", "TEXT"},
                                 {{"HR", "LOAD_EMP", "PROCEDURE", "2", "insert into emp select * from stage;"},
                                  {"HR", "LOAD_EMP", "PROCEDURE", "1", "procedure load_emp is begin"},
                                  {"HR", "PKG", "PACKAGE BODY", "1", "x"},
                                  {"HR", "LOAD_EMP", "PROCEDURE", "3", "end;"}}});
    const auto& procedure = import.objects.at(named("shop", "hr", "load_emp"));
    EXPECT_EQ(procedure.object_type, "procedure");
    EXPECT_EQ(procedure.definition, "procedure load_emp is begin\ninsert into emp select * from stage;\nend;\n");
    EXPECT_EQ(import.objects.at(named("shop", "hr", "pkg")).object_type, "package_body");
}

// Two of four rows survive: the package and the synonym are dropped, while an empty referenced
// type is let through.
TEST(ReadWarehouseRows, DependenciesKeepOnlyTablesAndViews) {
    auto import = empty_import();
    read_warehouse_rows(import, {{"OWNER", "NAME", "TYPE", "REFERENCED_OWNER", "REFERENCED_NAME", "REFERENCED_TYPE"},
                                 {{"HR", "P", "PACKAGE BODY", "HR", "EMP", "TABLE"},
                                  {"HR", "P", "PACKAGE BODY", "HR", "UTIL", "PACKAGE"},
                                  {"HR", "Q", "PROCEDURE", "HR", "SYN", "SYNONYM"},
                                  {"HR", "V", "VIEW", "", "EMP", ""}}});
    ASSERT_EQ(import.dependencies.size(), 2U);
    EXPECT_EQ(import.dependencies[0].referenced, named("shop", "hr", "emp"));
    // An empty referenced owner falls back on the default schema public, not on the owner of the
    // dependent object, which is hr.
    EXPECT_EQ(import.dependencies[1].referenced, named("shop", "public", "emp"));
    EXPECT_EQ(import.objects.at(named("shop", "hr", "p")).object_type, "package_body");
    // A dropped row leaves no trace of its dependent object, and a kept row creates the dependent
    // object but not the one it refers to.
    EXPECT_FALSE(import.objects.contains(named("shop", "hr", "q")));
    EXPECT_FALSE(import.objects.contains(named("shop", "hr", "emp")));
}

// A row count is kept as the text of its cell, so 1.5e3 is not rewritten as 1500. A negative count
// or one that isn't a number becomes empty.
TEST(ReadWarehouseRows, TablesOverwriteTypeCommentAndCount) {
    auto import = empty_import();
    read_warehouse_rows(import, {{"TABLE_NAME", "TABLE_TYPE", "COMMENTS", "NUM_ROWS"},
                                 {{"a", "BASE TABLE", "c", "12"}, {"b", "VIEW", "", "-1"}, {"c", "", "", "n/a"},
                                  {"d", "", "", "1.5e3"}}});
    EXPECT_EQ(import.objects.at(named("shop", "public", "a")).row_count, "12");
    EXPECT_EQ(import.objects.at(named("shop", "public", "a")).comment, "c");
    EXPECT_EQ(import.objects.at(named("shop", "public", "b")).row_count, "");
    EXPECT_EQ(import.objects.at(named("shop", "public", "c")).row_count, "");
    EXPECT_EQ(import.objects.at(named("shop", "public", "d")).row_count, "1.5e3");
    // The second block replaces the type, unlike a definitions row, and clears the comment even
    // though it has no comment column.
    read_warehouse_rows(import, {{"TABLE_NAME", "TABLE_TYPE"}, {{"a", "VIEW"}}});
    EXPECT_EQ(import.objects.at(named("shop", "public", "a")).object_type, "view");
    EXPECT_EQ(import.objects.at(named("shop", "public", "a")).comment, "");
}

TEST(ReadWarehouseRows, UsageAndFlowsKeepTheirCells) {
    auto import = empty_import();
    // The later row replaces the earlier one: reads ends at 5, not at the sum 6.
    read_warehouse_rows(import, {{"TABLE_NAME", "READS", "LAST_READ"}, {{"t", "1", "a"}, {"t", "5", "b"}}});
    EXPECT_EQ(import.usage.at(named("shop", "public", "t")).reads, "5");
    EXPECT_EQ(import.usage.at(named("shop", "public", "t")).last_read, "b");
    // The JOBS cell becomes the flow's run count, and a row without a target adds no flow.
    read_warehouse_rows(import, {{"SOURCE_TABLE", "TARGET_TABLE", "JOBS"}, {{"a", "b", "3"}, {"a", ""}}});
    ASSERT_EQ(import.observed_flows.size(), 1U);
    EXPECT_EQ(import.observed_flows[0].runs, "3");
}

} // namespace
} // namespace quav::core::warehouses
