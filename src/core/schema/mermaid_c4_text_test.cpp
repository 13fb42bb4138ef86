// A Mermaid C4 diagram pasted or opened as model text: read with the C4 macros, not as a flowchart.
#include "base/test_source_dir.hpp"
#include "core/schema/schema_import.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quav::core::schema {
namespace {

using vocabulary::ElementKind;

// A fixture that can't be opened comes back as an empty string rather than an error, so a caller
// has to check for that before using the text. The path starts at the source directory, which
// makes it independent of where the test runs.
std::string fixture(const char* file) {
    std::ifstream in(std::filesystem::path(QUAV_SOURCE_DIR) / "tests/fixtures/interchange/mermaid-c4" / file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MermaidC4Text, ReadsTheContextDiagram) {
    const std::string text = fixture("smart-home-context.mmd");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(detect_schema_format(text), Format::mermaid);
    // The explicit format and the detected one must give identical results, so every expectation
    // below runs once for each.
    for (Format format : {Format::mermaid, Format::automatic}) {
        SCOPED_TRACE(display_name(format));
        // Declared inside the loop so that the second pass starts with no notes; a shared one
        // could carry over those of the first.
        SchemaTextAside aside;
        auto result = import_schema_text(text, format, "Imported data model", &aside);
        ASSERT_TRUE(result) << result.error().text();
        EXPECT_EQ(result->source, "mermaid");
        std::vector<std::string> elements;
        // Each element is flattened to one line, so a single comparison covers name, kind, parent
        // and the external tag, and a failure prints readable text.
        for (const auto& element : result->elements) {
            std::string line = element.name + ":" + std::string(vocabulary::name(element.kind));
            // None of the expected lines contains " in ", so an element that gained a parent would
            // fail the comparison.
            if (element.parent) line += " in " + *element.parent;
            if (std::ranges::find(element.tags, "external") != element.tags.end()) line += " external";
            elements.push_back(line);
        }
        // Comparing whole vectors pins the order as well as the content, and rules out extra
        // elements.
        EXPECT_EQ(elements, (std::vector<std::string>{
                                "Occupant:person", "Installer:person external", "Home Hub:software_system",
                                "Sensor History:database",
                                "Weather Service:software_system external", "Push Gateway:queue external"}));
        std::vector<std::string> lines;
        // Relationships hold element ids, which are turned into names here; an end that matches no
        // element shows as "?" and fails the comparison.
        auto name_of = [&](const std::string& id) {
            for (const auto& element : result->elements)
                if (element.id == id) return element.name;
            return std::string("?");
        };
        for (const auto& line : result->relationships)
            lines.push_back(name_of(line.source) + " > " + name_of(line.target) + " '" + line.label + "' " +
                            line.technology);
        // The technology follows a space that is always written, so the Installer line, which has
        // none, ends in a blank after the quote.
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "Occupant > Home Hub 'Sets rules and reads status' Mobile app",
                             "Installer > Home Hub 'Configures devices' ",
                             "Home Hub > Sensor History 'Stores readings' SQL",
                             "Home Hub > Weather Service 'Fetches forecasts' HTTPS/JSON",
                             "Home Hub > Push Gateway 'Sends alerts and reads receipts' AMQP",
                         }));
        // Stops the test here on a mismatch, because the lines below index the first view.
        ASSERT_EQ(result->views.size(), 1u);
        EXPECT_EQ(result->views[0].name, "Smart home system context");
        // The context diagram draws a database and a queue, which a context view does not take.
        EXPECT_EQ(result->views[0].viewpoint, vocabulary::Viewpoint::container);
        EXPECT_EQ(result->views[0].description, "Imported from Mermaid");
        // Six is the full element list checked above: the view shows everything that was read.
        EXPECT_EQ(result->views[0].element_ids.size(), 6u);
        EXPECT_EQ(aside.notes, (std::vector<std::string>{
                                   "The view is a Containers (C4 L2) view: a System context (C4 L1) view does not "
                                   "take the Database 'Sensor History'.",
                                   "Skipped 3 style and layout settings (UpdateElementStyle, UpdateRelStyle, "
                                   "UpdateLayoutConfig): elements and relationships take the app's own look and "
                                   "layout."}));
    }
}

// Mermaid's other diagram types are refused in words, pasted as Mermaid or detected, instead of
// coming in as nodes named after their statements.
TEST(MermaidC4Text, OtherMermaidDiagramsAreRefusedInWords) {
    // Two of the texts don't begin with their diagram keyword: the state diagram follows a %%
    // comment and the gantt chart follows front matter, so both detection and refusal have to look
    // past those.
    const char* const texts[] = {
        "sequenceDiagram\n  Alice->>Bob: Hello\n",
        "classDiagram\n  Animal <|-- Duck\n",
        "%% states\nstateDiagram-v2\n  [*] --> Still\n",
        "---\ntitle: Plan\n---\ngantt\n  title Plan\n  section A\n",
        "pie title Pets\n  \"Dogs\" : 386\n",
        "journey\n  title My day\n",
        "gitGraph\n  commit\n",
        "mindmap\n  root((mindmap))\n",
        "architecture-beta\n  service api(server)[API]\n",
        "block-beta\n  a b c\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Detection must still answer Mermaid for a type that is then refused, so that the
        // automatic format ends in the same Mermaid message as the explicit one.
        EXPECT_EQ(detect_schema_format(text), Format::mermaid);
        for (Format format : {Format::mermaid, Format::automatic}) {
            auto result = import_schema_text(text, format, "Imported data model");
            ASSERT_FALSE(result);
            EXPECT_TRUE(result.error().text().starts_with("Mermaid ")) << result.error().text();
            // Only the start and the end of the message are compared here, since the middle names
            // a different diagram type for each text.
            EXPECT_TRUE(result.error().text().ends_with(
                " diagrams are not read: only flowcharts (flowchart, graph), ER diagrams (erDiagram) and C4 diagrams "
                "(C4Context, C4Container, C4Component, C4Dynamic, C4Deployment)"))
                << result.error().text();
        }
    }
    // Checks the middle part once, with the keyword as it is spelled in the text.
    auto sequence = import_schema_text(texts[0], Format::mermaid, "x");
    ASSERT_FALSE(sequence);
    EXPECT_TRUE(sequence.error().text().starts_with("Mermaid sequenceDiagram diagrams are not read"));
    // A flowchart whose first node merely starts like one of them is still a flowchart.
    auto flowchart = import_schema_text("flowchart LR\n  pie --> journey\n", Format::mermaid, "x");
    ASSERT_TRUE(flowchart) << flowchart.error().text();
    // Exactly the two nodes, pie and journey.
    EXPECT_EQ(flowchart->elements.size(), 2u);
}

} // namespace
} // namespace quav::core::schema
