/*
 * Runs the source commands through a dispatcher on a two-table model and checks the replies a
 * caller would see. Each test builds its own states, so an import in one does not reach the other.
 */
#include "app/commands/source_commands.hpp"

#include "app/commands/dispatch_test_support.hpp"
#include "core/warehouses/metadata_sql.hpp"

#include <gtest/gtest.h>

namespace quav::app::commands {
namespace {

TEST(SourceCommands, SourceSqlAnswersTheProductsText) {
    AppStates states(testing::two_table_model());
    AppHandle handle;
    Dispatcher dispatcher(states, handle, 1);
    // Upper case here and lower case below must give the same text: the product's name is matched
    // whatever its case.
    const auto reply = testing::call_ok(dispatcher, "source_sql", R"({"product":"ORACLE"})");
    EXPECT_EQ(reply.get<std::string>(), core::warehouses::source_sql("oracle"));
    EXPECT_FALSE(testing::call(dispatcher, "source_sql", "{}").ok);
}

TEST(SourceCommands, PastedResultsAreMergedWithTheSummaryFirst) {
    AppStates states(testing::two_table_model());
    AppHandle handle;
    Dispatcher dispatcher(states, handle, 1);
    // The pasted text holds two blocks parted by an empty line: one table row, then a lone column
    // `foo` that must be skipped with a warning.
    const auto reply = testing::call_ok(
        dispatcher, "source_import",
        R"({"source":{"tool":"pasted","product":"Oracle","host":"db01","database":"",)"
        R"("text":"owner,table_name,table_type\nHR,EMP,TABLE\n\nfoo\n1\n"}})");
    EXPECT_EQ(reply["stats"]["warnings"][0], "Read 1 Oracle table and view, 0 key columns.");
    EXPECT_EQ(reply["stats"]["warnings"][1], "Skipped a block with columns FOO");
    const auto& elements = reply["snapshot"]["model"]["elements"];
    // Host, product, owner and table make the id, with HR and EMP in lower case.
    EXPECT_TRUE(std::ranges::any_of(elements, [](const auto& e) { return e["id"] == "sqlobj:db01/oracle.hr.emp"; }));

    // A host of one space counts as no host.
    const auto refused = testing::call(dispatcher, "source_import",
                                       R"({"source":{"tool":"pasted","product":"MySQL","host":" ","database":"",)"
                                       R"("text":"x"}})");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body, "enter the database host (or a name for it) so tables from other sources match");
}

} // namespace
} // namespace quav::app::commands
