/*
 * Checks the SQL lineage scanner from the outside: pieces of SQL go in, and the tables, calls,
 * join pairs, offsets and tokens that come out are compared with expected values. The largest test
 * runs a table of statements through scan_sql and compares all four sets of the result. A second
 * test holds scan_sql_placed to the same lineage as scan_sql and then checks its offsets. The rest
 * call the tokenizer, the SQL-or-prose check and the helpers for targets, column references and
 * join pairs directly, with small hand-made inputs. The tests share no state, so their order does
 * not matter.
 */
#include "core/scan/sql_lineage.hpp"

#include <gtest/gtest.h>

namespace quav::core::scan {
namespace {

using Names = std::set<std::string>;

// One statement with its complete expected result. An empty set or string means that nothing of
// that kind may be found, not that the check is skipped, so a row that leaves out calls and joins
// still asserts that there are none. Names are written as the scanner returns them: lower-cased,
// without quotes or brackets, and without a leading "live.".
struct Case {
    const char* sql;
    Names sources;
    Names targets;
    Names calls = {};
    // Compared as text, so order matters here although the scan returns a set. The table sorting
    // first stands on the left: ON tgt.id = src.id is expected as src#id=tgt#id. Several pairs
    // follow set order, so USING (id, day) gives the day pair before the id pair.
    std::string joins = "";
};

TEST(SqlLineage, ReadsWritesCallsAndJoinsOfStatements) {
    // Many rows pin readings that differ by one keyword, so a changed rule has to satisfy both
    // sides. UPDATE o with FROM dbo.orders o lists the table as source and target, while DELETE o
    // with FROM Sales.Orders AS o lists it as target only. A view created as TEMPORARY is no
    // target, a plain one is. LOGIN after the FROM of CREATE USER is no table, yet FROM login l
    // reads one.
    const std::vector<Case> cases = {
        {"", {}, {}},
        {"SELECT * FROM [dbo].[Orders] o JOIN sales.customers c ON o.cust_id = c.id",
         {"dbo.orders", "sales.customers"},
         {},
         {},
         "dbo.orders#cust_id=sales.customers#id"},
        {"WITH recent AS (SELECT * FROM orders) SELECT * FROM recent", {"orders"}, {}},
        {"WITH RECURSIVE r AS (SELECT 1 FROM t) SELECT * FROM r", {"t"}, {}},
        {"INSERT INTO #tmp SELECT * FROM t", {"t"}, {}},
        {"UPDATE o SET o.x = 1 FROM dbo.orders o", {"dbo.orders"}, {"dbo.orders"}},
        {"DELETE FROM t WHERE id IN (SELECT id FROM s)", {"s"}, {"t"}},
        {"CREATE TABLE t (id int REFERENCES p(id) ON DELETE CASCADE ON UPDATE NO ACTION)", {}, {"t"}},
        {"MERGE INTO tgt USING src ON tgt.id = src.id WHEN MATCHED THEN UPDATE SET tgt.v = src.v",
         {"src"},
         {"tgt"},
         {},
         "src#id=tgt#id"},
        {"EXEC dbo.load_orders @d = 1; EXEC sp_executesql @sql; EXEC @rc = etl.run_all",
         {},
         {},
         {"dbo.load_orders", "etl.run_all"}},
        {"CREATE OR REPLACE TEMPORARY VIEW v AS SELECT * FROM a", {"a"}, {}},
        {"CREATE TABLE IF NOT EXISTS live.gold AS SELECT * FROM STREAM(live.silver)", {"silver"}, {"gold"}},
        {"CREATE OR REPLACE VIEW v AS SELECT 1 FROM a", {"a"}, {"v"}},
        // Comma joins name every table, also with aliases and hints, and their joins resolve.
        {"SELECT * FROM a, b", {"a", "b"}, {}},
        {"SELECT * FROM dbo.a x WITH (NOLOCK), dbo.b AS y, c WHERE x.id = y.a_id",
         {"c", "dbo.a", "dbo.b"},
         {},
         {},
         "dbo.a#id=dbo.b#a_id"},
        {"SELECT * FROM t WHERE id IN (SELECT id FROM s, u)", {"s", "t", "u"}, {}},
        // Commas inside a call list columns, not tables; ORDER BY ends the list.
        {"SELECT EXTRACT(YEAR FROM d), name FROM t ORDER BY a, b", {"d", "t"}, {}},
        {"SELECT * FROM a, fn(1), b", {"a"}, {}},
        // Cursors, execution contexts and an alias of a temporary table are no tables.
        {"DECLARE c CURSOR FOR SELECT id FROM src; OPEN c; FETCH NEXT FROM c INTO @id; FETCH FROM c INTO @id; "
         "FETCH ABSOLUTE 2 FROM c INTO @id",
         {"src"},
         {}},
        {"CREATE PROCEDURE dbo.p WITH EXECUTE AS OWNER AS BEGIN EXECUTE AS USER = 'x'; EXEC dbo.q; END",
         {},
         {},
         {"dbo.q"}},
        {"GRANT EXECUTE ON dbo.p TO app", {}, {}},
        {"UPDATE cc SET cc.city = c.name FROM #CityChanges AS cc JOIN dbo.cities c ON c.id = cc.id",
         {"dbo.cities"},
         {}},
        {"UPDATE v SET v.x = 1 FROM @rows v", {}, {}},
        {"WITH w AS (SELECT 1 AS x) UPDATE t SET t.a = w.x FROM w AS t", {}, {}},
        // MySQL writes who may run a view between CREATE and VIEW.
        {"CREATE ALGORITHM=UNDEFINED DEFINER=`root`@`localhost` SQL SECURITY INVOKER VIEW actor_info AS SELECT a.id "
         "FROM "
         "actor a",
         {"actor"},
         {"actor_info"}},
        {"CREATE DEFINER='app'@'%' VIEW v1 AS SELECT 1 FROM t1; CREATE DEFINER=root@localhost VIEW v2 AS SELECT 1 FROM "
         "t2; CREATE DEFINER=CURRENT_USER() SQL SECURITY DEFINER VIEW v3 AS SELECT 1 FROM t3",
         {"t1", "t2", "t3"},
         {"v1", "v2", "v3"}},
        {"CREATE DEFINER=`root`@`localhost` PROCEDURE film_in_stock(IN p INT) BEGIN SELECT 1 FROM inventory; END",
         {"inventory"},
         {}},
        {"SELECT * FROM fn(1)", {}, {}},
        {"SELECT * FROM information_schema.tables", {}, {}},
        {"SELECT * FROM t1 INNER JOIN t2 USING (id, day)", {"t1", "t2"}, {}, {}, "t1#day=t2#day;t1#id=t2#id"},
        {R"(SELECT * FROM "Sales"."Order Items")", {"sales.order items"}, {}},
        {"-- FROM a\n/* FROM b */ SELECT 1", {}, {}},
        {"SELECT * FROM db..tbl", {"db.tbl"}, {}},
        {"INSERT OVERWRITE TABLE live.x SELECT * FROM y", {"y"}, {"x"}},
        {"TRUNCATE TABLE stage.t", {}, {"stage.t"}},
        {"SELECT * FROM t WHERE a.b = 'FROM x'", {"t"}, {}},
        {"CREATE INDEX ix ON t (a); SELECT 1 FROM u", {"u"}, {}},
        // pg_dump and pg_get_viewdef put the first table of a join inside parentheses.
        {"SELECT o.id FROM ((orders o JOIN customers c ON ((o.customer_id = c.id))) JOIN items i ON ((i.order_id = "
         "o.id)));",
         {"customers", "items", "orders"},
         {},
         {},
         "customers#id=orders#customer_id;items#order_id=orders#id"},
        {"SELECT * FROM (SELECT id FROM inner_t) x", {"inner_t"}, {}},
        {"SELECT * FROM ( VALUES (1) ) v", {}, {}},
        {"SELECT * FROM a WHERE a.x >= b.y AND a.z != c.w", {"a"}, {}},
        // A "live." prefix before a keyword leaves no keyword as a table.
        {"UPDATE live.SET t.v = 1; INSERT INTO live.select SELECT 1 FROM live.values", {}, {}},
        // T-SQL deletes through an alias: the aliased table is written, and the FROM that names it
        // reads nothing of its own.
        {"DELETE o FROM Sales.Orders AS o WHERE o.id < 10", {}, {"sales.orders"}},
        {"DELETE FROM o FROM Sales.Orders o WHERE o.id < 10", {}, {"sales.orders"}},
        {"DELETE Sales.Orders FROM Sales.Orders WHERE id < 10", {}, {"sales.orders"}},
        {"DELETE ol FROM Sales.Orders AS o JOIN Sales.OrderLines AS ol ON ol.OrderID = o.OrderID",
         {"sales.orderlines", "sales.orders"},
         {"sales.orderlines"},
         {},
         "sales.orderlines#orderid=sales.orders#orderid"},
        {"DELETE s FROM Fact.Sale AS s WHERE s.id IN (SELECT id FROM Integration.Sale_Staging)",
         {"integration.sale_staging"},
         {"fact.sale"}},
        {"DELETE x FROM #gone AS x", {}, {}},
        // A row limit names no table.
        {"DELETE TOP (1000) FROM dbo.audit WHERE at < @cut; DELETE TOP (5) PERCENT a FROM dbo.log AS a; "
         "UPDATE TOP (10) dbo.queue SET taken = 1",
         {},
         {"dbo.audit", "dbo.log", "dbo.queue"}},
        // An alias stands for the table its own statement gives it: the FROM after the UPDATE, at
        // the UPDATE's bracket depth, not a subquery's nor another statement's.
        {"UPDATE p SET p.k = (SELECT TOP(1) s.k FROM Dimension.Supplier AS s WHERE s.id = @sid) "
         "FROM Integration.Purchase_Staging AS p; "
         "UPDATE s SET s.k = (SELECT TOP(1) p.k FROM Dimension.Product AS p WHERE p.id = @pid) "
         "FROM Integration.Sale_Staging AS s",
         {"dimension.product", "dimension.supplier", "integration.purchase_staging", "integration.sale_staging"},
         {"integration.purchase_staging", "integration.sale_staging"}},
        // Where an account comes from is no table.
        {"CREATE USER [app] FROM LOGIN [app]; CREATE USER ext FROM EXTERNAL PROVIDER; "
         "CREATE USER signer FROM CERTIFICATE SigningCert; ALTER USER app FROM LOGIN app2; "
         "CREATE LOGIN [CORP\\ops] FROM WINDOWS",
         {},
         {}},
        {"SELECT * FROM login l JOIN certificate c ON c.id = l.cert_id",
         {"certificate", "login"},
         {},
         {},
         "certificate#id=login#cert_id"},
    };
    for (const auto& c : cases) {
        // Puts the statement into the failure message; the differing sets alone would not tell
        // which row they belong to.
        SCOPED_TRACE(c.sql);
        const auto lineage = scan_sql(c.sql);
        // EXPECT instead of ASSERT lets one run report every set that differs and still go on to
        // the remaining rows.
        EXPECT_EQ(lineage.sources, c.sources);
        EXPECT_EQ(lineage.targets, c.targets);
        EXPECT_EQ(lineage.calls, c.calls);
        EXPECT_EQ(join_with_semicolon(lineage.joins), c.joins);
    }
}

// Each name sits at the token that reads, writes or calls it, never at a string or a comment that
// mentions it first.
TEST(SqlLineage, PlacesNamesAtTheirStatements) {
    // The comment mentions dbo.sales and a string mentions fact.order before any statement uses
    // them, so searching the text for the reported names would give wrong offsets. The target is
    // also spelled Fact.[Order], which differs from its reported name in case and brackets.
    const std::string text = "-- refreshes dbo.sales\n"
                             "SELECT N'Order' AS kind, 'fact.order' AS what;\n"
                             "UPDATE s SET s.x = 1\n"
                             "FROM dbo.sales AS s;\n"
                             "INSERT INTO Fact.[Order] SELECT * FROM staging.orders;\n"
                             "EXEC etl.done";
    const auto placed = scan_sql_placed(text);
    EXPECT_EQ(placed.lineage, scan_sql(text));
    // Case-sensitive and returns the first occurrence, so a word passed here must not appear
    // earlier in the text. at("dbo.sales") would give 13, inside the leading comment. A misspelt
    // word gives npos, which equals no real offset and so fails the comparison.
    const auto at = [&](std::string_view word) { return text.find(word); };
    // dbo.sales is expected at the alias s after UPDATE, not at the FROM where its full name
    // stands, because the alias is the first token that writes the table. It is both a source and
    // a target but has one entry, since the map is keyed by name.
    const std::map<std::string, std::size_t> expected{{"dbo.sales", at("s SET")},
                                                      {"fact.order", at("Fact.[Order]")},
                                                      {"staging.orders", at("staging.orders")},
                                                      {"etl.done", at("etl.done")}};
    EXPECT_EQ(placed.offsets, expected);
}

TEST(SqlLineage, TokenizerReadsQuotedPartsStringsAndComments) {
    const auto tokens = tokenize_sql("SELECT N'it''s', \"A\".[B c] FROM `x`.y -- tail\n/*/ still */ z.*");
    std::vector<std::string> texts;
    for (const auto& token : tokens) texts.push_back(token.text);
    const std::vector<std::string> expected{"select", "it's", ",", "a.b c", "from", "x.y", "z", ".", "*"};
    EXPECT_EQ(texts, expected);
    // The text alone cannot tell a literal from a name, so the kind is checked as well.
    EXPECT_EQ(tokens[1].kind, SqlTokenKind::string);
    // A quote left open at the end of the input still yields a token with the rest of the text.
    EXPECT_EQ(tokenize_sql("'open").front().text, "open");
    // Template placeholders stay inside the dotted name, including the minus sign in the first
    // one.
    EXPECT_EQ(tokenize_sql("{{-var}}.{schema}.t").front().text, "{{-var}}.{schema}.t");
}

TEST(SqlLineage, LooksLikeSqlAcceptsStatementsAndRefusesProse) {
    // The refused rows show that a keyword is not enough: "selection" only begins like one,
    // "Select the rows from the table" has both SELECT and FROM but reads as prose, and "select 1"
    // has no FROM.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"select * from t", true},
        {"  exec dbo.p", true},
        {"Select the rows from the table", false},
        // Multi-line SQL: the FROM starts a line.
        {"SELECT id\r\nFROM t", true},
        {"SELECT id\n\tFROM t", true},
        {"selection from t", false},
        {"update t set a = 1", true},
        {"insert into the table", false},
        {"select 1", false},
    };
    for (const auto& [text, sql] : cases) EXPECT_EQ(looks_like_sql(text), sql) << text;
}

TEST(SqlJoinKeys, TargetsColumnRefsAndMerging) {
    const auto tokens = tokenize_sql("live.orders live x cte 7up");
    const std::set<std::string> ctes{"cte"};
    SqlLineage result;
    // The text holds five words, yet the loop also asks for index 5, which must add nothing. "cte"
    // is refused as a common table expression and "7up" as no table name. "live" on its own is
    // kept, because only the prefix with its dot is dropped.
    for (std::size_t i = 0; i < 6; ++i) add_target_table(tokens, ctes, i, result);
    EXPECT_EQ(result.targets, (Names{"live", "orders", "x"}));

    const std::map<std::string, std::string> aliases{{"o", "sales.orders"}};
    const std::vector<std::string> tables{"sales.orders", "x.y"};
    EXPECT_EQ(resolve_column_ref(aliases, tables, "o.customer_id"), (ColumnRef{"sales.orders", "customer_id"}));
    // With no alias to look up, the last part of a qualified table name is enough to match:
    // "orders" finds "sales.orders".
    EXPECT_EQ(resolve_column_ref({}, tables, "orders.id"), (ColumnRef{"sales.orders", "id"}));
    // The cut is at the last dot, so the table part may itself contain one.
    EXPECT_EQ(resolve_column_ref({}, tables, "x.y.z"), (ColumnRef{"x.y", "z"}));
    // Without a qualifier the column could belong to either table, so there is no answer.
    EXPECT_EQ(resolve_column_ref({}, tables, "customer_id"), std::nullopt);
    // An empty column still resolves; it is add_join_key that keeps such a reference out of the
    // joins, as the {"a", ""} call below shows.
    EXPECT_EQ(resolve_column_ref({}, tables, "orders."), (ColumnRef{"sales.orders", ""}));

    std::set<JoinPair> joins;
    // Given in reverse order, this is stored as a#x=b#y, so the next call adds a duplicate that
    // the set absorbs. The two calls after that are dropped, one for joining a table to itself and
    // one for an empty column. The last pair is added last but listed first, as w sorts before x.
    add_join_key(joins, {"b", "y"}, {"a", "x"});
    add_join_key(joins, {"a", "x"}, {"b", "y"});
    add_join_key(joins, {"a", "x"}, {"a", "y"});
    add_join_key(joins, {"a", ""}, {"b", "y"});
    add_join_key(joins, {"a", "w"}, {"b", "y"});
    EXPECT_EQ(join_key_texts(joins), (std::vector<std::string>{"a#w=b#y", "a#x=b#y"}));

    SqlLineage into = scan_sql("SELECT * FROM a JOIN b ON a.x = b.y");
    // Both scans find the same join and the same sources, so the merge must add the target c and
    // leave a single join pair.
    merge_sql_scan(into, scan_sql("INSERT INTO c SELECT * FROM a JOIN b ON a.x = b.y"));
    EXPECT_EQ(into.sources, (Names{"a", "b"}));
    EXPECT_EQ(into.targets, (Names{"c"}));
    EXPECT_EQ(join_with_semicolon(into.joins), "a#x=b#y");
}

} // namespace
} // namespace quav::core::scan
