/*
 * Runs the import commands through a real dispatcher and compares their JSON replies and refusals.
 * The first two tests cover the choice between text and Base64, the wording of failures and both
 * sides of the size limit. The last sends an import and four more commands without waiting, then
 * uses futures to show which are answered while the import is still running and which wait behind
 * it. The tests with files work in a temporary folder named after the process id, so that parallel
 * runs do not collide.
 */
#include "app/commands/diagram_commands.hpp"

#include "app/commands/dispatch_test_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

namespace quav::app::commands {
namespace {

using testing::App;
using testing::call;
using testing::call_ok;
using testing::OrderedJson;

// Pages A and B hold the same box under the same cell id, so a merge by name and kind gives one
// element where a plain count gives two.
constexpr std::string_view kTwoPages =
    R"(<mxfile><diagram name="A"><mxGraphModel><root><mxCell id="0"/><mxCell id="1" parent="0"/><mxCell id="2" value="Shop" vertex="1" parent="1"><mxGeometry width="120" height="60" as="geometry"/></mxCell></root></mxGraphModel></diagram><diagram name="B"><mxGraphModel><root><mxCell id="0"/><mxCell id="1" parent="0"/><mxCell id="2" value="Shop" vertex="1" parent="1"><mxGeometry width="120" height="60" as="geometry"/></mxCell></root></mxGraphModel></diagram></mxfile>)";

// Returns the body of a reply that must be a refusal; on an unexpected success the body is printed
// and the test goes on.
std::string failure(App& app, std::string command, const OrderedJson& args) {
    const auto reply = call(app.dispatcher, std::move(command), args.dump());
    EXPECT_FALSE(reply.ok) << reply.body;
    return reply.body;
}

TEST(DiagramCommands, ImportsTextOrBase64AndLeadsWithTheNote) {
    App app;
    // Both sources are given, and the two pages counted below can only come from `text`.
    OrderedJson reply =
        call_ok(app.dispatcher, "import_diagram_data",
                OrderedJson({{"name", "Sales.drawio"}, {"text", kTwoPages}, {"base64", "eA=="}}).dump());
    ASSERT_TRUE(reply.contains("stats"));
    EXPECT_EQ(reply["stats"]["warnings"][0], "Read 2 page(s) from draw.io.");
    EXPECT_EQ(reply["summary"]["elements_added"], 1); // the same shape name and kind on both pages
    // The undo label takes the file name without its extension.
    EXPECT_EQ(reply["snapshot"]["history"]["undo"][0], "Import Sales (draw.io)");

    // Nulls parse as absent optionals, so the request is well formed and is refused only for lack
    // of a diagram.
    EXPECT_EQ(failure(app, "import_diagram_data", {{"name", "x.drawio"}, {"text", nullptr}, {"base64", nullptr}}),
              "no diagram given");
    // Empty text is not treated as missing: it gets as far as the XML reader, whose message shows
    // this.
    EXPECT_EQ(failure(app, "import_diagram_data", {{"name", "x.drawio"}, {"text", ""}}),
              "not valid draw.io XML (No document element found at offset 0)");
    // Comparing the two refusals shows that the header and outer space are dropped before
    // decoding, while the space inside stays and is refused in both.
    EXPECT_EQ(failure(app, "import_diagram_data", {{"name", "x.drawio"}, {"base64", "data:x;base64, a b"}}),
              failure(app, "import_diagram_data", {{"name", "x.drawio"}, {"base64", "a b"}}));
    // 104857601 spaces, one byte over the limit. The size message, not an XML one, shows that the
    // check comes before the reader.
    EXPECT_EQ(failure(app, "import_diagram_data", {{"name", "x.drawio"}, {"text", std::string((100u << 20) + 1, ' ')}}),
              "that file is over 100 MB");
}

TEST(DiagramCommands, RefusesFilesOverOneHundredMegabytesUnread) {
    App app;
    auto folder = std::filesystem::temp_directory_path() / ("ruvek-diagram-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto path = folder / "big.drawio";
    { std::ofstream(path, std::ios::binary); }
    // Growing the empty file fills it with zero bytes, so no 100 MiB buffer has to be written from
    // here.
    std::filesystem::resize_file(path, (std::uintmax_t{100} << 20) + 1);
    EXPECT_EQ(failure(app, "import_diagram_file", {{"path", path.string()}}), "that file is over 100 MB");
    std::filesystem::resize_file(path, std::uintmax_t{100} << 20);
    // Exactly 100 MiB is read; its zero bytes are no draw.io XML.
    EXPECT_TRUE(failure(app, "import_diagram_file", {{"path", path.string()}}).starts_with("not valid draw.io XML"));
    std::filesystem::remove_all(folder);
}

// A large file, or a deeply nested text, reads, parses and merges for a while: a second client
// is answered meanwhile (`snapshot` with the model as it was, the settings, the refusal of an
// undo in words), also with an edit queued ahead of it, and that edit still lands after the
// import.
TEST(DiagramCommands, ASecondClientIsAnsweredWhileAnImportRunsAndEditsWaitForIt) {
    auto folder = std::filesystem::temp_directory_path() / ("ruvek-diagram-slow-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto path = folder / "grid.drawio";
    {
        // The stream closes with this block, so the whole grid is flushed to disk before a command
        // opens the file.
        std::ofstream out(path, std::ios::binary);
        out << R"(<mxGraphModel><root><mxCell id="0"/><mxCell id="1" parent="0"/>)";
        // 300 boxes to a row make 200 rows. Box 301 is at x = 150, y = 100; steps of 150 by 100
        // around boxes of 120 by 60 keep them from overlapping.
        for (int i = 0; i < 60000; ++i)
            out << "<mxCell id=\"c" << i << "\" value=\"Box " << i << "\" vertex=\"1\" parent=\"1\"><mxGeometry x=\""
                << (i % 300) * 150 << "\" y=\"" << (i / 300) * 100
                << "\" width=\"120\" height=\"60\" as=\"geometry\"/></mxCell>";
        out << "</root></mxGraphModel>";
    }
    std::string deep = "flowchart TB\n";
    // No subgraph is closed until the innermost node is written, so each lies inside the one
    // before. With that node they make the 60001 elements expected below.
    for (int i = 0; i < 60000; ++i) deep += fmt::format("subgraph g{}\n", i);
    deep += "inner[Inner]\n";
    for (int i = 0; i < 60000; ++i) deep += "end\n";
    // `label` is the undo entry the import must leave, and `elements` the number it must add.
    struct Case {
        const char* name;
        std::string command;
        std::string args;
        std::string label;
        std::size_t elements;
    };
    const Case cases[] = {
        {"a draw.io file of 60,000 boxes", "import_diagram_file", OrderedJson({{"path", path.string()}}).dump(),
         "Import grid (draw.io)", 60000},
        {"Mermaid subgraphs 60,000 deep", "import_model_text",
         OrderedJson({{"text", deep}, {"format", "mermaid"}, {"name", "Deep"}}).dump(), "Import from mermaid", 60001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new App for each case, so that the history and element counts start from the same
        // model.
        App app;
        const auto send = [&](std::string command, std::string args) {
            // The shared pointer keeps the promise alive until the reply arrives, after `send` has
            // returned, and lets the callback be copied, which a bare promise would not.
            auto promise = std::make_shared<std::promise<platform::CommandReply>>();
            auto future = promise->get_future();
            app.dispatcher.invoke(std::move(command), std::move(args),
                                  [promise](platform::CommandReply reply) { promise->set_value(std::move(reply)); });
            return future;
        };
        // The order matters: the edit is queued directly behind the import, and the three commands
        // after it must be answered past both.
        auto imported = send(c.command, c.args);
        auto edited = send("apply", R"({"op":{"op":"add_element","kind":"table","name":"After"}})");
        auto snapshot = send("snapshot", "{}");
        auto settings = send("get_settings", "{}");
        auto undone = send("undo", "{}");
        // Only these three are waited for. Waiting for the import or the edit here would defeat
        // the check that follows.
        for (auto* reply : {&snapshot, &settings, &undone})
            ASSERT_EQ(reply->wait_for(std::chrono::seconds(120)), std::future_status::ready);
        // A wait of zero seconds only polls. The inputs are made large so that the import is still
        // running at this point.
        EXPECT_NE(imported.wait_for(std::chrono::seconds(0)), std::future_status::ready)
            << "the second client waited for the import";
        const auto before = OrderedJson::parse(snapshot.get().body);
        // The two elements the App starts with: neither the import nor the queued edit shows yet.
        EXPECT_EQ(before["model"]["elements"].size(), 2u);
        EXPECT_TRUE(settings.get().ok);
        EXPECT_EQ(undone.get().body, kImportRunning);
        const auto import_reply = imported.get();
        ASSERT_TRUE(import_reply.ok) << import_reply.body;
        // Waiting for the edit's reply ensures that the snapshot requested next includes it.
        ASSERT_TRUE(edited.get().ok);
        const OrderedJson after = call_ok(app.dispatcher, "snapshot");
        // Newest first: the edit sent behind the import landed after it.
        EXPECT_EQ(after["history"]["undo"], OrderedJson::array({"Add Table After", c.label}));
        // Starting elements, imported ones and the added table: 2 + 60000 + 1 = 60003 for the
        // grid, 2 + 60001 + 1 = 60004 for the subgraphs.
        EXPECT_EQ(after["model"]["elements"].size(), 2u + c.elements + 1u);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace quav::app::commands
