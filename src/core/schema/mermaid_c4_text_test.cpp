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
    for (Format format : {Format::mermaid, Format::automatic}) {
        SCOPED_TRACE(display_name(format));
        SchemaTextAside aside;
        auto result = import_schema_text(text, format, "Imported data model", &aside);
        ASSERT_TRUE(result) << result.error().text();
        EXPECT_EQ(result->source, "mermaid");
        std::vector<std::string> elements;
        for (const auto& element : result->elements) {
            std::string line = element.name + ":" + std::string(vocabulary::name(element.kind));
            if (element.parent) line += " in " + *element.parent;
            if (std::ranges::find(element.tags, "external") != element.tags.end()) line += " external";
            elements.push_back(line);
        }
        EXPECT_EQ(elements, (std::vector<std::string>{
                                "Occupant:person", "Installer:person external", "Home Hub:software_system",
                                "Sensor History:database",
                                "Weather Service:software_system external", "Push Gateway:queue external"}));
        std::vector<std::string> lines;
        auto name_of = [&](const std::string& id) {
            for (const auto& element : result->elements)
                if (element.id == id) return element.name;
            return std::string("?");
        };
        for (const auto& line : result->relationships)
            lines.push_back(name_of(line.source) + " > " + name_of(line.target) + " '" + line.label + "' " +
                            line.technology);
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "Occupant > Home Hub 'Sets rules and reads status' Mobile app",
                             "Installer > Home Hub 'Configures devices' ",
                             "Home Hub > Sensor History 'Stores readings' SQL",
                             "Home Hub > Weather Service 'Fetches forecasts' HTTPS/JSON",
                             "Home Hub > Push Gateway 'Sends alerts and reads receipts' AMQP",
                         }));
        ASSERT_EQ(result->views.size(), 1u);
        EXPECT_EQ(result->views[0].name, "Smart home system context");
        EXPECT_EQ(result->views[0].viewpoint, vocabulary::Viewpoint::system_context);
        EXPECT_EQ(result->views[0].description, "Imported from Mermaid");
        EXPECT_EQ(result->views[0].element_ids.size(), 6u);
        EXPECT_EQ(aside.notes, (std::vector<std::string>{
                                   "Skipped 3 style and layout settings (UpdateElementStyle, UpdateRelStyle, "
                                   "UpdateLayoutConfig): elements and relationships take the app's own look and "
                                   "layout."}));
    }
}

} // namespace
} // namespace quav::core::schema
