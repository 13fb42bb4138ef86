/*
 * Runs the Fabric source import and the scheduler import on the PowerBiReplay fixture, and checks
 * both what they return and which URLs they requested. The last test needs no fixture: it feeds
 * configurations straight to fabric_schedule_text. Several expectations compare whole message
 * lists, so a change of wording, order or count in the importers has to be matched here.
 */
#include "app/connectors/schedulers/fabric_schedules.hpp"
#include "app/connectors/schedulers/scheduler_read.hpp"
#include "app/connectors/sources/fabric_source.hpp"
#include "base/json/full_value.hpp"
#include "core/schedulers/scheduler_model.hpp"

#include "app/connectors/powerbi/powerbi_replay_test_support.hpp"
#include "core/sources/mapping_test_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace quav::app::connectors::sources {
namespace {

using base::json::Value;
using core::sources::testing::find;

core::connectors::EntraAuth token_auth() {
    core::connectors::EntraAuth auth;
    auth.variant = core::connectors::EntraAuth::Token{.token = base::Secret(std::string("fab"))};
    return auth;
}

using FabricService = testing::PowerBiReplay;

// Covers paging, a table listing that fails and the ids given to the imported elements. The 500
// answer for one lakehouse must show up as a message while the import as a whole still succeeds.
TEST_F(FabricService, WorkspacesItemsAndTablesAreReadOverEveryPage) {
    std::vector<std::string> progress;
    const auto read = import_fabric({.auth = token_auth(), .workspaces = ""},
                                    [&](const std::string& text) { progress.push_back(text); });
    ASSERT_TRUE(read) << core::model::fmt_core_error(read.error());
    EXPECT_EQ(
        read->messages,
        (std::vector<std::string>{
            "Read 2 Fabric workspaces, 7 items and 150 lakehouse tables.",
            "Raw: tables not listed (Fabric answered 500 Internal Server Error: {\"errorCode\":\"InternalError\"}). "
            "Scan its SQL endpoint with the SQL Server connector.",
            "Warehouse columns and keys: scan each warehouse's SQL endpoint with the SQL Server connector "
            "(Microsoft Entra ID sign-in)."}));
    // One line for the workspace listing, then one for each workspace in reading order.
    EXPECT_EQ(progress, (std::vector<std::string>{"Reading Fabric workspaces\u2026", "Reading Sales\u2026",
                                                  "Reading Finance\u2026"}));
    const auto sent = urls();
    // The token has to be percent-encoded in the query: ws+2/ is sent as ws%2B2%2F. A bare plus
    // sign is often read as a space, which would ask for a different page.
    EXPECT_NE(std::ranges::find(sent, "/v1/workspaces?continuationToken=ws%2B2%2F"), sent.end());
    // With 100 tables to a page, the 150 tables counted above cannot be read without following
    // this second token.
    EXPECT_NE(std::ranges::find(
                  sent, "/v1/workspaces/ABC-1/lakehouses/LH-1/tables?maxResults=100&continuationToken=tables-2"),
              sent.end());
    // Ids containing these pieces must not reach a URL, since a slash inside an id would add a
    // path segment of its own.
    EXPECT_TRUE(std::ranges::none_of(sent, [](const std::string& url) {
        return url.find("bad") != std::string::npos || url.find("x/y") != std::string::npos;
    }));

    const auto& import = read->import;
    // Fabric spells ids in capitals where Power BI writes them lower-cased: both land on one element.
    const auto* workspace = find(import, "pbi:ws:abc-1");
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->properties.at("fabric.url"), "https://app.fabric.microsoft.com/groups/ABC-1");
    ASSERT_NE(find(import, "pbi:rpt:rep-1"), nullptr);
    const auto* lakehouse = find(import, "fabric:item:lh-1");
    ASSERT_NE(lakehouse, nullptr);
    // The element key is lower-cased, but the property keeps the id in the capitals Fabric sent.
    EXPECT_EQ(lakehouse->properties.at("fabric.item"), "LH-1");
    EXPECT_EQ(lakehouse->properties.at("sql.endpoint"), "lake-ep.datawarehouse.fabric.microsoft.com");
    EXPECT_NE(find(import, "sqlobj:lake-ep.datawarehouse.fabric.microsoft.com/lake.dbo.t149"), nullptr);
    EXPECT_EQ(find(import, "host:lake-ep.datawarehouse.fabric.microsoft.com")->name, "Lake (SQL endpoint)");
    EXPECT_EQ(find(import, "fabric:item:wh-1")->properties.at("key.host"), "wh-ep.datawarehouse.fabric.microsoft.com");
    EXPECT_EQ(find(import, "fabric:item:ep-1"), nullptr);
}

// The filter text is split at commas, with the spaces around a piece and the empty piece between
// two commas ignored. One piece matches a name and the other an id, both regardless of case, which
// gives 2 workspaces.
TEST_F(FabricService, WorkspaceFilterMatchesNamesAndIds) {
    const auto read =
        import_fabric({.auth = token_auth(), .workspaces = " finance ,, abc-1 "}, [](const std::string&) {});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->messages.front(), "Read 2 Fabric workspaces, 7 items and 150 lakehouse tables.");
    // A filter that matches nothing is a successful import with zero counts, not an error.
    const auto none = import_fabric({.auth = token_auth(), .workspaces = "nothing"}, [](const std::string&) {});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->messages, (std::vector<std::string>{"Read 0 Fabric workspaces, 0 items and 0 lakehouse tables."}));
}

// Of the 2 jobs only 1 has a schedule; the other is there because an item with runs alone is kept
// too.
TEST_F(FabricService, ScheduledItemsBecomeJobsWithTheirRuns) {
    core::schedulers::Source source{.variant = core::schedulers::Source::Fabric{.auth = token_auth()}};
    const auto result = schedulers::import_scheduler_source(source, [](const std::string&) {});
    ASSERT_TRUE(result) << core::model::fmt_core_error(result.error());
    EXPECT_EQ(result->warnings.front(), "Read 2 Microsoft Fabric jobs (1 with a schedule).");
    const auto sent = urls();
    // The segment after /jobs/ comes from the item type, so a notebook and a lakehouse ask under
    // different names.
    EXPECT_NE(std::ranges::find(sent, "/v1/workspaces/w2/items/nb1/jobs/RunNotebook/schedules"), sent.end());
    EXPECT_NE(std::ranges::find(sent, "/v1/workspaces/ABC-1/items/LH-1/jobs/TableMaintenance/schedules"), sent.end());
}

TEST(FabricScheduleText, ConfigurationTypesGiveTheirSentence) {
    struct Case {
        std::string configuration;
        std::optional<std::string> text;
    };
    // The expected sentences come from interval_schedule itself, so rewording them does not break
    // this test. The 90.0 case expects the text for 0 minutes because only integer intervals are
    // read.
    const std::vector<Case> cases{
        {R"({"type": "Cron", "interval": 90})", core::schedulers::interval_schedule(90).text},
        {R"({"type": "Cron", "interval": 90.0})", core::schedulers::interval_schedule(0).text},
        {R"({"type": "Monthly", "times": ["01:00"]})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto schedule = schedulers::fabric_schedule_text(Value::parse(c.configuration));
        EXPECT_EQ(schedule ? std::optional<std::string>(schedule->text) : std::nullopt, c.text) << c.configuration;
    }
}

} // namespace
} // namespace quav::app::connectors::sources
