#include "app/connectors/sources/commands/source_commands.hpp"

#include "app/commands/dispatch_test_support.hpp"
#include "core/model/lookup.hpp"
#include "core/warehouses/metadata_sql.hpp"

#include <gtest/gtest.h>

namespace quav::app::commands {
namespace {

TEST(SourceCommands, SourceSqlAnswersTheProductsText) {
    AppStates states(testing::two_table_model());
    AppHandle handle;
    Dispatcher dispatcher(states, handle, 1);
    const auto reply = testing::call_ok(dispatcher, "source_sql", R"({"product":"ORACLE"})");
    EXPECT_EQ(reply.get<std::string>(), core::warehouses::source_sql("oracle"));
    EXPECT_FALSE(testing::call(dispatcher, "source_sql", "{}").ok);
}

TEST(SourceCommands, PastedResultsAreMergedWithTheSummaryFirst) {
    AppStates states(testing::two_table_model());
    AppHandle handle;
    Dispatcher dispatcher(states, handle, 1);
    const auto reply = testing::call_ok(
        dispatcher, "source_import",
        R"({"source":{"tool":"pasted","product":"Oracle","host":"db01","database":"",)"
        R"("text":"owner,table_name,table_type\nHR,EMP,TABLE\n\nfoo\n1\n"}})");
    EXPECT_EQ(reply["stats"]["warnings"][0], "Read 1 Oracle table and view, 0 key columns.");
    EXPECT_EQ(reply["stats"]["warnings"][1], "Skipped a block with columns FOO");
    const auto& elements = reply["snapshot"]["model"]["elements"];
    EXPECT_TRUE(std::ranges::any_of(elements, [](const auto& e) { return e["id"] == "sqlobj:db01/oracle.hr.emp"; }));

    const auto refused = testing::call(dispatcher, "source_import",
                                       R"({"source":{"tool":"pasted","product":"MySQL","host":" ","database":"",)"
                                       R"("text":"x"}})");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body, "enter the database host (or a name for it) so tables from other sources match");
}

// A work tracker's links: an id naming no element and a link already in place change nothing;
// the one real change is one undoable step, and the same links again add no step at all.
TEST(SourceCommands, LinksAreOneStepAndARerunChangesNothing) {
    AppStates states(testing::two_table_model());
    const connectors::sources::ElementLinks links{
        {"gone", {{"jira.keys", "DATA-1"}}},
        {"tbl-1", {{"jira.keys", "DATA-1, DATA-2"}, {"jira.open", "1"}}},
    };
    const auto first = connectors::sources::apply_element_links(states, links, {"Linked 1 element."});
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->summary.elements_updated, 1u);
    EXPECT_EQ(first->warnings, std::vector<std::string>{"Linked 1 element."});
    {
        const auto document = states.document.lock();
        ASSERT_EQ(document->undo.size(), 1u);
        EXPECT_EQ(document->undo.back().label, "Link work items and pages");
        const auto* element = core::model::find_element(document->model, "tbl-1");
        EXPECT_EQ(element->properties.at("jira.open"), "1");
    }
    const auto again = connectors::sources::apply_element_links(states, links, {});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->summary.elements_updated, 0u);
    EXPECT_EQ(states.document.lock()->undo.size(), 1u);

    // Through the reply the pages read.
    const auto reply = connectors::sources::finish_source_outcome(
        states, connectors::sources::SourceOutcome{.outcome = links, .messages = {"again"}});
    ASSERT_TRUE(reply);
    const auto body = base::json::Value::parse(*reply);
    EXPECT_EQ(body["summary"]["elements_updated"], 0);
    EXPECT_EQ(body["stats"]["warnings"][0], "again");
}

} // namespace
} // namespace quav::app::commands
