/*
 * Drives the Power BI connection, workspace listing and scan against the local replay server,
 * whose answers differ with the token a test signs in with. Tests on the PowerBiService fixture
 * run the call first and check its result, then several compare the server's request log, so they
 * pin what was sent as well as what came back. The log is emptied before each of them, so a list
 * of requests holds one test's traffic only. The error text cases need no server and call the
 * formatting directly.
 */
#include "app/connectors/powerbi/powerbi_read.hpp"
#include "base/json/full_value.hpp"

#include "app/connectors/entra/entra_token.hpp"
#include "app/connectors/powerbi/powerbi_replay_test_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace quav::app::connectors::powerbi {
namespace {

using base::json::Value;

// Leaves white space around the token alone, so that trimming stays the job of the code under
// test.
core::powerbi::Auth pasted(std::string token) {
    core::powerbi::Auth auth;
    auth.token = base::Secret(std::move(token));
    return auth;
}

std::string error_text(const CoreError& error) { return core::model::fmt_core_error(error); }

// Stands in for the user interface and the clock: progress texts are kept in order, and a wait is
// noted without sleeping. The hooks capture this object's address, so the recorder must stay in
// place until the scan has returned.
struct Recorder {
    std::vector<std::string> progress;
    std::vector<std::chrono::seconds> waits;
    ScanHooks hooks() {
        return {.progress = [this](const std::string& text) { progress.push_back(text); },
                .wait = [this](std::chrono::seconds pause) { waits.push_back(pause); }};
    }
};

using PowerBiService = testing::PowerBiReplay;

// A full first page of 5000 makes the reader ask again with a skip of 5000; the second page holds
// the remaining 2 and ends the listing. Ids count from zero, so the last of 5002 is g5001.
TEST_F(PowerBiService, WorkspaceListingPagesPastFiveThousand) {
    auto connection = powerbi_connect(pasted("  many "));
    ASSERT_TRUE(connection);
    auto listed = powerbi_workspaces(*connection);
    ASSERT_TRUE(listed) << error_text(listed.error());
    EXPECT_EQ(listed->size(), 5002u);
    EXPECT_EQ(listed->back()["id"], "g5001");
    EXPECT_EQ(urls(),
              (std::vector<std::string>{"/v1.0/myorg/groups?$top=5000", "/v1.0/myorg/groups?$top=5000&$skip=5000"}));
    // The pasted token goes out trimmed.
    EXPECT_EQ(requests()[0]["authorization"], "Bearer many");
}

// Only the start of the message is pinned; what follows the colon is left open.
TEST_F(PowerBiService, AnswerThatIsNoJsonIsAnUnexpectedResponse) {
    auto connection = powerbi_connect(pasted("html"));
    ASSERT_TRUE(connection);
    auto listed = powerbi_workspaces(*connection);
    ASSERT_FALSE(listed);
    EXPECT_TRUE(error_text(listed.error()).starts_with("unexpected response: ")) << error_text(listed.error());
}

// The service refuses the first token, sp-1, so a second one is fetched and the same listing is
// sent again with sp-2. The caller sees just the successful answer with its 4 workspaces.
TEST_F(PowerBiService, RefusedSignedInTokenIsReplacedOnceAndTheRequestSentAgain) {
    core::powerbi::Auth auth;
    auth.entra.variant = core::connectors::EntraAuth::ServicePrincipalSecret{
        .tenant = "contoso", .client_id = "app", .secret = base::Secret(std::string("s3cret"))};
    auto connection = powerbi_connect(auth);
    ASSERT_TRUE(connection) << error_text(connection.error());
    auto listed = powerbi_workspaces(*connection);
    ASSERT_TRUE(listed) << error_text(listed.error());
    EXPECT_EQ(listed->size(), 4u);
    std::vector<std::string> seen;
    for (const Value& line : requests())
        seen.push_back(fmt::format("{} {}", line["url"].get<std::string>(), line["authorization"].get<std::string>()));
    // Token requests carry no authorization, which is why their entries end in a space. Comparing
    // the whole list also proves that there is one retry and no further request.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"/contoso/oauth2/v2.0/token ", "/v1.0/myorg/groups?$top=5000 Bearer sp-1",
                                        "/contoso/oauth2/v2.0/token ", "/v1.0/myorg/groups?$top=5000 Bearer sp-2"}));
    // The token cache outlives a test, and a token left in it could spare a later test with the
    // same sign-in the token request it expects.
    clear_entra_token_cache();
}

TEST(PowerBiErrorAnswer, NamesStatusAndTheServiceExplanation) {
    struct Case {
        std::uint16_t status;
        std::string body;
        std::string text;
    };
    // The explanation is cut at 300 characters: 6 for the tag, 290 x, 3 accented letters and the
    // space make exactly 300, so "tail" is dropped. Each accented letter takes two bytes in UTF-8,
    // so a cut by bytes would end sooner and fail the case.
    const std::string long_page = fmt::format("<html>{}\u00e9\u00e9\u00e9 tail", std::string(290, 'x'));
    // The message is used when it is text, else the code, as with the number 5; a body that is not
    // JSON is quoted itself. 401 and 403 read as sign-in failures, and an empty body leaves
    // nothing after the colon.
    const std::vector<Case> cases{
        {404, R"({"error": {"code": "ItemNotFound", "message": "no such group"}})",
         "Power BI 404 Not Found: no such group"},
        {400, R"({"error": {"code": "BadRequest", "message": 5}})", "Power BI 400 Bad Request: BadRequest"},
        {401, "", "sign-in failed: Power BI refused access (401 Unauthorized): "},
        {403, R"({"error": {"code": "Forbidden"}})",
         "sign-in failed: Power BI refused access (403 Forbidden): Forbidden"},
        {500, long_page, fmt::format("Power BI 500 Internal Server Error: <html>{}\u00e9\u00e9\u00e9 ", std::string(290, 'x'))},
        {599, "x", "Power BI 599 <unknown status code>: x"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_text(powerbi_error_answer(c.status, c.body)), c.text) << c.status;
}

TEST_F(PowerBiService, ScannerBatchesOfOneHundredPolledUntilSucceeded) {
    core::powerbi::ScanOptions options;
    for (int i = 0; i < 250; ++i) options.workspaces.push_back(fmt::format("w{}", i));
    options.refreshes = false;
    Recorder recorder;
    auto scan = scan_powerbi(pasted("t"), options, recorder.hooks());
    ASSERT_TRUE(scan) << error_text(scan.error());
    EXPECT_TRUE(scan->warnings.empty());
    EXPECT_EQ(scan->result["workspaces"].size(), 250u);
    std::vector<std::size_t> batch_sizes;
    // The log keeps a request's body as text inside its JSON line, so the body is parsed a second
    // time to count its workspaces.
    for (const Value& line : requests())
        if (line["method"] == "POST")
            batch_sizes.push_back(Value::parse(line["body"].get<std::string>())["workspaces"].size());
    EXPECT_EQ(batch_sizes, (std::vector<std::size_t>{100, 100, 50}));
    // Two messages are reported per batch, so index 4 opens the third batch, the one with the 50
    // left over from 250.
    EXPECT_EQ(recorder.progress[0], "Starting a metadata scan of 100 workspace(s)\u2026");
    EXPECT_EQ(recorder.progress[1], "Waiting for the scan (batch 1)\u2026");
    EXPECT_EQ(recorder.progress[4], "Starting a metadata scan of 50 workspace(s)\u2026");
    // The pause grows from 2 to 4 seconds within a batch and starts over at 2 for the next one.
    const std::vector<std::chrono::seconds> expected_waits{std::chrono::seconds(2), std::chrono::seconds(4),
                                                           std::chrono::seconds(2), std::chrono::seconds(4),
                                                           std::chrono::seconds(2), std::chrono::seconds(4)};
    EXPECT_EQ(recorder.waits, expected_waits);
}

// A refused scanner is a warning and not an error: the scan still succeeds with the workspaces
// read one by one. Data sources that cannot be read likewise cost a warning and leave the rest of
// the workspace in place.
TEST_F(PowerBiService, RefusedScannerFallsBackToWorkspaceListingsWithIdsKeptInTheirSegment) {
    core::powerbi::ScanOptions options{.workspaces = {"../x", "b-1"}, .admin = true, .refreshes = false};
    Recorder recorder;
    auto scan = scan_powerbi(pasted("noadmin"), options, recorder.hooks());
    ASSERT_TRUE(scan) << error_text(scan.error());
    ASSERT_EQ(scan->warnings.size(), 3u);
    EXPECT_EQ(
        scan->warnings[0],
        "Admin scanner API unavailable, using workspace APIs instead (less detail: no table schemas or M "
        "sources). sign-in failed: Power BI refused access (403 Forbidden): admin APIs are off for this identity");
    EXPECT_EQ(scan->warnings[1], "alpha: data sources of \"Secret\" unavailable (sign-in failed: Power BI refused "
                                 "access (401 Unauthorized): {})");
    const auto sent = urls();
    // The slash of the id must go out as %2F. Sent raw, "groups/../x/reports" would resolve to
    // "/v1.0/myorg/x/reports", outside the groups path.
    EXPECT_NE(std::ranges::find(sent, "/v1.0/myorg/groups/..%2Fx/reports"), sent.end());
    EXPECT_TRUE(
        std::ranges::none_of(sent, [](const std::string& url) { return url.find("/../") != std::string::npos; }));
    // No "Waiting for the scan" text appears, because the refusal ends the scanner attempt before
    // any polling.
    EXPECT_EQ(recorder.progress,
              (std::vector<std::string>{"Starting a metadata scan of 2 workspace(s)\u2026",
                                        "Reading workspace alpha\u2026", "Reading workspace beta\u2026"}));

    const Value& first = scan->result["workspaces"][0];
    EXPECT_EQ(first["id"], "../x");
    EXPECT_EQ(first["name"], "alpha");
    EXPECT_EQ(first["dataflows"], Value::array());
    EXPECT_EQ(first["datasets"][0]["datasourceUsages"], Value::parse(R"([{"datasourceInstanceId": "src-1"}])"));
    EXPECT_EQ(first["datasets"][0]["upstreamDataflows"], Value::parse(R"([{"targetDataflowId": "f9"}])"));
    // The member is left out altogether, so a reader can tell unread data sources from an empty
    // list.
    EXPECT_FALSE(first["datasets"][1].contains("datasourceUsages"));
    EXPECT_EQ(scan->result["datasourceInstances"].size(), 1u);
}

// The 23 reads run in groups of 8, 8 and 7, with one progress text per group showing the running
// total. Failures are gathered into a single warning with a count.
TEST_F(PowerBiService, RefreshesReadEightAtATimeWithFailuresCounted) {
    core::powerbi::ScanOptions options{.workspaces = {"w1"}, .admin = true, .refreshes = true};
    Recorder recorder;
    auto scan = scan_powerbi(pasted("refresh"), options, recorder.hooks());
    ASSERT_TRUE(scan) << error_text(scan.error());
    std::vector<std::string> refresh_progress;
    std::ranges::copy_if(recorder.progress, std::back_inserter(refresh_progress),
                         [](const std::string& text) { return text.starts_with("Reading refresh history"); });
    EXPECT_EQ(refresh_progress, (std::vector<std::string>{"Reading refresh history (8 of 23)\u2026",
                                                          "Reading refresh history (16 of 23)\u2026",
                                                          "Reading refresh history (23 of 23)\u2026"}));
    EXPECT_EQ(scan->warnings, (std::vector<std::string>{"Refresh history unavailable for 1 semantic model(s) or "
                                                        "dataflow(s): reading it needs access to their workspace."}));
    const Value& workspace = scan->result["workspaces"][0];
    EXPECT_EQ(workspace["datasets"][0]["refreshSchedule"]["times"], Value::parse(R"(["07:00"])"));
    EXPECT_EQ(workspace["datasets"][0]["refreshes"].size(), 1u);
    // Models 3, 4 and 11 each lack a member, yet the warning counts 1, so a missing schedule or
    // history is not in itself a counted failure.
    EXPECT_FALSE(workspace["datasets"][4].contains("refreshSchedule"));
    EXPECT_FALSE(workspace["datasets"][3].contains("refreshes"));
    EXPECT_FALSE(workspace["datasets"][11].contains("refreshes"));
    EXPECT_EQ(workspace["dataflows"][0]["refreshes"][0]["status"], "Success");
}

} // namespace
} // namespace quav::app::connectors::powerbi
