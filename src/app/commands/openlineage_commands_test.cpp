/*
 * Runs `openlineage_import` through the dispatcher on real files in a temporary folder. The
 * fixture writes the files and builds events as JSON; the tests then compare the reply with the
 * model held in the app's document state. One test covers counting, merging and a repeated import,
 * the other the refusals, which must leave the model as it was.
 */
#include "app/commands/openlineage_commands.hpp"
#include "base/json/full_value.hpp"

#include "app/commands/dispatch_test_support.hpp"
#include "core/model/lookup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
using testing::App;
using testing::call;
using Json = nlohmann::json;

class OpenLineageCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart, and the counter keeps the
        // tests of one process apart.
        folder_ = fs::temp_directory_path() / fmt::format("quav-openlineage-{}-{}", ::getpid(), counter_++);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string write(std::string_view name, std::string_view text) const {
        // Binary mode keeps line ends and the lone 0xE9 byte as given. The stream is a temporary,
        // so the file is flushed and closed before the path is returned.
        std::ofstream(folder_ / name, std::ios::binary) << text;
        return (folder_ / name).string();
    }

    // The output dataset takes the job's name, so each new job name brings two elements, a job and
    // a dataset. The run id is the same in all events.
    static Json event(std::string_view type, std::string_view time, std::string_view job = "load") {
        return {{"eventType", type},
                {"eventTime", time},
                {"run", {{"runId", "r1"}}},
                {"job", {{"namespace", "spark"}, {"name", job}}},
                {"outputs", Json::array({{{"namespace", "s3://lake"}, {"name", job}}})}};
    }

    fs::path folder_;
    // Static because GoogleTest builds a new fixture object for each test; a plain member would
    // start at 0 again.
    static inline int counter_ = 0;
};

TEST_F(OpenLineageCommand, EventsOfEveryFileAreCountedAndMergedOnce) {
    const auto array =
        write("a.json", Json::array({event("START", "2024-05-01T10:00:00Z"), event("COMPLETE", "2024-05-01T10:30:00Z"),
                                     Json{{"producer", "no job here"}}})
                            .dump());
    // The second line is cut-off JSON between valid ones: it has to be passed over without losing
    // the events after it.
    const auto lines = write("b.jsonl", event("START", "2024-05-01T11:00:00Z", "other").dump() + "\n{broken\n" +
                                            event("FAIL", "2024-05-01T11:05:00Z", "other").dump() + "\n" +
                                            event("START", "2024-05-01T12:00:00Z", "third").dump() + "\n");
    App app(core::model::Model{});
    const auto reply = call(app.dispatcher, "openlineage_import", Json{{"paths", {array, lines}}}.dump());
    ASSERT_TRUE(reply.ok) << reply.body;
    const auto body = Json::parse(reply.body);
    // Five events are the two in the array and the three readable lines; the two items passed over
    // are the object without a job and the broken line, one from each file.
    EXPECT_EQ(body["stats"]["warnings"],
              Json::array({"Read 5 OpenLineage event(s).",
                           "Passed over 2 item(s) that are no run event (a dataset or job event without a job, or a "
                           "line that is not JSON)."}));
    // Three jobs (load, other, third) with one dataset each make 6.
    EXPECT_EQ(body["summary"]["elements_added"], 6);

    {
        // The lock ends with this block, before the second import below works on the same
        // document.
        auto document = app.states.document.lock();
        const auto* load = core::model::find_element(document->model, "ol:job:spark/load");
        ASSERT_NE(load, nullptr);
        // The run of `load` starts at 10:00 and completes at 10:30, hence 30.0 minutes.
        EXPECT_EQ(load->properties.at("health.avg_minutes"), "30.0");
        EXPECT_EQ(load->properties.at("health.status"), "ok");
        EXPECT_EQ(core::model::find_element(document->model, "ol:job:spark/other")->properties.at("health.status"),
                  "failed");
    }
    // The same files once more: the jobs, datasets and relationships are already in the model, so
    // nothing new may be added.
    const auto again = call(app.dispatcher, "openlineage_import", Json{{"paths", {array, lines}}}.dump());
    ASSERT_TRUE(again.ok) << again.body;
    EXPECT_EQ(Json::parse(again.body)["summary"]["elements_added"], 0);
    EXPECT_EQ(Json::parse(again.body)["summary"]["relationships_added"], 0);
}

TEST_F(OpenLineageCommand, NothingIsMergedWhenAFileFailsOrHoldsNoEvents) {
    const auto good = write("good.json", event("START", "2024-05-01T10:00:00Z").dump());
    // A lone object without a job: this is the one item the second case counts as passed over.
    const auto jobless = write("jobless.json", Json::array({{{"eventType", "START"}}}).dump());
    const auto empty = write("empty.json", R"({"events": []})");
    const auto latin1 = write("latin1.log", "caf\xe9\n");
    App app(core::model::Model{});
    const std::size_t before = app.states.document.lock()->model.elements.size();
    const std::string none = "no OpenLineage run events found in those files";
    const std::string missing = (folder_ / "missing.json").string();
    // In the last two cases the readable file comes first, so its event has already been taken
    // when the second file fails.
    const std::vector<std::pair<Json, std::string>> cases = {
        {Json::array(), none},
        {Json::array({jobless, empty}), none + " (1 item(s) that are no run event passed over)"},
        {Json::array({good, missing}), "could not read " + missing + ": No such file or directory"},
        {Json::array({good, latin1}), latin1 + " is not UTF-8: the byte 0xE9 at line 1, column 4 is no UTF-8 character (a "
                                               "Latin-1 or Windows-1252 text?); save it as UTF-8 and try again"},
    };
    for (const auto& [paths, text] : cases) {
        const auto reply = call(app.dispatcher, "openlineage_import", Json{{"paths", paths}}.dump());
        EXPECT_FALSE(reply.ok) << paths.dump();
        EXPECT_EQ(reply.body, text) << paths.dump();
    }
    // A single text in place of the list is refused as well.
    EXPECT_FALSE(call(app.dispatcher, "openlineage_import", R"({"paths": "a.json"})").ok);
    // Compared once after all the refused calls, so an element added by one of them would show
    // here.
    EXPECT_EQ(app.states.document.lock()->model.elements.size(), before);
}

} // namespace
} // namespace quav::app::commands
