/*
 * Checks the pattern scan from whole expressions down to its helpers. A table of expressions
 * covers the choice of connector and the shape of each source, and two large generated literals
 * probe both sides of the matcher's limits. The remaining tests cover letter case in navigation
 * kinds and the appending of addresses to a list that already has entries.
 */
#include "core/powerbi/m_sources.hpp"

#include <gtest/gtest.h>

namespace quav::core::powerbi {
namespace {

// The name is printed when a row fails, since all rows share one loop.
struct Case {
    std::string name;
    std::string expression;
    std::vector<PowerQuerySource> sources;
};

TEST(PowerQuerySources, ConnectorCallsAndNavigationStepsGiveTheirSources) {
    // Several rows pin an order or a precedence. In "native query after query options" the native
    // query stands first in the text, yet the option query is expected first because sql_sources
    // searches that pattern earlier. In "snowflake without schema" the web address must not
    // appear, because an incomplete Snowflake path ends the search.
    const std::vector<Case> cases{
        {"schema and item",
         R"(let S = Sql.Database("srv01", "Sales"), T = S{[Schema="dbo",Item="Orders"]}[Data] in T)",
         {SqlTable{"srv01", "Sales", "dbo", "Orders"}}},
        {"database from a navigation step",
         R"(let S = Sql.Databases("srv01"), D = S{[Name="dbo",Kind="Schema"]}, E = S{[Name="Sales",Kind="Database"]}[Data], T = E{[Schema="dbo",Item="Orders"]}[Data] in T)",
         {SqlTable{"srv01", "Sales", "dbo", "Orders"}}},
        {"capital function name", R"(SQL.DATABASE("srv01", "Sales"))", {SqlQuery{"srv01", "Sales", ""}}},
        {"query option with a doubled quote",
         R"(Sql.Database("srv01", "Sales", [Query="select ""a b"" from t"]))",
         {SqlQuery{"srv01", "Sales", R"(select "a b" from t)"}}},
        {"escaped line breaks",
         R"(Sql.Database("s", "d", [Query="select 1#(cr)#(lf)from t#(tab)x"]))",
         {SqlQuery{"s", "d", "select 1\nfrom t\tx"}}},
        {"native query after query options",
         R"(R = Value.NativeQuery(Source, "select * from b", null), Source = Sql.Database("s","d",[Query="select * from a"]))",
         {SqlQuery{"s", "d", "select * from a"}, SqlQuery{"s", "d", "select * from b"}}},
        {"server only", R"(Sql.Databases("srv01"))", {}},
        {"snowflake",
         R"(Snowflake.Databases("acme.snowflakecomputing.com","WH"){[Name="DB",Kind="Database"]}[Data]{[Name="PUBLIC",Kind="Schema"]}[Data]{[Name="ORDERS",Kind="Table"]}[Data])",
         {SnowflakeTable{"acme.snowflakecomputing.com", "DB", "PUBLIC", "ORDERS"}}},
        {"snowflake view",
         R"(Snowflake.Databases("a"){[Name="DB",Kind="Database"]}{[Name="S",Kind="Schema"]}{[Name="V",Kind="View"]})",
         {SnowflakeTable{"a", "DB", "S", "V"}}},
        {"snowflake without schema",
         R"(Snowflake.Databases("a"){[Name="DB",Kind="Database"]}{[Name="T",Kind="Table"]}, Web.Contents("https://x"))",
         {}},
        {"databricks",
         R"(Databricks.Catalogs("h", "p"){[Name="main",Kind="Database"]}{[Name="sales",Kind="Schema"]}{[Name="orders",Kind="Table"]})",
         {DeltaTable{"main.sales.orders"}}},
        {"databricks multicloud",
         R"(DatabricksMulticloud.Catalogs("h"){[Name="c",Kind="Database"]}{[Name="s",Kind="Schema"]}{[Name="t",Kind="Table"]})",
         {DeltaTable{"c.s.t"}}},
        {"addresses in text order",
         R"(Web.Contents("https://a/x"), SharePoint.Files("https://sp/1"), SharePoint.Files("https://sp/2"), AzureStorage.Blobs("https://acct.blob"))",
         {Url{"https://a/x"}, Url{"https://sp/1"}, Url{"https://sp/2"}, Url{"https://acct.blob"}}},
        {"table literal only", R"(#table({"a"}, {{1}}))", {}},
    };
    for (const Case& c : cases) {
        const MSourceScan scan = powerbi_m_sources(c.expression);
        // An empty list is also what a hit limit gives, so rows expecting no source need this
        // check to mean that nothing matched.
        EXPECT_FALSE(scan.over_limit) << c.name;
        EXPECT_EQ(scan.sources, c.sources) << c.name;
    }
}

// The literal holds over 2 MB but no double quote, so the pattern takes it as one possessive run.
// The doubled single quotes are ordinary characters to M and must come back unchanged.
TEST(PowerQuerySources, LongNativeQueryLiteralIsReadWhole) {
    std::string query = "select * from dbo.orders where note = ''";
    while (query.size() < (2u << 20)) query += " or note = ''x''";
    const std::string expression = "Sql.Database(\"s\", \"d\", [Query=\"" + query + "\"])";
    const MSourceScan scan = powerbi_m_sources(expression);
    ASSERT_FALSE(scan.over_limit);
    ASSERT_EQ(scan.sources.size(), 1u);
    // Comparing the full text, not just its presence, shows that the long literal was not cut.
    EXPECT_EQ(std::get<SqlQuery>(scan.sources[0]).query, query);
}

TEST(PowerQuerySources, ExpressionBeyondThePatternLimitsYieldsNoSource) {
    // Tens of thousands of doubled quotes in one literal outgrow the matcher's stack.
    std::string literal;
    // Each round adds one plain character and one doubled quote, which is two turns of the
    // literal's group, so about 800,000 in all. The text is 1.2 million characters, shorter than
    // the literal read whole in the previous test: the number of turns matters here, not the
    // length.
    for (int i = 0; i < 400000; ++i) literal += "a\"\"";
    const MSourceScan scan = powerbi_m_sources("Sql.Database(\"s\", \"d\", [Query=\"" + literal + "\"])");
    EXPECT_TRUE(scan.over_limit);
    EXPECT_TRUE(scan.sources.empty());
}

// Covers the three ways to ask for the kind: the lowered kind of m_navigation_steps,
// is_database_kind on a raw match, and the filter inside m_database_names.
TEST(PowerQuerySources, DatabaseKindIsAnyCaseOfDatabase) {
    const auto steps = m_navigation_steps(
        R"({[Name="dbo",Kind="Schema"]}{[Name="Sales",Kind="DATABASE"]}{[Name="x",Kind="database"]})");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0], (NavigationStep{"schema", "dbo"}));
    EXPECT_EQ(steps[1], (NavigationStep{"database", "Sales"}));
    // is_database_kind relies only on group 2 holding the kind, so a separate pattern with the
    // same group order can drive it.
    auto regex = base::Regex::compile(R"lit(\[Name="([^"]+)",Kind="([A-Za-z]+)"\])lit");
    ASSERT_TRUE(regex);
    std::vector<bool> kinds;
    regex->for_each_match(R"([Name="a",Kind="DATABASE"][Name="b",Kind="Schema"][Name="c",Kind="database"])",
                          [&](const base::RegexMatch& match) { kinds.push_back(is_database_kind(match)); });
    EXPECT_EQ(kinds, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(m_database_names(R"({[Name="dbo",Kind="Schema"]}{[Name="Sales",Kind="DATABASE"]}{[Name="x",Kind="database"]})"),
              (std::vector<std::string>{"Sales", "x"}));
}

TEST(PowerQuerySources, WebSourcesAreAppendedInTextOrder) {
    // The entry already present must stay in front, because m_web_sources appends and does not
    // clear.
    std::vector<PowerQuerySource> sources{Url{"kept"}};
    // The space after the parenthesis in Web.Contents is accepted, while Csv.Document is not among
    // the address calls and adds nothing.
    m_web_sources(R"(a = OData.Feed("https://x/odata"), b = Web.Contents( "https://y/api" ), c = Csv.Document(a))",
                  sources);
    EXPECT_EQ(sources, (std::vector<PowerQuerySource>{Url{"kept"}, Url{"https://x/odata"}, Url{"https://y/api"}}));
}

} // namespace
} // namespace quav::core::powerbi
