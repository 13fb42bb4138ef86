// Lines a drawing draws from a box back to itself, through every diagram reader as the pages
// import them: the model keeps such a line only for a key, so each other one is left out and
// named in the import's notes, never dropped unsaid.
#include "app/commands/dispatch_test_support.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace quav::app::commands {
namespace {

using testing::App;
using testing::call;
using Json = nlohmann::json;

TEST(DiagramSelfLines, EveryReaderNamesEachLineToItselfItLeavesOut) {
    struct Case {
        std::string what;
        std::string command;
        Json args;
        std::size_t lines;               // the model's lines after the import
        std::vector<std::string> noted;  // the notes on lines to themselves, in order
    };
    const auto diagram = [](std::string name, std::string text) {
        return Json{{"name", std::move(name)}, {"text", std::move(text)}, {"base64", nullptr}};
    };
    const auto left_out = [](std::string line) {
        return "The line " + line + " was left out: a line from an element to itself is kept only for a key.";
    };
    const Case cases[] = {
        {"Mermaid flowchart",
         "import_model_text",
         {{"text", "flowchart TB\nA[Alpha] --> A\nA --> B[Beta]\nB -->|again| B\n"}, {"format", "mermaid"}, {"name", "x"}},
         1,
         {left_out("Alpha → Alpha"), left_out("Beta → Beta “again”")}},
        {"Mermaid C4",
         "import_model_text",
         {{"text", "C4Context\nSystem(a, \"Orders\")\nSystem(b, \"Billing\")\nRel(a, a, \"polls\")\nRel(a, b, \"bills\")\n"},
          {"format", "mermaid"},
          {"name", "c4"}},
         1,
         {left_out("Orders → Orders “polls”")}},
        // A key to its own table (an employee's manager) is a line the model keeps.
        {"Mermaid ER", "import_model_text",
         {{"text", "erDiagram\nEMPLOYEE ||--o{ EMPLOYEE : manages\n"}, {"format", "mermaid"}, {"name", "er"}}, 1, {}},
        {"Structurizr DSL",
         "import_diagram_data",
         diagram("self.dsl", "workspace \"W\" {\n model {\n a = softwareSystem \"A\"\n b = softwareSystem \"B\"\n"
                             " a -> a \"polls itself\"\n a -> b \"calls\"\n }\n views {\n systemLandscape {\n include *\n }\n"
                             " }\n}\n"),
         1,
         {left_out("A → A “polls itself”")}},
        {"PlantUML", "import_diagram_data",
         diagram("self.puml", "@startuml\ncomponent A\ncomponent B\nA --> A : retries\nA --> B\nB --> B\n@enduml\n"), 1,
         {left_out("A → A “retries”"), left_out("B → B")}},
        {"draw.io",
         "import_diagram_data",
         diagram("self.drawio",
                 R"(<mxfile><diagram name="P"><mxGraphModel><root><mxCell id="0"/><mxCell id="1" parent="0"/>)"
                 R"(<mxCell id="a" value="A" vertex="1" parent="1"><mxGeometry width="80" height="40" as="geometry"/></mxCell>)"
                 R"(<mxCell id="b" value="B" vertex="1" parent="1"><mxGeometry x="200" width="80" height="40" as="geometry"/></mxCell>)"
                 R"(<mxCell id="e1" value="loops" edge="1" parent="1" source="a" target="a"><mxGeometry relative="1" as="geometry"/></mxCell>)"
                 R"(<mxCell id="e2" edge="1" parent="1" source="a" target="b"><mxGeometry relative="1" as="geometry"/></mxCell>)"
                 R"(</root></mxGraphModel></diagram></mxfile>)"),
         1,
         {left_out("A → A “loops”")}},
    };
    for (const Case& c : cases) {
        App app(core::model::Model{});
        const auto reply = call(app.dispatcher, c.command, c.args.dump());
        ASSERT_TRUE(reply.ok) << c.what << ": " << reply.body;
        const Json body = Json::parse(reply.body);
        std::vector<std::string> noted;
        for (const auto& warning : body["stats"]["warnings"])
            if (warning.get<std::string>().contains("to itself")) noted.push_back(warning.get<std::string>());
        EXPECT_EQ(noted, c.noted) << c.what << ": " << body["stats"]["warnings"].dump();
        EXPECT_EQ(body["snapshot"]["model"]["relationships"].size(), c.lines) << c.what;
    }
}

} // namespace
} // namespace quav::app::commands
