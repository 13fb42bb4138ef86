// The Power BI commands through the dispatcher: a saved scanner result merged into the model, or
// refused with the document untouched, and the workspace listing sorted by name.
#include "app/connectors/powerbi/commands/powerbi_commands.hpp"

#include "app/app_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "app/connectors/powerbi/powerbi_replay_test_support.hpp"
#include "app/review_switch.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quav::app::commands {
namespace {

using testing::App;
using testing::call;
using Json = nlohmann::json;

// A file that cannot be opened raises no error here; the text is then empty and the test that uses
// it has to notice.
std::string sample_text() {
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/powerbi/scan_result_v2_shared.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PowerBiCommands : public connectors::testing::PowerBiReplay {
protected:
    // The base fixture is prepared first, then the switch is turned off before the body of each
    // test in this class runs.
    void SetUp() override {
        PowerBiReplay::SetUp();
        set_review_switch(core::draft::ReviewSyncs::off);
    }
};

TEST_F(PowerBiCommands, SavedScannerResultMergesOrLeavesTheDocumentAlone) {
    App app;
    // The first text is valid JSON without the list, the second is broken JSON, so the two
    // refusals come from different checks. Column 19 in the second message is the closing brace:
    // the comma before it is character 18.
    for (const std::string text : {"{}", R"({"workspaces": [],})"}) {
        const auto refused = call(app.dispatcher, "pbi_import_text", Json{{"text", text}}.dump());
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.body, text == "{}" ? "expected a Power BI scanner result with a \"workspaces\" list"
                                             : "not valid JSON: trailing comma at line 1 column 19");
    }
    // Checked after both refusals and before the import that succeeds, since a merge is expected
    // to change the document.
    EXPECT_FALSE(app.states.document.lock()->dirty);

    const auto merged = call(app.dispatcher, "pbi_import_text", Json{{"text", sample_text()}}.dump());
    ASSERT_TRUE(merged.ok) << merged.body;
    const auto reply = Json::parse(merged.body);
    const auto& model = reply["snapshot"]["model"];
    // Looks an element up by its exact id among those of the returned snapshot.
    const auto has = [&](std::string_view id) {
        return std::ranges::any_of(model["elements"], [&](const Json& element) { return element["id"] == id; });
    };
    // One element of several kinds is looked for. A table's id joins another id and the table's
    // name with a slash, and the last one stands for a database outside Power BI that the scan
    // refers to.
    EXPECT_TRUE(has("pbi:ws:d507422c-8d6d-4361-ac7a-30074a8cd0a1"));
    EXPECT_TRUE(has("pbi:df:a842dbb1-32ca-46b0-9648-498b2c2d5e38"));
    EXPECT_TRUE(has("pbi:tbl:e7e8a355-e77b-4418-a7b8-ae5972fdaa03/dw_revenues"));
    EXPECT_TRUE(has("pbi:rpt:c6d072d1-ed20-4b60-8329-16c4b934203b"));
    EXPECT_TRUE(has("sqldb:qlserver.database.windows.net/dbo.largest_table"));
    EXPECT_TRUE(
        std::ranges::any_of(model["views"], [](const Json& view) { return view["name"] == "Power BI: V2 shared"; }));
}

TEST_F(PowerBiCommands, WorkspacesAreListedByNameWithoutRegardToCase) {
    App app;
    // The token has blanks around it, and the listing must still succeed.
    const auto listed = call(app.dispatcher, "pbi_workspaces", R"({"auth": {"token": " t "}})");
    ASSERT_TRUE(listed.ok) << listed.body;
    // "Alpha" and "alpha" have the same sort key, so their order is that of the service's answer.
    // The row with an empty id must stay in the list.
    EXPECT_EQ(Json::parse(listed.body), Json::parse(R"([{"id": "A-2", "name": "Alpha"}, {"id": "../x", "name": "alpha"},
                                                       {"id": "b-1", "name": "beta"}, {"id": "", "name": "number"}])"));
}

} // namespace
} // namespace quav::app::commands
