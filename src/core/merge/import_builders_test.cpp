/*
 * Checks that different spellings of one table or server end in the same element ids, first inside
 * a single accumulator and at the end across two merges into one model. The chain tests read the
 * accumulator's elements directly, without finishing an import. The parsing of quoted names and
 * the making of slugs are tested on their own with small tables of cases.
 */
#include "core/merge/import_builders.hpp"

#include "core/connectors/element_builders.hpp"
#include "core/merge/merge_model.hpp"
#include "core/merge/merge_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::core::merge {
namespace {

using model::ElementKind;

// The ids come in the map's byte order, so expected lists are written sorted and not in the order
// of the chain: "sqlobj:" stands before "sqlschema:".
std::vector<std::string> ids(const ImportAccumulator& accumulator) {
    std::vector<std::string> out;
    for (const auto& [id, element] : accumulator.elements) out.push_back(id);
    return out;
}

TEST(CatalogChain, ThreePartNamesOnlyAndTheFirstTableWins) {
    ImportAccumulator accumulator("BI");
    // These split into two parts, four parts and one empty part; only three are accepted.
    for (std::string_view wrong : {"sales.orders", "a.main.sales.orders", ""})
        EXPECT_EQ(add_uc_schema(accumulator, wrong, "Delta table"), std::nullopt) << wrong;
    EXPECT_TRUE(accumulator.elements.empty());
    // The outer blanks and the backticks go and the rest is lower-cased, so this and the plain
    // spelling below share one id.
    EXPECT_EQ(add_uc_schema(accumulator, " `Main`.`Sales`.`Orders` ", "Delta table"), "uc:main.sales.orders");
    // All three elements are built again, but add_element keeps the earlier ones, so the
    // technology stays "Delta table" and not "View".
    EXPECT_EQ(add_uc_schema(accumulator, "main.sales.orders", "View"), "uc:main.sales.orders");
    EXPECT_EQ(ids(accumulator), (std::vector<std::string>{"uc:main", "uc:main.sales", "uc:main.sales.orders"}));
    const auto* table = find_import_element(accumulator, "uc:main.sales.orders");
    EXPECT_EQ(table->name, "orders");
    EXPECT_EQ(table->technology, "Delta table");
    EXPECT_EQ(table->parent, "uc:main.sales");
    EXPECT_EQ(find_import_element(accumulator, "uc:main")->icon, "brand:databricks");
    EXPECT_EQ(find_import_element(accumulator, "uc:main.sales")->properties.at("uc.full_name"), "main.sales");
}

TEST(ServerChain, OneServerHowEverItIsWritten) {
    ImportAccumulator accumulator("Db");
    const auto first =
        ensure_sql_object(accumulator, "Srv1", ElementKind::server, "Shop", "dbo", "Orders", "SQL Server table");
    // Taken between the two calls, so the later comparison shows that the second one added
    // nothing.
    const auto size = accumulator.elements.size();
    // The prefix, port, trailing blank and capitals do not reach the id. The object is therefore
    // found at once, and "Other" is never used.
    const auto again =
        ensure_sql_object(accumulator, "tcp:srv1,1433 ", ElementKind::server, "shop", "DBO", "orders", "Other");
    EXPECT_EQ(first, "sqlobj:srv1/shop.dbo.orders");
    EXPECT_EQ(again, first);
    EXPECT_EQ(accumulator.elements.size(), size) << "nothing added for the same server";
    EXPECT_EQ(ids(accumulator), (std::vector<std::string>{"host:srv1", "sqldb:srv1/shop", "sqlobj:srv1/shop.dbo.orders",
                                                          "sqlschema:srv1/shop.dbo"}));
    // The host gets the first word of "SQL Server table", the database that word plus " database",
    // and only the table keeps the full text.
    EXPECT_EQ(find_import_element(accumulator, "host:srv1")->technology, "SQL");
    EXPECT_EQ(find_import_element(accumulator, "sqldb:srv1/shop")->technology, "SQL database");
    EXPECT_EQ(find_import_element(accumulator, "sqlobj:srv1/shop.dbo.orders")->technology, "SQL Server table");
}

TEST(ServerChain, EdgesOfTheChain) {
    ImportAccumulator accumulator("Db");
    // The emptiness check is made on the normalised server, so text that is only blanks, or only
    // the "tcp:" prefix, is refused like an empty one.
    EXPECT_EQ(ensure_sql_object(accumulator, "  ", ElementKind::server, "d", "s", "t", "Snowflake"), std::nullopt);
    EXPECT_EQ(ensure_sql_object(accumulator, "tcp:", ElementKind::server, "d", "s", "t", "Snowflake"), std::nullopt);
    EXPECT_TRUE(accumulator.elements.empty()) << "an empty server builds nothing";

    // Blanks around a name are trimmed in the id and the name alike.
    const auto id = ensure_sql_object(accumulator, "acct.snowflakecomputing.com", ElementKind::server, " Sales ",
                                      " public", "Orders  ", "Snowflake");
    EXPECT_EQ(id, "sqlobj:acct.snowflakecomputing.com/sales.public.orders");
    const auto* table = find_import_element(accumulator, *id);
    // The id is lower-cased, while the name keeps its capitals and loses only the blanks around
    // it.
    EXPECT_EQ(table->name, "Orders");
    EXPECT_EQ(table->parent, "sqlschema:acct.snowflakecomputing.com/sales.public");
    EXPECT_EQ(find_import_element(accumulator, "sqldb:acct.snowflakecomputing.com/sales")->name, "Sales");
    EXPECT_EQ(find_import_element(accumulator, "host:acct.snowflakecomputing.com")->technology, "Snowflake");
    EXPECT_EQ(find_import_element(accumulator, "sqldb:acct.snowflakecomputing.com/sales")->technology,
              "Snowflake database");

    // An object already present stands for its whole chain.
    ImportAccumulator alone("Db");
    // Only the table is added, without host, database or schema. The call finds its id and
    // returns, so the size stays 1 and the missing containers are not filled in.
    add_element(alone, model::new_element("sqlobj:h/d.s.t", ElementKind::table, "t"));
    EXPECT_EQ(ensure_sql_object(alone, "h", ElementKind::server, "d", "s", "t", "X"), "sqlobj:h/d.s.t");
    EXPECT_EQ(alone.elements.size(), 1U);
}

TEST(QualifiedNames, DotsInsideQuotesStayInTheName) {
    const struct {
        std::string_view text;
        std::optional<std::string> database;
        std::string schema, object;
    } cases[] = {
        {"[my.db].dbo.[Order.Lines]", "my.db", "dbo", "order.lines"},
        {"\"a.b\".\"c\"", std::nullopt, "a.b", "c"},
        {"srv.Shop.Sales.Orders", "shop", "sales", "orders"},
        {"Orders", std::nullopt, "dbo", "orders"},
        {"[unclosed.x", std::nullopt, "dbo", "unclosed.x"},
    };
    // The parts are read from the right: a lone name takes the default schema "dbo", two parts
    // leave the database unset, and of four the leading server is left out. A bracket that is
    // never closed takes the rest of the text, so "[unclosed.x" is one name with a dot in it.
    for (const auto& c : cases) {
        const auto parsed = connectors::parse_qualified_name(c.text, "dbo");
        EXPECT_EQ(parsed, (connectors::QualifiedName{c.database, c.schema, c.object})) << c.text;
    }
}

TEST(Slug, LettersAndDigitsWithSingleDashes) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"  Sales & Marketing 2024!  ", "sales-marketing-2024"},
        {"!?&", ""},
        {"Zürich", "z-rich"},
        {"--a--b--", "a-b"},
        {"", ""},
    };
    // In "Zürich" the ü becomes a dash, as it is not an ASCII letter, and in "!?&" nothing but
    // dashes is left, so the slug is empty.
    for (const auto& [text, expected] : cases) EXPECT_EQ(slug(text), expected) << text;
}

TEST(KindNames, TheVocabularyWords) {
    EXPECT_EQ(element_kind_name(ElementKind::software_system), "software_system");
    EXPECT_EQ(rel_kind_name(vocabulary::RelKind::data_flow), "data_flow");
}

// The same server written two ways by two runs: the second run matches every element of the
// first, so the merge adds nothing.
TEST(ImportBuilders, ASecondRunWritingTheServerDifferentlyAddsNothing) {
    // Each call fills an accumulator of its own, so the model is the only thing the two runs share
    // and a match can come only from what the first merge left there.
    auto import = [](std::string_view server, std::string_view table) {
        ImportAccumulator accumulator("SQL Server");
        EXPECT_TRUE(ensure_sql_object(accumulator, server, ElementKind::server, "Sales", "dbo", table,
                                       "SQL Server table"));
        return finish_import(std::move(accumulator), "sqlserver", {}, {});
    };
    model::Model model = testing::model_from(R"({"name":"M","next_id":1})");
    auto first = merge_model(model, import("Srv1", "Orders"), {});
    ASSERT_TRUE(first);
    // Host, database, schema and table make the four.
    EXPECT_EQ(first->elements_added, 4u);
    // Counted after the first merge, since the second changes the same model in place.
    const std::size_t count = model.elements.size();
    auto second = merge_model(model, import("tcp:srv1,1433 ", "ORDERS"), {});
    ASSERT_TRUE(second);
    // Both the server and "ORDERS" normalise to the ids of the first run, so all four elements are
    // matched and none is new.
    EXPECT_EQ(second->elements_added, 0u);
    EXPECT_EQ(model.elements.size(), count);
}

} // namespace
} // namespace quav::core::merge
