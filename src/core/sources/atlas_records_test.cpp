/*
 * Checks the Atlas record reader from two sides: its records must equal those made by parsing the
 * same text into a tree and filing each entity with add_atlas_entity, and selected fields must
 * also hold literal expected values. The second check matters because both paths could share a
 * mistake and still agree. A further test covers text that parses but is no object, and text that
 * does not parse.
 */
#include "base/json/full_value.hpp"
#include "core/sources/atlas_records.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::sources {
namespace {

using base::json::Value;

// A bulk answer with the members given twice, out of order and of the wrong kind that the data
// map's answers never hold but a reader must not misread: records equal to the tree's, in the
// tree's order (entities, then referred entities by guid).
TEST(AtlasRecords, BulkAnswersReadAsTheTreeReadsThem) {
    // The first "entities" list is replaced by the second, so the entity typed "ignored" must
    // leave no record. "z-col" is written before "a-proc" to show that referred entities are filed
    // by key and not by position.
    const std::string_view text = R"({
        "referredEntities": {
            "z-col": {"typeName":"azure_sql_column","guid":"z-col",
                      "attributes":{"name":"Email","dataType":"NVARCHAR","data_type":"","userDescription":"",
                                    "description":"mail","table":{"guid":"in-attributes"}},
                      "relationshipAttributes":{"table":{"guid":5},"view":{"guid":"t1"}},
                      "classifications":[{"typeName":"MICROSOFT.PERSONAL.EMAIL"},{"x":1}]},
            "a-proc": {"typeName":"azure_data_factory_pipeline","guid":"p1",
                       "attributes":{"name":"Copy","qualifiedName":"adf://f/p","inputs":"no list","outputs":[{"guid":"t1"},{"guid":3}]},
                       "relationshipAttributes":{"inputs":[{"guid":"f1"}],"outputs":[{"guid":"ignored"}]}}
        },
        "entities": [{"typeName":"ignored"}],
        "entities": [
            {"typeName":"azure_sql_table","guid":"t1",
             "attributes":{"name":"orders","qualifiedName":"mssql://s.database.windows.net/db/dbo/orders",
                           "userDescription":"Orders","description":"hidden","big":{"deep":[[[1]]]}},
             "contacts":{"Owner":[{"id":"o1","info":"Ana"},{"id":"o2"},{}],"Expert":"none"},
             "classifications":[{"typeName":"MICROSOFT.GOVERNMENT.ID_NUMBER"}],
             "relationshipAttributes":{"meanings":[{"guid":"g1"},{"displayText":"","guid":"g2"},{"displayText":"Customer"},7]}},
            "not an entity",
            {"typeName":"Column","guid":"c2","attributes":{"name":"id","type":"INT"}}
        ],
        "unrelated": [1, 2, 3]
    })";
    AtlasRecords records;
    ASSERT_TRUE(read_atlas_bulk_answer(text, records));
    const auto tree = base::json::parse(text);
    ASSERT_TRUE(tree);
    AtlasRecords expected;
    for (const Value& entity : (*tree)["entities"]) add_atlas_entity(entity, expected);
    for (const auto& entry : (*tree)["referredEntities"].items()) add_atlas_entity(entry.value(), expected);
    EXPECT_EQ(records, expected);

    // The table, the bare string and the pipeline count as assets, while the two columns do not.
    // The string also makes the second dataset.
    EXPECT_EQ(records.assets, 3U);
    ASSERT_EQ(records.datasets.size(), 2U);
    const AtlasDataset& orders = records.datasets[0];
    EXPECT_EQ(orders.description, "Orders");
    // A contact gives its "info", else its "id"; the empty object gives no owner at all.
    EXPECT_EQ(orders.owners, (std::vector<std::string>{"Ana", "o2"}));
    EXPECT_TRUE(orders.experts.empty());
    // The "MICROSOFT." part is dropped, the rest is lower-cased and the underscore becomes a
    // space.
    EXPECT_EQ(orders.classifications, (std::set<std::string>{"government.id number"}));
    // An empty "displayText" is still a string, so it is kept as "" and differs from nullopt. The
    // number 7 still takes a place, as a reference with neither text nor guid.
    EXPECT_EQ(orders.meanings, (std::vector<AtlasReference>{
                                   {std::nullopt, "g1"}, {"", "g2"}, {"Customer", ""}, {std::nullopt, ""}}));
    // Column c2 comes from "entities", so it precedes Email, which is a referred entity.
    ASSERT_EQ(records.columns.size(), 2U);
    EXPECT_EQ(records.columns[0], (AtlasColumn{.parent = "", .name = "id", .data_type = "int", .description = "", .tags = {}}));
    // The table reference comes before the view's; a guid that is no string does not count.
    EXPECT_EQ(records.columns[1], (AtlasColumn{.parent = "in-attributes",
                                               .name = "Email",
                                               .data_type = "nvarchar",
                                               .description = "mail",
                                               .tags = {"personal.email", ""}}));
    ASSERT_EQ(records.processes.size(), 1U);
    // The attribute "inputs" is no list, so the relationship's list is used. The attribute
    // "outputs" is a list and wins over the relationship's, losing only the entry whose guid is a
    // number.
    EXPECT_EQ(records.processes[0].inputs, std::vector<std::string>{"f1"});
    EXPECT_EQ(records.processes[0].outputs, std::vector<std::string>{"t1"});
}

TEST(AtlasRecords, AnswersThatAreNoObjectOrNoJson) {
    AtlasRecords records;
    ASSERT_TRUE(read_atlas_bulk_answer("null", records));
    ASSERT_TRUE(read_atlas_bulk_answer(R"([{"typeName":"azure_sql_table"}])", records));
    EXPECT_EQ(records, AtlasRecords{});
    // A complete answer followed by a second one: the table is readable before the error is
    // reached, yet it must not show up in the records.
    const std::string_view broken = R"({"entities":[{"typeName":"azure_sql_table","guid":"t1"}]})"
                                    R"( {"entities":[]})";
    const auto read = read_atlas_bulk_answer(broken, records);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text(), base::json::parse(broken).error().text());
    EXPECT_EQ(records, AtlasRecords{});
}

} // namespace
} // namespace quav::core::sources
