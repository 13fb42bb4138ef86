/*
 * Pins the exact ids, names, parents and properties the builders produce, since elements from
 * different sources meet only if these texts agree. Many cases write one thing in several ways and
 * expect one result. Others compare a builder with its id function, or a parent link with the id
 * of the element above, so a change to one side alone fails.
 */
#include "core/connectors/element_builders.hpp"

#include <gtest/gtest.h>

namespace quav::core::connectors {
namespace {

using model::ElementKind;

TEST(NormalizeServer, OneHostHowEverItIsWritten) {
    struct Case {
        std::string_view written;
        std::string_view normalised;
    };
    // Order matters in these cases. "tcp: srv1" is trimmed before its prefix goes, so the blank
    // behind the prefix stays, and "TCP:Srv1" keeps its prefix and is cut at the colon, leaving
    // "tcp".
    const Case cases[] = {
        {"  tcp:Srv1,1433\t", "srv1"},
        {"tcp:tcp:srv1:1433", "srv1"},
        {"Srv1.Corp.", "srv1.corp"},
        {"TCP:Srv1", "tcp"}, // only the lower-case prefix is a protocol
        {"srv1\\SQL01", "srv1\\sql01"},
        {"tcp: srv1", " srv1"},
        {"\u00a0\u2003SRV\u00c9,1\u3000", "srv\u00e9"}, // Unicode white space and case
        {"", ""},
        {"...", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(normalize_server(c.written), c.normalised) << c.written;
}

TEST(JoinedText, PartsFollowEachOtherWhateverTheirLengths) {
    struct Case {
        std::initializer_list<std::string_view> parts;
        std::string_view joined;
    };
    // The views with an explicit length carry a zero byte, which a plain literal would end at. An
    // empty list and empty parts must add nothing.
    const Case cases[] = {
        {{}, ""},
        {{"", "", ""}, ""},
        {{"", "a", ""}, "a"},
        {{"VARCHAR(", "16777216", ")"}, "VARCHAR(16777216)"},
        {{"sf:", "xy12345", ":column:", "1001"}, "sf:xy12345:column:1001"},
        {{std::string_view("a\0b", 3), "c"}, std::string_view("a\0bc", 4)}, // bytes, not C strings
    };
    for (const Case& c : cases) {
        const std::string joined = joined_text(c.parts);
        EXPECT_EQ(joined, c.joined);
        EXPECT_EQ(joined.size(), c.joined.size());
    }
}

TEST(ServerElements, HostDatabaseSchemaAndObjectAreChainedByTheirIds) {
    const model::Element host = host_element("Srv1.Corp", ElementKind::server, "SQL Server");
    EXPECT_EQ(host.id, "host:srv1.corp");
    EXPECT_EQ(host.name, "srv1");
    EXPECT_EQ(host.technology, "SQL Server");
    // The whole map is compared, so a property added by mistake fails as well as a missing one.
    EXPECT_EQ(host.properties, (base::json::TextMap{{"host", "srv1.corp"}, {"key.host", "srv1.corp"}}));

    const model::Element database = sql_database_element("Srv1", " Sales ", "SQL Server database");
    EXPECT_EQ(database.id, "sqldb:srv1/sales");
    EXPECT_EQ(database.name, "Sales");
    EXPECT_EQ(database.parent, "host:srv1");
    EXPECT_EQ(database.kind, ElementKind::database);
    EXPECT_EQ(database.properties, (base::json::TextMap{{"key.sqldb", "srv1/sales"}}));

    const model::Element schema = sql_schema_element("Srv1", "Sales", " dbo");
    EXPECT_EQ(schema.id, "sqlschema:srv1/sales.dbo");
    EXPECT_EQ(schema.name, "dbo");
    EXPECT_EQ(schema.parent, "sqldb:srv1/sales");
    EXPECT_TRUE(schema.properties.empty()) << "a schema has no identity key";

    const model::Element orders =
        sql_object_element("Srv1", "Sales", "dbo", "Orders", ElementKind::table, "SQL Server table");
    EXPECT_EQ(orders.id, "sqlobj:srv1/sales.dbo.orders");
    // The same table spelled with a prefix, a port and other case must reach the same id through
    // the id function.
    EXPECT_EQ(orders.id, sql_object_id("tcp:SRV1,1433", "SALES", "DBO", "ORDERS"));
    EXPECT_EQ(orders.name, "Orders");
    EXPECT_EQ(orders.parent, "sqlschema:srv1/sales.dbo");
    EXPECT_EQ(orders.properties,
              (base::json::TextMap{{"key.sqlobj", "srv1/sales.dbo.orders"}, {"sql.full_name", "sales.dbo.orders"}}));
}

// The schema element trims its names; an object under a schema written with a blank must still
// hang under that schema and carry the same key as the object written without it.
TEST(ServerElements, ObjectNamesAreTrimmedLikeTheSchemaAbove) {
    const model::Element schema = sql_schema_element("srv1", "Sales", " dbo");
    const model::Element orders = sql_object_element("srv1", "Sales ", " dbo", " Orders ", ElementKind::table, "t");
    // The object builder writes its parent text itself, so this catches the two builders drifting
    // apart.
    EXPECT_EQ(orders.parent, schema.id);
    EXPECT_EQ(orders.id, "sqlobj:srv1/sales.dbo.orders");
    EXPECT_EQ(orders.id, sql_object_id("srv1", "Sales ", " dbo", " Orders "));
    EXPECT_EQ(orders.name, "Orders");
    EXPECT_EQ(orders.properties.at("key.sqlobj"), "srv1/sales.dbo.orders");
}

TEST(IdentityKey, IsLowerCasedAndReplacesTheEarlierValue) {
    model::Element element = model::new_element("x", ElementKind::table, "X");
    set_identity_key(element, "sqlobj", "SRV/Ä.B");
    // Differs from the first value in more than case, so the single entry expected below shows a
    // replacement. The capital É shows that lower-casing reaches beyond ASCII.
    set_identity_key(element, "sqlobj", "Srv/É.B");
    EXPECT_EQ(element.properties, (base::json::TextMap{{"key.sqlobj", "srv/é.b"}}));
}

TEST(PathElement, NamedByItsLastTwoPieces) {
    struct Case {
        std::string_view path;
        std::string_view id;
        std::string_view name;
    };
    // A lone "/" loses its trailing slash and leaves no text, hence the empty name. Backslashes do
    // not separate pieces, so the Windows path is one piece and stays whole.
    const Case cases[] = {
        {" /mnt/raw/sales/orders.csv/ ", "path:/mnt/raw/sales/orders.csv", "sales/orders.csv"},
        {"orders.csv", "path:orders.csv", "orders.csv"},
        {"abfss://raw@account", "path:abfss://raw@account", "abfss:/raw"},
        {"abfss://raw@acct.dfs.core.windows.net/Sales/", "path:abfss://raw@acct.dfs.core.windows.net/Sales",
         "raw/Sales"},
        {"/", "path:", ""},
        {"C:\\data\\Orders", "path:C:\\data\\Orders", "C:\\data\\Orders"},
    };
    for (const Case& c : cases) {
        const model::Element element = path_element(c.path);
        EXPECT_EQ(element.id, c.id) << c.path;
        EXPECT_EQ(element.name, c.name) << c.path;
        EXPECT_EQ(element.kind, ElementKind::dataset);
        EXPECT_EQ(element.technology, "Cloud storage");
    }
    const model::Element sales = path_element("/mnt/Raw/Sales");
    // The path property keeps the case as written and only the key is lower-cased.
    EXPECT_EQ(sales.properties, (base::json::TextMap{{"key.path", "/mnt/raw/sales"}, {"path", "/mnt/Raw/Sales"}}));
}

TEST(QualifiedName, LastThreePartsWithoutQuotes) {
    struct Case {
        std::string_view name;
        QualifiedName parsed;
    };
    const Case cases[] = {
        {"[Sales].[dbo].[Orders]", {"sales", "dbo", "orders"}},
        {"a.b.c.d", {"b", "c", "d"}},
        {"Orders", {std::nullopt, "DBO", "orders"}},
        {"\"S\".T", {std::nullopt, "s", "t"}},
        {"[my.db].dbo.t", {"my.db", "dbo", "t"}},
    };
    // The default schema is passed in capitals on purpose: "Orders" comes back with "DBO"
    // untouched, while schemas read from the name itself are lower-cased.
    for (const Case& c : cases) EXPECT_EQ(parse_qualified_name(c.name, "DBO"), c.parsed) << c.name;
}

TEST(SqlServerMapping, LinkedServersDatabasesAndDependencyEnds) {
    std::map<std::string, std::string, std::less<>> linked{{"old", "x"}};
    // "REMOTE" first maps to "far.corp", then "remote" replaces that with "near". "Old" has a null
    // source, so the "x" already in the map becomes empty, and the null name is kept under the
    // empty key.
    linked_server_map({{"REMOTE", "tcp:Far.Corp,1433"}, {"Old", std::nullopt}, {std::nullopt}, {"remote", "near."}},
                      linked);
    EXPECT_EQ(linked, (std::map<std::string, std::string, std::less<>>{{"", ""}, {"old", ""}, {"remote", "near"}}));

    // The ids must be those the database elements of the same server get.
    EXPECT_EQ(database_ids({"Sales", " HR"}, "tcp:Srv1,1433 "),
              (std::vector<std::string>{sql_database_element("Srv1", "Sales", "").id,
                                        sql_database_element("Srv1", " HR", "").id}));
    // A literal next to the comparison above, which would still hold if both sides changed in the
    // same way.
    EXPECT_EQ(database_ids({"Sales"}, "tcp:Srv1,1433 ").front(), "sqldb:srv1/sales");
    // Trimming and dropping the prefix leave ",1433", and the cut at the comma leaves nothing.
    EXPECT_TRUE(database_ids({"Sales"}, " tcp:,1433").empty()) << "a blank server owns no databases";

    const std::vector<SqlDependency> dependencies{
        {{"Sales", "dbo", "Load"}, {"Sales", "dbo", "Orders"}},
        {{"sales", "DBO", "load"}, {"Stage", "raw", "Orders"}},
    };
    // Four ends give three ids, because "Load" and "load" in the same database and schema are one
    // object.
    EXPECT_EQ(dependency_end_ids(dependencies, "Srv1"),
              (std::set<std::string, std::less<>>{"sqlobj:srv1/sales.dbo.load", "sqlobj:srv1/sales.dbo.orders",
                                                  "sqlobj:srv1/stage.raw.orders"}));
    EXPECT_TRUE(dependency_end_ids(dependencies, "").empty());
}

} // namespace
} // namespace quav::core::connectors
