/*
 * Feeds short SQL scripts to read_sql_ddl and checks the SchemaImport that comes back: tables with
 * their columns and properties, references between tables, and notes on what was left out. Larger
 * sets of cases are arrays of script and expected result run through one loop, with the script or
 * a label streamed into the assertion so that a failure names its case. Columns and references are
 * often compared as flat text built by describe_columns and describe_refs, so a change to either
 * format touches expectations across the tests. The tests share no state, since each reads its own
 * text.
 */
#include "core/schema/sql_reader.hpp"

#include "core/model/column_constraints.hpp"

#include "base/unicode_text.hpp"

#include "core/schema/schema_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::schema {
namespace {

using List = std::vector<std::string>;

// The inline forms: a key and a reference written on the column itself. `id INT PRIMARY KEY` must
// come out as not null although NOT NULL is not written, and the comma in DECIMAL(10,2) must not
// split the column list, which would give orders a fourth column.
TEST(SqlReader, ReadsTheDialogSample) {
    const auto import = read_sql_ddl(R"(CREATE TABLE customers (
  id INT PRIMARY KEY,
  email VARCHAR(200) NOT NULL
);
CREATE TABLE orders (
  id BIGINT PRIMARY KEY,
  customer_id INT REFERENCES customers(id),
  total DECIMAL(10,2)
);)");
    // ASSERT rather than EXPECT, because the next lines index the tables: EXPECT would carry on
    // after a wrong count and read past the end.
    ASSERT_EQ(import.tables.size(), 2u);
    EXPECT_EQ(describe_columns(import.tables[0]), "id|INT|pk|not null\nemail|VARCHAR(200)||not null\n");
    EXPECT_EQ(describe_columns(import.tables[1]),
              "id|BIGINT|pk|not null\ncustomer_id|INT||null\ntotal|DECIMAL(10,2)||null\n");
    // The text for a reference is source(columns)>target(columns) with a comma after each column
    // name, so one column reads `id,` and an empty list reads `()`.
    EXPECT_EQ(describe_refs(import), List({"orders(customer_id,)>customers(id,)"}));
}

TEST(SqlReader, ColumnDefinitions) {
    struct Case {
        const char* definition;
        const char* described; // name|type|key|nullability
        // Expected column comment; cases that leave it out expect an empty description.
        const char* description = "";
    };
    // Runs of blanks between the words of a type shrink to one, but the text inside brackets stays
    // as written: `DECIMAL(10, 2)` keeps its space. A column may have no type at all, as in `id
    // PRIMARY KEY` or a computed `[full] AS (...)`. Bracketed type names lose their brackets, and
    // a part with capitals gets double quotes instead, so `[dbo].[Name]` becomes `dbo."Name"`
    // while `[nvarchar](25)` becomes plain `nvarchar(25)`.
    const Case cases[] = {
        {"price DECIMAL(10, 2) NOT NULL", "price|DECIMAL(10, 2)||not null\n"},
        {"id INT PRIMARY KEY", "id|INT|pk|not null\n"},
        {"id PRIMARY KEY", "id||pk|not null\n"},
        {"uid UNIQUEIDENTIFIER", "uid|UNIQUEIDENTIFIER||null\n"},
        {"created  TIMESTAMP   WITH TIME ZONE", "created|TIMESTAMP WITH TIME ZONE||null\n"},
        {"note TEXT COMMENT 'free text'", "note|TEXT||null\n", "free text"},
        {"`order id` INT", "order id|INT||null\n"},
        {"[order id] INT", "order id|INT||null\n"},
        {"\"order id\"\tINT\n  NOT NULL", "order id|INT||not null\n"},
        // Generic types keep their commas.
        {"attrs MAP<STRING, INT> NOT NULL", "attrs|MAP<STRING, INT>||not null\n"},
        // Columns named like a constraint word are columns: only a constraint's shape makes one.
        {"key VARCHAR(10) NOT NULL", "key|VARCHAR(10)||not null\n"},
        {"index INT", "index|INT||null\n"},
        {"period DATE", "period|DATE||null\n"},
        {"unique BOOLEAN", "unique|BOOLEAN||null\n"},
        {"check BOOLEAN", "check|BOOLEAN||null\n"},
        // SQL Server brackets its types as it brackets names; an array's brackets are no quotes.
        {"[id] [nvarchar](25) NOT NULL", "id|nvarchar(25)||not null\n"},
        {"[first] [dbo].[Name] NULL", "first|dbo.\"Name\"||null\n"},
        {"[guid] [uniqueidentifier] ROWGUIDCOL NOT NULL", "guid|uniqueidentifier||not null\n"},
        {"[full] AS (isnull([first], ''))", "full|||null\n"},
        {"tags text[]", "tags|text[]||null\n"},
        {"grid integer[3][3]", "grid|integer[3][3]||null\n"},
    };
    // The definition is wrapped as the sole content of the column list, so one wrongly split at a
    // comma or bracket shows up as extra columns in the described text.
    for (const auto& c : cases) {
        const auto import = read_sql_ddl(std::string("CREATE TABLE t (") + c.definition + ");");
        ASSERT_EQ(import.tables.size(), 1u) << c.definition;
        EXPECT_EQ(describe_columns(import.tables[0]), c.described) << c.definition;
        // The check above does not stop the test when no column was read, so this guard keeps
        // columns[0] in range and lets the remaining cases run.
        if (!import.tables[0].columns.empty()) {
            EXPECT_EQ(import.tables[0].columns[0].description, c.description);
        }
    }
}

// One column list mixes six columns with the constraint forms of several dialects. A constraint
// mistaken for a column would add a line to the described columns; one mistaken for a foreign key
// would add a reference.
TEST(SqlReader, TableConstraintsGiveKeysAndReferencesAndNothingElse) {
    const auto import = read_sql_ddl(R"(
CREATE TABLE lines (
  order_id INT, line_no INT, sku TEXT, body TEXT, a INT, b INT,
  CONSTRAINT pk_lines PRIMARY KEY (order_id DESC, line_no ASC NULLS LAST),
  UNIQUE (sku), CHECK (a > 0), CHECK(b>0), KEY ix_name (sku), INDEX ix (a), UNIQUE KEY uk (b),
  FULLTEXT KEY ft (body), SPATIAL INDEX sp (body), KEY (a), EXCLUDE USING gist (a WITH =),
  PERIOD FOR valid (a, b),
  FOREIGN KEY (a, b) REFERENCES parent,
  CONSTRAINT fk_sku FOREIGN KEY fk_idx (sku(10)) REFERENCES "Stock Items" ("Sku Code")
);)");
    ASSERT_EQ(import.tables.size(), 1u);
    // Both key columns turn into pk and not null through the table constraint alone: their own
    // definitions say just INT, and the DESC, ASC and NULLS LAST behind their names are not part
    // of the names.
    EXPECT_EQ(describe_columns(import.tables[0]), "order_id|INT|pk|not null\nline_no|INT|pk|not null\nsku|TEXT||null\n"
                                                  "body|TEXT||null\na|INT||null\nb|INT||null\n");
    // A foreign key that names no target columns keeps an empty list, hence `parent()`. In the
    // second one the index name fk_idx is skipped, the prefix length in `sku(10)` is dropped, and
    // the quoted target names keep their spaces and capitals.
    EXPECT_EQ(describe_refs(import), List({"lines(a,b,)>parent()", "lines(sku,)>Stock Items(Sku Code,)"}));
}

// What follows a name in a key list must go, or the entry would not match its column: `name(20)
// ASC` has to find the column `name`. The column's own type is untouched and still reads
// VARCHAR(200).
TEST(SqlReader, KeyListsDropOrderPrefixLengthsAndNullOrdering) {
    const auto import = read_sql_ddl(R"(CREATE TABLE t (name VARCHAR(200), code INT, tag INT,
  PRIMARY KEY (name(20) ASC, `code` DESC NULLS FIRST, tag COLLATE "C"));)");
    EXPECT_EQ(describe_columns(import.tables[0]), "name|VARCHAR(200)|pk|not null\ncode|INT|pk|not null\ntag|INT|pk|not null\n");
}

// A key inside CREATE TABLE marks just the columns read before it, so `a`, defined after the key,
// stays a nullable plain column. A key added by ALTER TABLE works differently: it may stand ahead
// of the whole CREATE TABLE, as AlterTableAddsEveryConstraint shows.
TEST(SqlReader, PrimaryKeyBeforeItsColumnsMarksNothing) {
    const auto import = read_sql_ddl("CREATE TABLE t (CONSTRAINT pk PRIMARY KEY (a), a INT);");
    EXPECT_EQ(describe_columns(import.tables[0]), "a|INT||null\n");
}

// How a table's name splits into schema and name, which words may stand between CREATE and TABLE,
// and where the table's comment is found after the closing bracket.
TEST(SqlReader, TableNames) {
    struct Case {
        const char* statement;
        const char* schema;
        const char* name;
        const char* description = "";
    };
    // Of a three-part name the last two parts count: `analytics.sales.orders` gives schema `sales`
    // and name `orders`. A space inside brackets or quotes does not end the name. The comment is
    // accepted with or without an equals sign, after other table options, and with a doubled quote
    // read as one, so 'Stock''s store' gives Stock's store. The last statement must be read
    // although no semicolon ends it.
    const Case cases[] = {
        {"CREATE TABLE [dbo].[Orders] (id INT);", "dbo", "Orders"},
        {"CREATE TABLE analytics.sales.orders (id INT);", "sales", "orders"},
        {R"(CREATE TABLE "dbo"."Order Details" (id INT);)", "dbo", "Order Details"},
        {"CREATE TABLE [Order Details] (id INT);", "", "Order Details"},
        {"CREATE UNLOGGED TABLE jobs (id INT);", "", "jobs"},
        {"create global temporary table if not exists tmp (id int);", "", "tmp"},
        {"CREATE OR REPLACE TRANSIENT TABLE stage (id INT);", "", "stage"},
        {"CREATE TABLE t (id INT) COMMENT 'Orders placed';", "", "t", "Orders placed"},
        {"CREATE TABLE t (id INT) COMMENT='Orders placed';", "", "t", "Orders placed"},
        {"CREATE TABLE t (id INT) ENGINE=InnoDB COMMENT='Stock''s store';", "", "t", "Stock's store"},
        {"CREATE TABLE t (id INT) COMMENT 'no semicolon'", "", "t", "no semicolon"},
    };
    for (const auto& c : cases) {
        const auto import = read_sql_ddl(c.statement);
        ASSERT_EQ(import.tables.size(), 1u) << c.statement;
        EXPECT_EQ(import.tables[0].schema, c.schema) << c.statement;
        EXPECT_EQ(import.tables[0].name, c.name) << c.statement;
        EXPECT_EQ(import.tables[0].description, c.description) << c.statement;
    }
}

// A quoted name reads as its server reads it: a doubled closing quote is one quote of the name,
// and any other quote, bracket, comma, comment mark or line break inside is the name's own,
// wherever the name stands (table, column, key list, reference, ALTER TABLE, COMMENT ON).
TEST(SqlReader, QuotedNamesKeepEveryCharacterTheirServerKeeps) {
    struct Case {
        const char* written;
        // The name once its outer quotes are gone and doubled closing quotes are halved.
        const char* name;
    };
    const Case cases[] = {
        {R"("a""b")", "a\"b"},   {"\"a`b\"", "a`b"},    {R"("a]b")", "a]b"},     {R"("a'b")", "a'b"},
        {"`a``b`", "a`b"},       {"[a]]b]", "a]b"},     {"[a'b]", "a'b"},        {R"("a(b")", "a(b"},
        {"[a)b]", "a)b"},        {R"("a,b")", "a,b"},   {R"("a -- b")", "a -- b"}, {"[a]]--b]", "a]--b"}, {"[a]]/*b]", "a]/*b"}, {"\"a\nb\"", "a\nb"},
        {"[a\r\nb]", "a\r\nb"},  {"`a\nb`", "a\nb"},    {R"("""")", "\""},       {"[[a]]]", "[a]"},
    };
    for (const auto& c : cases) {
        const std::string q = c.written;
        // Puts the one name in every place a script can use it: table, column, key list,
        // foreign-key target and its column, ALTER TABLE, COMMENT ON TABLE and COMMENT ON COLUMN.
        // A place that unquoted the name differently would fail to find the table or column, and
        // the missing key, description or reference shows below.
        const std::string script = "CREATE TABLE " + q + " (" + q + " INT, other INT, PRIMARY KEY (" + q +
                                   "), FOREIGN KEY (other) REFERENCES " + q + " (" + q + "));\nALTER TABLE " + q +
                                   " ADD CONSTRAINT k FOREIGN KEY (" + q + ") REFERENCES " + q + ";\nCOMMENT ON TABLE " +
                                   q + " IS 'described';\nCOMMENT ON COLUMN " + q + "." + q + " IS 'its key';\n";
        const auto import = read_sql_ddl(script);
        ASSERT_EQ(import.tables.size(), 1u) << script;
        const SchemaTable& table = import.tables[0];
        EXPECT_EQ(table.schema, "") << script;
        EXPECT_EQ(table.name, c.name) << script;
        EXPECT_EQ(table.description, "described") << script;
        ASSERT_EQ(table.columns.size(), 2u) << script;
        EXPECT_EQ(table.columns[0].name, c.name) << script;
        // Proves that the name in the key list was matched to the column, since the column
        // definition itself says nothing of a key.
        EXPECT_EQ(table.columns[0].key, model::ColumnKey::primary) << script;
        EXPECT_EQ(table.columns[0].description, "its key") << script;
        // A reference written inside CREATE TABLE carries its source table in lower case, while
        // one from ALTER TABLE carries it as written; compare `sales.orders` and `dbo.Orders` in
        // later tests. The names here have no capitals, so both forms look alike.
        const std::string key = base::to_lower(c.name);
        EXPECT_EQ(describe_refs(import), List({key + "(other,)>" + c.name + "(" + c.name + ",)",
                                               std::string(c.name) + "(" + c.name + ",)>" + c.name + "()"}))
            << script;
        // Ensures that no name was taken for an unclosed quote or comment, or for an empty name,
        // each of which would leave a note.
        EXPECT_EQ(import.notes, List()) << script;
    }
    // Each part of a qualified name is unquoted on its own, a dot inside quotes kept.
    const auto qualified = read_sql_ddl(R"(CREATE TABLE "s""x"."a.b" (id INT); CREATE TABLE [d].[s]]].[t] (id INT);)");
    // `[d].[s]]].[t]` has three parts, so `d` falls away, and `[s]]]` is the schema `s]`. In the
    // first table the dot within `"a.b"` belongs to the name and does not make `a` a schema.
    ASSERT_EQ(qualified.tables.size(), 2u);
    EXPECT_EQ(qualified.tables[0].schema, "s\"x");
    EXPECT_EQ(qualified.tables[0].name, "a.b");
    EXPECT_EQ(qualified.tables[1].schema, "s]");
    EXPECT_EQ(qualified.tables[1].name, "t");
    // Names that differ only in their inner quotes are two tables, as they are to the server.
    const auto four = read_sql_ddl("CREATE TABLE \"a\"\"b\" (id INT); CREATE TABLE \"a`b\" (id INT);\n"
                                   "CREATE TABLE \"a]b\" (id INT); CREATE TABLE \"a'b\" (id INT); CREATE TABLE ab (id INT);");
    List names;
    for (const auto& table : four.tables) names.push_back(table.name);
    EXPECT_EQ(names, List({"a\"b", "a`b", "a]b", "a'b", "ab"}));
    // No note means that none of the five was merged with another or left out.
    EXPECT_EQ(four.notes, List());
    // Names that differ only in case are two tables to the server but one to the model, whose ids
    // are lower case: the notes name the ones left out; a table created twice is no twin.
    const auto twins = read_sql_ddl("CREATE TABLE \"Orders\" (id INT); CREATE TABLE orders (id INT);\n"
                                    "CREATE TABLE s.\"T\" (id INT); CREATE TABLE \"S\".t (id INT); CREATE TABLE u (id INT);\n"
                                    "CREATE TABLE u (id INT);");
    // The first spelling met is the one that is kept: `orders` is reported beside `Orders`, and
    // `S.t` beside `s.T`, so schema and table name are compared together without regard to case.
    // The second `u` is spelled exactly like the first and is therefore not reported.
    EXPECT_EQ(twins.notes, List({"Tables whose names differ from another's only in case, which the model keeps as one "
                                 "table, not read: “orders” (beside “Orders”), “S.t” (beside “s.T”)."}));
}

TEST(SqlReader, StatementsThatCreateNoTable) {
    // Texts that mention tables without giving one to the schema: other statements, commented-out
    // ones, a table made from a query with no column list, and a column list that does not close.
    // In the trigger, the END of the CASE comes before CREATE TABLE; if it were taken as the end
    // of the body, `x` would be read as a table of the schema.
    const char* texts[] = {
        "CREATE VIEW v AS SELECT 1;",
        "CREATE INDEX ix ON t (a);",
        "CREATE TABLE t2 AS SELECT * FROM t;",
        "COMMENT ON TABLE t IS 'x';",
        "-- CREATE TABLE a (id INT);",
        "/* CREATE TABLE a (id INT); */",
        "CREATE TABLE broken (id INT",
        // Bodies of routines are code: a table made inside one is no table of the schema.
        "CREATE FUNCTION f() RETURNS void AS $$ BEGIN CREATE TEMP TABLE scratch (x int); END $$ LANGUAGE plpgsql;",
        "CREATE FUNCTION f() RETURNS void AS $body$ CREATE TABLE scratch (x int); $body$ LANGUAGE sql;",
        "CREATE PROCEDURE p() BEGIN IF 1 THEN CREATE TEMPORARY TABLE scratch (x INT); END IF; END",
        "CREATE TRIGGER tr AFTER INSERT ON t BEGIN CASE WHEN 1 THEN 1 END; CREATE TABLE x (a INT); END;",
    };
    for (const char* text : texts) EXPECT_TRUE(read_sql_ddl(text).tables.empty()) << text;
}

// The counterpart of the test above: blanking a body must stop at the right END, or the tables
// behind it are lost.
TEST(SqlReader, TablesAfterARoutineBodyAreStillRead) {
    // The body holds two traps. The END of `CASE WHEN ... END` must not close it early, which
    // would expose #scratch, and BEGIN TRANSACTION must not count as a block, since it has no END
    // of its own and would leave the body open over real_one. In real_two the `$$` stands in a
    // quoted text and must not open a dollar body that swallows the rest.
    const auto import = read_sql_ddl(R"(CREATE PROCEDURE dbo.p AS
BEGIN
  SELECT CASE WHEN 1 = 1 THEN 1 END;
  BEGIN TRANSACTION;
  CREATE TABLE #scratch (x INT);
END
GO
CREATE TABLE real_one (id INT);
CREATE FUNCTION g() RETURNS int AS $$ SELECT 1 $$ LANGUAGE sql;
CREATE TABLE real_two (note TEXT DEFAULT '$$');)");
    ASSERT_EQ(import.tables.size(), 2u);
    EXPECT_EQ(import.tables[0].name, "real_one");
    EXPECT_EQ(import.tables[1].name, "real_two");
}

TEST(SqlReader, InlineReferencesKeepTheTargetAsWritten) {
    const auto import = read_sql_ddl("CREATE TABLE sales.Orders (customer_id INT REFERENCES sales.customers(id));");
    // The target stays `sales.customers`, schema included; the source, written `sales.Orders`, is
    // given in lower case because the reference stands inside CREATE TABLE.
    EXPECT_EQ(describe_refs(import), List({"sales.orders(customer_id,)>sales.customers(id,)"}));
}

// ALTER statements here precede the tables they change, and one names a table the script does not
// create. Constraints must therefore be applied once the tables are known, not while the text is
// passed through.
TEST(SqlReader, AlterTableAddsEveryConstraint) {
    // The pieces between the verb and the constraint vary: WITH CHECK before ADD, two blanks after
    // it, CLUSTERED before the key list, ONLY before the table. The trailing WITH (...) ON
    // [PRIMARY] must not be read as part of the key, nor ADD COLUMN or OWNER TO as a constraint.
    const auto import = read_sql_ddl(R"(
ALTER TABLE [dbo].[Orders] WITH CHECK ADD CONSTRAINT [FK_Orders_Customers] FOREIGN KEY([CustomerID])
REFERENCES [dbo].[Customers] ([CustomerID])
GO
ALTER TABLE [dbo].[Orders] ADD  CONSTRAINT [PK_Orders] PRIMARY KEY CLUSTERED
(
	[OrderID] ASC
)WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF) ON [PRIMARY]
GO
ALTER TABLE [dbo].[Customers] WITH CHECK ADD CONSTRAINT [PK_Customers] PRIMARY KEY ([CustomerID])
GO
CREATE TABLE [dbo].[Orders] ([OrderID] INT, [CustomerID] INT)
GO
CREATE TABLE [dbo].[Customers] ([CustomerID] INT)
CREATE TABLE [dbo].[Orders] ([OrderID] INT)
ALTER TABLE ONLY public.lines
    ADD CONSTRAINT lines_pkey PRIMARY KEY (id),
    ADD CONSTRAINT lines_order_fkey FOREIGN KEY (order_id) REFERENCES public.orders(id) ON DELETE CASCADE,
    ADD COLUMN extra INT;
ALTER TABLE public.lines OWNER TO app;
)");
    // Three and not four: [dbo].[Orders] is created twice and both stay in the list, while
    // public.lines has no CREATE TABLE, so its key marks nothing.
    ASSERT_EQ(import.tables.size(), 3u);
    EXPECT_EQ(describe_columns(import.tables[0]), "OrderID|INT|pk|not null\nCustomerID|INT||null\n");
    EXPECT_EQ(describe_columns(import.tables[1]), "CustomerID|INT|pk|not null\n");
    // Only the first of two tables of one name takes the key.
    EXPECT_EQ(describe_columns(import.tables[2]), "OrderID|INT||null\n");
    // References do not need their source table to exist: the one from public.lines is kept
    // although that table is not in the import.
    EXPECT_EQ(describe_refs(import), List({"dbo.Orders(CustomerID,)>dbo.Customers(CustomerID,)",
                                           "public.lines(order_id,)>public.orders(id,)"}));
}

// Primary-key columns as "table.column", in table and column order.
List key_columns(const SchemaImport& import) {
    // Keys are prefixed with the table name alone, so a column of [Sales].[Header] reads
    // `Header.HeaderID`.
    List keys;
    for (const auto& table : import.tables)
        for (const auto& column : table.columns)
            if (column.key == model::ColumnKey::primary) keys.push_back(table.name + "." + column.name);
    return keys;
}

// One ADD may be followed by several constraints with commas between them, and those after the
// first do not repeat the verb. Which action a bare CONSTRAINT belongs to depends on the last verb
// before it.
TEST(SqlReader, AlterTableConstraintLists) {
    struct Case {
        const char* text;
        List refs;
        List keys;
    };
    // In the case that starts with DROP CONSTRAINT f1, the name f2 still belongs to DROP; ADD then
    // takes over, so f3 and f4 both become references. In the last case DROP COLUMN is the latest
    // verb when `CONSTRAINT f FOREIGN KEY` appears, so nothing is added even though it looks like
    // a full foreign key. The region_id_nn constraint inside a column definition is a NOT NULL and
    // must not become a key.
    const Case cases[] = {
        {"ALTER TABLE c ADD CONSTRAINT f1 FOREIGN KEY (a) REFERENCES p (id), CONSTRAINT f2 FOREIGN KEY (b) REFERENCES "
         "q (id);",
         {"c(a,)>p(id,)", "c(b,)>q(id,)"},
         {}},
        // SQL Server scripts spread each constraint over lines and bracket every name.
        {"CREATE TABLE [Sales].[Header] ([HeaderID] int, [BillTo] int, [ShipTo] int)\nGO\n"
         "ALTER TABLE [Sales].[Header] WITH CHECK ADD \n    CONSTRAINT [PK_Header] PRIMARY KEY CLUSTERED \n    (\n"
         "        [HeaderID]\n    )  ON [PRIMARY],\n    CONSTRAINT [FK_Bill] FOREIGN KEY \n    (\n        [BillTo]\n"
         "    ) REFERENCES [Person].[Address](\n        [AddressID]\n    ),\n    CONSTRAINT [FK_Ship] FOREIGN KEY \n"
         "    (\n        [ShipTo]\n    ) REFERENCES [Person].[Address]([AddressID]);\nGO\n",
         {"Sales.Header(BillTo,)>Person.Address(AddressID,)", "Sales.Header(ShipTo,)>Person.Address(AddressID,)"},
         {"Header.HeaderID"}},
        // Oracle brackets what it adds, one constraint or several.
        {"CREATE TABLE regions (region_id NUMBER CONSTRAINT region_id_nn NOT NULL, region_name VARCHAR2(25));\n"
         "ALTER TABLE regions\nADD ( CONSTRAINT reg_id_pk\n         PRIMARY KEY (region_id)\n    ) ;\n",
         {},
         {"regions.region_id"}},
        {"CREATE TABLE employees (employee_id NUMBER(6), department_id NUMBER(4), manager_id NUMBER(6));\n"
         "ALTER TABLE employees\nADD ( CONSTRAINT     emp_emp_id_pk\n                     PRIMARY KEY (employee_id)\n"
         "    , CONSTRAINT     emp_dept_fk\n                     FOREIGN KEY (department_id)\n"
         "                      REFERENCES departments\n    , CONSTRAINT     emp_manager_fk\n"
         "                     FOREIGN KEY (manager_id)\n                      REFERENCES employees (employee_id)\n    "
         ") ;\n",
         {"employees(department_id,)>departments()", "employees(manager_id,)>employees(employee_id,)"},
         {"employees.employee_id"}},
        // Names after another action belong to it: dropped constraints are not added.
        {"ALTER TABLE c DROP CONSTRAINT f1, CONSTRAINT f2, ADD CONSTRAINT f3 FOREIGN KEY (a) REFERENCES p (id), "
         "CONSTRAINT f4 FOREIGN KEY (b) REFERENCES q;",
         {"c(a,)>p(id,)", "c(b,)>q()"},
         {}},
        {"ALTER TABLE c ADD COLUMN x int, DROP COLUMN y, CONSTRAINT f FOREIGN KEY (a) REFERENCES p (id);", {}, {}},
    };
    for (const auto& c : cases) {
        const auto import = read_sql_ddl(c.text);
        EXPECT_EQ(describe_refs(import), c.refs) << c.text;
        EXPECT_EQ(key_columns(import), c.keys) << c.text;
    }
}

// ALTER TABLE adds and drops columns as the server does, after every table is made: with ADD
// [COLUMN] and DROP COLUMN, IF [NOT] EXISTS, several at once (PostgreSQL repeats the verb, SQL
// Server lists names after one); what ADD or DROP names that is no column changes none.
TEST(SqlReader, AlterTableAddsAndDropsColumns) {
    // Each statement acts on a table t with columns a and b, and the list is what remains, in
    // order. Names match without regard to case, so `DROP COLUMN A` removes a. Adding a column
    // that exists leaves the list unchanged instead of doubling it, and `DROP INDEX a` must not
    // remove the column a. Statements apply in script order: c added and then dropped leaves a and
    // b.
    const std::pair<std::string_view, List> cases[] = {
        {"ALTER TABLE t ADD COLUMN c text DEFAULT 'x';", {"a", "b", "c"}},
        {"ALTER TABLE t ADD c int, d varchar(5) NOT NULL;", {"a", "b", "c", "d"}},
        {"ALTER TABLE t ADD COLUMN IF NOT EXISTS c int, ADD COLUMN d int;", {"a", "b", "c", "d"}},
        {"ALTER TABLE t DROP COLUMN a;", {"b"}},
        {"ALTER TABLE t DROP COLUMN IF EXISTS a CASCADE;", {"b"}},
        {"ALTER TABLE t DROP COLUMN a, b;", {}},
        {"ALTER TABLE t DROP COLUMN A, ADD COLUMN c int;", {"b", "c"}},
        {"ALTER TABLE t ADD c int;\nALTER TABLE t DROP COLUMN c;", {"a", "b"}},
        {"ALTER TABLE t ADD COLUMN a int;", {"a", "b"}},
        {"ALTER TABLE t ADD CONSTRAINT u UNIQUE (a), DROP CONSTRAINT v;", {"a", "b"}},
        {"ALTER TABLE t ADD PRIMARY KEY (a);", {"a", "b"}},
        {"ALTER TABLE t ADD DEFAULT (1) FOR a;", {"a", "b"}},
        {"ALTER TABLE t ADD PARTITION (PARTITION p1 VALUES LESS THAN (10));", {"a", "b"}},
        {"ALTER TABLE t DROP PRIMARY KEY, DROP INDEX a;", {"a", "b"}},
        {"ALTER TABLE t ALTER COLUMN a SET DEFAULT 1, ADD c int;", {"a", "b", "c"}},
        {"ALTER TABLE t ADD c int, ALTER COLUMN a SET DEFAULT 1;", {"a", "b", "c"}},
    };
    for (const auto& [alter, columns] : cases) {
        const auto import = read_sql_ddl("CREATE TABLE t (a int, b int);\n" + std::string(alter));
        // The table itself survives the loss of its last column: dropping a and b still leaves one
        // table, with an empty list.
        ASSERT_EQ(import.tables.size(), 1u) << alter;
        List names;
        for (const auto& column : import.tables[0].columns) names.push_back(column.name);
        EXPECT_EQ(names, columns) << alter;
    }
}

// PostgreSQL folds a bare name to lower case and keeps a quoted one: a PostgreSQL script's bare
// names with capitals are marked on their table (its own, its schema's, its columns') for the DDL
// to write bare again. Other scripts keep every name as written, unmarked. A table made inside
// CREATE SCHEMA is that schema's, and a CHECK over several lines is one CHECK.
TEST(SqlReader, PostgresScriptsMarkTheNamesTheyWriteBare) {
    struct Case {
        const char* script;
        const char* schema;
        // Expected value of model::kSqlBareNames: one name to a line, the table first, then its
        // schema, then its columns.
        const char* bare;
    };
    // In the first script `"Total"` is quoted and `note` has no capitals, so neither is listed,
    // while Orders, Shop and OrderID are. A quoted "Shop" stays out of the list but is still the
    // schema. The semicolon in the fourth script ends CREATE SCHEMA, so the table after it gets no
    // schema. The last one has capitals but no sign of PostgreSQL, so nothing is marked.
    const Case cases[] = {
        {"CREATE SCHEMA Shop\n  CREATE TABLE Orders(OrderID SERIAL, \"Total\" numeric, note text)\n"
         "  CREATE TABLE other(id int);",
         "Shop", "Orders\nShop\nOrderID"},
        {"CREATE TABLE \"Shop\".Orders(\"OrderID\" integer DEFAULT nextval('s'::regclass));", "Shop", "Orders"},
        {"CREATE SCHEMA IF NOT EXISTS \"Shop\" CREATE TABLE orders(id serial);", "Shop", ""},
        {"CREATE SCHEMA Shop;\nCREATE TABLE Orders(OrderID serial);", "", "Orders\nOrderID"},
        {"CREATE TABLE `Orders` (`OrderID` int AUTO_INCREMENT, Total int) ENGINE=InnoDB;", "", ""},
        {"CREATE TABLE Orders (OrderID int);", "", ""},
    };
    for (const auto& c : cases) {
        const auto import = read_sql_ddl(c.script);
        ASSERT_FALSE(import.tables.empty()) << c.script;
        // Just the first table is compared; the second one in the first script is there to follow
        // it inside the same CREATE SCHEMA.
        const auto& table = import.tables[0];
        EXPECT_EQ(table.schema, c.schema) << c.script;
        const auto bare = table.properties.find(model::kSqlBareNames);
        // A property that is absent reads as empty text, so the cases expecting "" hold when the
        // table has no such property.
        EXPECT_EQ(bare == table.properties.end() ? std::string_view{} : std::string_view(bare->second), c.bare)
            << c.script;
    }
    const auto checked = read_sql_ddl("CREATE TABLE t (a int, b int,\n  CONSTRAINT c CHECK ((a > 0)\n    AND (b > a)));");
    ASSERT_EQ(checked.tables.size(), 1u);
    const auto check = checked.tables[0].properties.find(model::kSqlCheck);
    ASSERT_NE(check, checked.tables[0].properties.end());
    // The line break and the indent after it become one blank, while both pairs of brackets stay.
    // The constraint's name `c` is not part of the stored text.
    EXPECT_EQ(std::string_view(check->second), "CHECK ((a > 0) AND (b > a))");
}

// A script may hold just the constraints, with its tables made elsewhere. The reference is then
// kept with no table to attach it to, and its empty target list means no columns were named.
TEST(SqlReader, AlterTableWithoutCreateStillGivesReferences) {
    const auto import = read_sql_ddl("ALTER TABLE a ADD FOREIGN KEY (b_id) REFERENCES b;");
    EXPECT_TRUE(import.tables.empty());
    EXPECT_EQ(describe_refs(import), List({"a(b_id,)>b()"}));
}

// What never closes (a block comment, a quoted name, a quoted text, a bracketed name, a dollar
// body, a table's own parenthesis) is named with its line; what the reader did with the rest
// follows from it.
TEST(SqlReader, WhatNeverClosesIsNamed) {
    struct Case {
        const char* what;
        const char* script;
        List tables;
        List notes;
    };
    // How far the damage reaches depends on what stays open. An open comment is read as if it were
    // SQL, so b is still found; an open name or text costs its own statement, and c after it is
    // read. The open text in `DEFAULT 'x);` also hides the closing bracket, which is why that case
    // expects two notes, the table's first. An open `$$` takes everything up to the end with it,
    // so the table c inside it is not read.
    const Case cases[] = {
        {"a comment", "CREATE TABLE a (id int);\n/* old\nCREATE TABLE b (id int);\n", {"a", "b"},
         {"The comment “/*” at line 2 never closes (no “*/” follows): the text after it was read as SQL."}},
        {"a double-quoted name", "CREATE TABLE a (id int);\nCREATE TABLE \"b (id int);\nCREATE TABLE c (id int);\n", {"a", "c"},
         {"The quote “\"” at line 2 never closes: the statement it stands in was not read."}},
        {"a quoted text", "CREATE TABLE a (id int DEFAULT 'x);\nCREATE TABLE c (id int);\n", {"c"},
         {"The table a at line 1 never closes its block and was not read.",
          "The quote “'” at line 1 never closes: the statement it stands in was not read."}},
        {"a bracketed name", "CREATE TABLE a (id int);\n\nCREATE TABLE [b (id int);\n", {"a"},
         {"The quote “[” at line 3 never closes: the statement it stands in was not read."}},
        {"a dollar body", "CREATE TABLE a (id int);\nDO $$ BEGIN\nCREATE TABLE c (id int);\n", {"a"},
         {"The quote “$$” at line 2 never closes: the statement it stands in was not read."}},
        {"everything closes", "CREATE TABLE a (id int); /* c */ CREATE TABLE \"b\" (id int);\n", {"a", "b"}, {}},
    };
    for (const auto& c : cases) {
        const auto read = read_sql_ddl(c.script);
        List tables;
        for (const auto& table : read.tables) tables.push_back(table.name);
        EXPECT_EQ(tables, c.tables) << c.what;
        // The whole list is compared, order included, so an extra note fails as well; the last
        // script checks that text in which everything closes gives none.
        EXPECT_EQ(read.notes, c.notes) << c.what;
    }
}

// An empty quoted name ("", ``, []) is no name any server takes: the table or column is not
// read, and the note names it by its line, where a DDL writing it back would fail on it.
TEST(SqlReader, EmptyQuotedNamesAreNamedNotRead) {
    struct Case {
        const char* what;
        const char* script;
        List tables;
        List columns; // of the first table read
        List notes;
    };
    const Case cases[] = {
        {"a table", "CREATE TABLE a (id int);\n\nCREATE TABLE \"\" (id int);\n", {"a"}, {"id"},
         {"The table name “\"\"” at line 3 is empty, which no server takes: the table was not read."}},
        {"a schema's table", "CREATE TABLE s.\"\" (id int);\nCREATE TABLE b (id int);\n", {"b"}, {"id"},
         {"The table name “s.\"\"” at line 1 is empty, which no server takes: the table was not read."}},
        {"a column", "CREATE TABLE a (\n  id int,\n  \"\" text,\n  note text\n);\n", {"a"}, {"id", "note"},
         {"The column name “\"\"” of a at line 3 is empty, which no server takes: the column was not read."}},
        {"a back-quoted column", "CREATE TABLE `a` (`id` int, `` text) ENGINE=InnoDB;\n", {"a"}, {"id"},
         {"The column name “``” of a at line 1 is empty, which no server takes: the column was not read."}},
        {"a bracketed column", "CREATE TABLE [a] ([id] int,\n[] int)\nGO\n", {"a"}, {"id"},
         {"The column name “[]” of a at line 2 is empty, which no server takes: the column was not read."}},
        {"an added column", "CREATE TABLE a (id int);\nALTER TABLE a ADD COLUMN \"\" int;\n", {"a"}, {"id"},
         {"The column name “\"\"” of a at line 2 is empty, which no server takes: the column was not read."}},
        {"a quote inside a name", "CREATE TABLE \"a\"\"\" (\"\"\"\" int);\n", {"a\""}, {"\""}, {}},
        {"a bracket inside a name", "CREATE TABLE [a] ([]]] int, [id] int)\nGO\n", {"a"}, {"]", "id"}, {}},
    };
    for (const auto& c : cases) {
        const auto read = read_sql_ddl(c.script);
        List tables;
        for (const auto& table : read.tables) tables.push_back(table.name);
        EXPECT_EQ(tables, c.tables) << c.what;
        List columns;
        // When no table was read the list stays empty and the comparison below reports it, instead
        // of tables[0] being read out of range.
        if (!read.tables.empty())
            for (const auto& column : read.tables[0].columns) columns.push_back(column.name);
        EXPECT_EQ(columns, c.columns) << c.what;
        EXPECT_EQ(read.notes, c.notes) << c.what;
    }
}

// Line ends matter most to `--` comments, which run to the end of the line: one that ended wrongly
// under CRLF would swallow the next column or leave its own words in the SQL.
TEST(SqlReader, CrlfTextReadsTheSame) {
    const std::string text = R"(-- orders
CREATE TABLE orders (
  id BIGINT PRIMARY KEY, -- the key
  customer_id INT NOT NULL,
  CONSTRAINT fk FOREIGN KEY (customer_id) REFERENCES customers (id)
);
ALTER TABLE orders ADD CONSTRAINT u UNIQUE (customer_id);
)";
    const auto lf = read_sql_ddl(text);
    const auto crlf = read_sql_ddl(with_crlf(text));
    ASSERT_EQ(lf.tables.size(), 1u);
    ASSERT_EQ(crlf.tables.size(), 1u);
    EXPECT_EQ(describe_columns(lf.tables[0]), describe_columns(crlf.tables[0]));
    EXPECT_EQ(describe_refs(lf), describe_refs(crlf));
    // Comparing the two readings with each other would also pass if both were wrong in the same
    // way, so one of them is checked against fixed text too.
    EXPECT_EQ(describe_columns(lf.tables[0]), "id|BIGINT|pk|not null\ncustomer_id|INT||not null\n");
}

// What a database holds beside names and types, written the ways pg_dump, MySQL and SQL Server
// write it: inline, as table constraints, and in ALTER and COMMENT statements after the table.
TEST(SqlReader, DefaultsIdentitiesChecksUniquesCommentsAndActionsAreKept) {
    // The same kind of fact arrives by different routes: identity as GENERATED, AUTO_INCREMENT and
    // IDENTITY(1,1); a default inline and through ALTER COLUMN; uniqueness on a column and on the
    // table. The checks below show which of these end up in the same form.
    const auto import = read_sql_ddl(R"(
CREATE TABLE rk.department (
    dept_id integer NOT NULL,
    name public."Name" NOT NULL UNIQUE,
    mood public."Mood" DEFAULT 'ok'::public."Mood",
    budget numeric(10,2) DEFAULT 0 NOT NULL CHECK (budget >= 0),
    budget_k numeric GENERATED ALWAYS AS ((budget / (1000)::numeric)) STORED,
    code int CONSTRAINT df_code DEFAULT (uuid_generate_v1()) NOT NULL,
    CONSTRAINT department_pair UNIQUE (name, mood),
    CONSTRAINT department_check CHECK ((budget < 1000000))
);
CREATE TABLE rk.history (entry integer NOT NULL, dept_id integer REFERENCES rk.department (dept_id) ON DELETE SET NULL);
CREATE TABLE shop (id INT NOT NULL AUTO_INCREMENT, stamp TIMESTAMP DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP);
CREATE TABLE [dbo].[person] ([id] [int] IDENTITY(1,1) NOT NULL, [full] AS (isnull([first], '')));
ALTER TABLE rk.department ALTER COLUMN dept_id ADD GENERATED ALWAYS AS IDENTITY (
    SEQUENCE NAME rk.department_dept_id_seq START WITH 1
);
ALTER TABLE ONLY rk.history ALTER COLUMN entry SET DEFAULT nextval('rk.history_entry_seq'::regclass);
ALTER TABLE ONLY rk.history
    ADD CONSTRAINT history_fkey FOREIGN KEY (entry) REFERENCES rk.department(dept_id) ON UPDATE CASCADE ON DELETE CASCADE;
COMMENT ON TABLE rk.department IS 'Departments';
COMMENT ON COLUMN rk.department.name IS 'The department''s own name';
)");
    ASSERT_EQ(import.tables.size(), 4u);
    // Joins a column's details as `key=value;` in the order the container yields them, not the
    // order of the SQL: budget writes DEFAULT before CHECK, yet check comes first. Comparing the
    // whole text also catches details that should not be there.
    const auto details = [](const model::Column& column) {
        std::string out;
        for (const auto& [key, value] : column.details) out += std::string(key) + "=" + std::string(value) + ";";
        return out;
    };
    const auto& department = import.tables[0];
    EXPECT_EQ(department.description, "Departments");
    // The identity comes from the later ALTER TABLE. Its START WITH 1 leaves no detail of its own,
    // unlike the start of 100 in the partition test below.
    EXPECT_EQ(details(column_named(department, "dept_id")), "identity=always;");
    EXPECT_EQ(column_named(department, "name").description, "The department's own name");
    // `unique=yes` comes from the word UNIQUE on the column. The two-column constraint
    // department_pair adds nothing here or to mood; it is kept on the table.
    EXPECT_EQ(details(column_named(department, "name")), "unique=yes;");
    EXPECT_EQ(details(column_named(department, "mood")), "default='ok'::public.\"Mood\";");
    // The default must end before NOT NULL, giving `0` and not `0 NOT NULL CHECK ...`.
    EXPECT_EQ(details(column_named(department, "budget")), "check=CHECK (budget >= 0);default=0;");
    // One pair of outer brackets belongs to the GENERATED syntax and is removed, leaving the
    // expression's own pair. A default is treated differently: `DEFAULT (uuid_generate_v1())`
    // below keeps its brackets.
    EXPECT_EQ(details(column_named(department, "budget_k")), "generated=(budget / (1000)::numeric);");
    EXPECT_EQ(details(column_named(department, "code")), "default=(uuid_generate_v1());");
    EXPECT_EQ(std::string(department.properties.at("sql.unique")), "name, mood");
    EXPECT_EQ(std::string(department.properties.at("sql.check")), "CHECK ((budget < 1000000))");
    const auto& history = import.tables[1];
    EXPECT_EQ(details(column_named(history, "entry")), "default=nextval('rk.history_entry_seq'::regclass);");
    // References from CREATE TABLE come before those from ALTER TABLE, so index 0 is the one on
    // dept_id and index 1 the one on entry. An action that is not written stays empty. In the
    // second, ON UPDATE stands before ON DELETE, so the reader must accept either order.
    ASSERT_EQ(import.refs.size(), 2u);
    EXPECT_EQ(import.refs[0].on_delete, "SET NULL");
    EXPECT_EQ(import.refs[0].on_update, "");
    EXPECT_EQ(import.refs[1].on_delete, "CASCADE");
    EXPECT_EQ(import.refs[1].on_update, "CASCADE");
    EXPECT_EQ(details(import.tables[2].columns[0]), "identity=by default;");
    // MySQL's ON UPDATE CURRENT_TIMESTAMP is kept beside the default.
    EXPECT_EQ(details(import.tables[2].columns[1]), "default=CURRENT_TIMESTAMP;on_update=CURRENT_TIMESTAMP;");
    EXPECT_EQ(details(import.tables[3].columns[0]), "identity=by default;");
    // The bare `AS (...)` form gives the same `generated` detail as GENERATED ALWAYS AS. The
    // brackets in `[first]` stay, since the expression is kept as written.
    EXPECT_EQ(details(import.tables[3].columns[1]), "generated=isnull([first], '');");
}

// Each table records the dialect its script is written in, from the marks only that dialect
// makes, so that the DDL dialog starts on it; a script that shows none records none.
TEST(SqlReader, TablesRecordTheDialectTheirScriptIsWrittenIn) {
    // The second script has no bracketed names; the sp_addtype call before the table is what tells
    // its dialect. The plain `id integer` script would suit several servers, so it expects no
    // dialect.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"CREATE TABLE [dbo].[t] ([id] [int] NOT NULL)\nGO\n", "sql_server"},
        {"execute sp_addtype id, 'varchar(11)', 'NOT NULL'\nCREATE TABLE t (au_id id)\n", "sql_server"},
        {"CREATE TABLE `t` (`id` int NOT NULL AUTO_INCREMENT) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;", "my_sql"},
        {"SET search_path = public;\nCREATE TABLE public.t (id integer DEFAULT nextval('s'::regclass));", "postgres"},
        {"CREATE TABLE t (id integer);", ""},
    };
    for (const auto& [script, dialect] : cases) {
        const auto import = read_sql_ddl(script);
        ASSERT_EQ(import.tables.size(), 1u) << script;
        const auto found = import.tables[0].properties.find("sql.dialect");
        // A missing property is compared as empty text, which is how the script without marks is
        // expected to look.
        EXPECT_EQ(found == import.tables[0].properties.end() ? std::string_view{} : std::string_view(found->second),
                  dialect)
            << script;
    }
}

// A script's views are no tables: they are named in the notes, once each, not dropped unsaid. Its
// indexes are read onto their tables as the catalogue writes them back (USING btree where none is
// named, the predicate kept); one on a table the script does not create is named instead.
TEST(SqlReader, ViewsAndIndexesAreNamedInTheNotes) {
    // Covers a view created twice, a materialized one, an index whose predicate spans two lines
    // and an index on a table the script lacks. Both film_list statements must give one entry in
    // the note.
    const auto import = read_sql_ddl(
        "CREATE TABLE public.film (id integer);\n"
        "CREATE VIEW public.film_list AS\n SELECT id FROM public.film;\n"
        "CREATE OR REPLACE VIEW public.film_list AS SELECT id FROM public.film;\n"
        "CREATE MATERIALIZED VIEW sales.totals AS SELECT count(*) AS n FROM public.film;\n"
        "CREATE TABLE reviews (note text);\n"
        "CREATE INDEX reviews_note ON reviews (note) WHERE\n  note IS NOT NULL;\n"
        "CREATE UNIQUE INDEX film_id ON public.film USING btree (id);\nCREATE INDEX gone_ix ON missing (a);\n");
    ASSERT_EQ(import.tables.size(), 2u);
    // The index hangs on its table through the name after ON, here with a schema. The method was
    // written out, so the text comes back as it stood, without the semicolon.
    EXPECT_EQ(std::string(import.tables[0].properties.at(model::kSqlIndexes)),
              "CREATE UNIQUE INDEX film_id ON public.film USING btree (id)");
    // `USING btree` is filled in because the script names no method, and the line break after
    // WHERE turns into a single blank.
    EXPECT_EQ(std::string(import.tables[1].properties.at(model::kSqlIndexes)),
              "CREATE INDEX reviews_note ON reviews USING btree (note) WHERE note IS NOT NULL");
    // Searches for the one note instead of comparing the list, because the note about views stands
    // beside it; the notes are printed if the search fails.
    EXPECT_NE(std::ranges::find(import.notes, "Indexes not read: gone_ix"), import.notes.end())
        << ::testing::PrintToString(import.notes);
    EXPECT_NE(std::ranges::find(import.notes, "Views not read, as a view is no table: public.film_list, sales.totals"),
              import.notes.end())
        << ::testing::PrintToString(import.notes);
}

// What pg_dump and hand-written PostgreSQL scripts say about a table beside its columns: its
// partitions (PARTITION OF, ALTER TABLE ONLY … ATTACH PARTITION, a partition split again), the
// table it inherits, an exclusion, an identity's start and step and a column's own collation.
TEST(SqlReader, PartitionsInheritanceExclusionsIdentityAndCollations) {
    // Partition facts come by two routes, PARTITION OF in the CREATE and a later ATTACH PARTITION,
    // and both must fill partition_of and the bound alike. log_us is a partition and is itself
    // partitioned, and seat_2026 writes a constraint but no column.
    const auto import = read_sql_ddl(
        "CREATE TABLE shop.log (id bigint NOT NULL, region text COLLATE pg_catalog.\"C\" NOT NULL)\nPARTITION BY "
        "LIST (region);\n"
        "CREATE TABLE shop.log_eu (id bigint NOT NULL, region text NOT NULL);\n"
        "ALTER TABLE ONLY shop.log ATTACH PARTITION shop.log_eu FOR VALUES IN ('eu',\n 'uk');\n"
        "CREATE TABLE shop.log_us PARTITION OF shop.log FOR VALUES IN ('us') PARTITION BY HASH (id);\n"
        "CREATE TABLE shop.log_us_0 PARTITION OF shop.log_us FOR VALUES WITH (MODULUS 2, REMAINDER 0);\n"
        "CREATE TABLE shop.booking (booking_id integer NOT NULL, room integer NOT NULL, during tstzrange,\n"
        "  CONSTRAINT no_overlap EXCLUDE USING gist (room WITH =,\n during WITH &&));\n"
        "ALTER TABLE shop.booking ALTER COLUMN booking_id ADD GENERATED BY DEFAULT AS IDENTITY (\n"
        "    SEQUENCE NAME shop.booking_booking_id_seq\n    START WITH 100\n    INCREMENT BY 5\n    CACHE 1\n);\n"
        "CREATE TABLE shop.seat (seat_id int GENERATED ALWAYS AS IDENTITY (START WITH 7) PRIMARY KEY, row_no int);\n"
        "CREATE TABLE shop.seat_2026 (CONSTRAINT ck CHECK (row_no > 0)) INHERITS (shop.seat);\n");
    // Looks a table up by its bare name, which works because no two tables here share one. For a
    // missing table it records a failure and returns an empty SchemaTable instead of dereferencing
    // end().
    const auto table = [&](std::string_view name) {
        const auto found = std::ranges::find_if(import.tables, [&](const SchemaTable& t) { return t.name == name; });
        EXPECT_NE(found, import.tables.end()) << name;
        return found == import.tables.end() ? SchemaTable{} : *found;
    };
    const auto property = [](const SchemaTable& t, std::string_view key) {
        const auto found = t.properties.find(key);
        return found == t.properties.end() ? std::string() : std::string(found->second);
    };
    EXPECT_EQ(property(table("log"), model::kSqlPartitionBy), "LIST (region)");
    EXPECT_EQ(table("log").columns[1].details.at(model::kDetailCollation), "pg_catalog.\"C\"");
    EXPECT_EQ(table("log_eu").partition_of, "shop.log");
    // The bound keeps the words FOR VALUES, and the break between 'eu' and 'uk' becomes one blank.
    EXPECT_EQ(property(table("log_eu"), model::kSqlPartitionBound), "FOR VALUES IN ('eu', 'uk')");
    EXPECT_EQ(table("log_us").partition_of, "shop.log");
    EXPECT_EQ(property(table("log_us"), model::kSqlPartitionBound), "FOR VALUES IN ('us')");
    EXPECT_EQ(property(table("log_us"), model::kSqlPartitionBy), "HASH (id)");
    // log_us has no column list, so its two columns come from shop.log. log_us_0 below gets them
    // through log_us, which means the copying has to work along a chain and not just from a table
    // with written columns.
    EXPECT_EQ(table("log_us").columns.size(), 2u) << "a partition has its table's columns";
    EXPECT_EQ(table("log_us_0").partition_of, "shop.log_us");
    EXPECT_EQ(table("log_us_0").columns.size(), 2u) << "and so has a partition of a partition";
    EXPECT_EQ(property(table("booking"), model::kSqlExclude), "EXCLUDE USING gist (room WITH =, during WITH &&)");
    // Just start and step are kept: the sequence name and `CACHE 1` fall away.
    EXPECT_EQ(table("booking").columns[0].details.at(model::kDetailIdentityOptions), "START WITH 100 INCREMENT BY 5");
    // The script gives a start of 7 and no step; the missing one is filled in as INCREMENT BY 1.
    EXPECT_EQ(table("seat").columns[0].details.at(model::kDetailIdentityOptions), "START WITH 7 INCREMENT BY 1");
    const auto child = table("seat_2026");
    // The parent is stored with a `table:` prefix before its qualified name.
    EXPECT_EQ(property(child, model::kSqlInherits), "table:shop.seat");
    // Both columns are taken over from shop.seat. They arrive without the parent's key and
    // identity, which PostgreSQL does not hand down through INHERITS either.
    ASSERT_EQ(child.columns.size(), 2u);
    EXPECT_EQ(child.columns[0].name, "seat_id");
    EXPECT_NE(child.columns[0].key, model::ColumnKey::primary) << "a key is not inherited";
    EXPECT_FALSE(child.columns[0].details.contains(model::kDetailIdentity));
    // Properties whose keys start with `reader.` must not reach the caller, whichever table they
    // would sit on.
    for (const auto& t : import.tables)
        for (const auto& [key, value] : t.properties) EXPECT_FALSE(std::string_view(key).starts_with("reader.")) << key;
}

// mysqldump's indexes inside CREATE TABLE, each as an index definition on its table: a plain
// KEY, a composite one, an unnamed INDEX and a FULLTEXT KEY by its method; a UNIQUE KEY stays a
// UNIQUE constraint.
TEST(SqlReader, MysqlKeysInsideTheTableAreItsIndexes) {
    const auto import = read_sql_ddl(
        "CREATE TABLE `Stock` (\n  `StockId` int NOT NULL,\n  `LastName` varchar(45),\n  `Title` text,\n"
        "  PRIMARY KEY (`StockId`),\n  UNIQUE KEY `uq` (`Title`(20)),\n  KEY `idx_last_name` (`LastName`),\n"
        "  KEY `idx_two` (`LastName`,`StockId`) USING BTREE,\n  INDEX (`Title`(10)),\n"
        "  FULLTEXT KEY `ft` (`Title`,`LastName`)\n) ENGINE=InnoDB COMMENT='Stock per store';\n");
    ASSERT_EQ(import.tables.size(), 1u);
    const auto& table = import.tables[0];
    EXPECT_EQ(table.description, "Stock per store");
    // The property holds several definitions in one text, which constraint_lines splits into one
    // entry per index.
    std::vector<std::string_view> indexes = model::constraint_lines(table.properties.at(model::kSqlIndexes));
    // The definitions are rewritten rather than copied: back quotes become double quotes, columns
    // are separated by a comma and a blank, and the prefix length of `Title`(10) is dropped. The
    // unnamed INDEX is named after its first column, Title, and FULLTEXT moves into the method,
    // USING fulltext. `uq` is missing from the list because it is a constraint.
    EXPECT_EQ(indexes, (std::vector<std::string_view>{
                           "CREATE INDEX \"idx_last_name\" ON \"Stock\" USING btree (\"LastName\")",
                           "CREATE INDEX \"idx_two\" ON \"Stock\" USING btree (\"LastName\", \"StockId\")",
                           "CREATE INDEX \"Title\" ON \"Stock\" USING btree (\"Title\")",
                           "CREATE INDEX \"ft\" ON \"Stock\" USING fulltext (\"Title\", \"LastName\")"}));
    // A unique key over a single column may be held on the table or on the column itself, and
    // either is accepted here; columns[2] is Title.
    EXPECT_TRUE(table.properties.contains(model::kSqlUnique) || table.columns[2].details.contains(model::kDetailUnique));
}

// mysqldump writes its views inside executable comments, first as a stand-in and then with
// their options: each is named once, and the statements of such comments are read as MySQL runs
// them while a plain comment stays a comment.
TEST(SqlReader, MysqldumpViewsInExecutableCommentsAreNamed) {
    const auto import = read_sql_ddl(
        "/*!40101 SET NAMES utf8mb4 */;\n"
        "CREATE TABLE `dept_emp` (`emp_no` int NOT NULL) /* CREATE TABLE `ghost` (a int) */;\n"
        "/*!50001 CREATE VIEW `current_dept_emp` AS SELECT\n 1 AS `emp_no` */;\n"
        "/*!50001 CREATE ALGORITHM=UNDEFINED */\n/*!50013 DEFINER=`root`@`localhost` SQL SECURITY DEFINER */\n"
        "/*!50001 VIEW `current_dept_emp` AS select `d`.`emp_no` AS `emp_no` from `dept_emp` `d` */;\n"
        "/*M!100100 CREATE TABLE `later` (`id` int) */;\n");
    // dept_emp and later; a third entry would be `ghost` or a view taken for a table.
    ASSERT_EQ(import.tables.size(), 2u);
    EXPECT_EQ(import.tables[1].name, "later");
    EXPECT_NE(std::ranges::find(import.notes, "Views not read, as a view is no table: current_dept_emp"), import.notes.end())
        << ::testing::PrintToString(import.notes);
}

} // namespace
} // namespace quav::core::schema
