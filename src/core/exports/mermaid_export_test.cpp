/*
 * Builds small models in memory, exports one view of each as Mermaid flowchart text and compares
 * the result with expected fragments. Elements are added first, then any relationship, then the
 * view that lists the element ids to draw, because the exporter is given the finished model and a
 * view id. The fragments pin down nesting, edge text, class and style lines, node ids and
 * escaping. The last test covers the error for an absent view and the identifier clean-up on its
 * own.
 */
#include "core/exports/mermaid_export.hpp"

#include "core/exports/export_test_model.hpp"

#include <gtest/gtest.h>

namespace quav::core::exports {
namespace {

using testing::add;
using vocabulary::ElementKind;

TEST(MermaidExport, DrawsNestingEdgesAndClasses) {
    model::Model model = model::empty_model();
    model.views.clear();
    add(model, "sys", ElementKind::software_system, "Shop");
    // The last argument puts this container inside "sys", which is why "sys" is expected as a
    // subgraph and not as a node.
    add(model, "web", ElementKind::container, "Web \"app\"", "sys").technology = "React";
    add(model, "db", ElementKind::database, "Orders DB");
    model::Relationship call;
    call.id = "r1";
    call.kind = vocabulary::RelKind::calls;
    call.source = "web";
    call.target = "db";
    call.technology = "REST";
    model.relationships.push_back(model::share(std::move(call)));
    // "db" is listed twice on purpose, for the class line check at the end.
    model.views.push_back(model::share(testing::view("v", "Shop: context", {"sys", "web", "db", "db"})));
    const std::string text = export_mermaid(model, "v").value();
    const std::string head = "---\ntitle: \"Shop: context\"\n---\nflowchart TB\n"
                             "    subgraph n_sys[\"Shop [Software system]\"]\n"
                             "        n_web(\"Web #quot;app#quot;<br/><small>[Container: React]</small>\")\n"
                             "    end\n";
    EXPECT_EQ(text.substr(0, head.size()), head) << text;
    // The relationship has no label, so its kind, "calls", stands in for one, with the technology
    // on a second line.
    EXPECT_NE(text.find("    n_web -->|\"calls<br/>[REST]\"| n_db\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    classDef annotation fill:#6b72801f,stroke:#6b7280,color:#1b2430\n"), std::string::npos);
    // One class line per drawn node, none for the subgraph, one for the element placed twice.
    EXPECT_EQ(text.find("class n_sys"), std::string::npos);
    // The first and the last match share a position only when the text is not repeated.
    EXPECT_EQ(text.find("class n_db"), text.rfind("class n_db"));
}

TEST(MermaidExport, KeepsTheColoursBoxesWereGiven) {
    model::Model model = model::empty_model();
    model.views.clear();
    add(model, "a", ElementKind::service, "Hex").properties["style.color"] = "#D97706";
    add(model, "b", ElementKind::service, "Token").properties["style.color"] = "teal";
    add(model, "c", ElementKind::service, "Automatic");
    add(model, "d", ElementKind::service, "Unknown").properties["style.color"] = "url(x)";
    model.views.push_back(model::share(testing::view("v", "Colours", {"a", "b", "c", "d"})));
    const std::string text = export_mermaid(model, "v").value();
    // Comparing the very end of the text also shows that "c" and "d" get no style line: one has no
    // colour, the other a value that is not accepted. "#D97706" comes out in lower case, and the
    // fill is the same colour with the alpha byte 1f appended, about 12% opaque.
    const std::string tail = "    class n_d application\n"
                             "    style n_a fill:#d977061f,stroke:#d97706,color:#1b2430\n"
                             "    style n_b fill:#0d94881f,stroke:#0d9488,color:#1b2430\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}

TEST(MermaidExport, KeepsApartIdsThatSanitiseAlikeAndQuotesTheTitle) {
    const std::string text = export_mermaid(testing::awkward_model(), "v1").value();
    EXPECT_NE(text.find("title: \"Payroll: \\\"overview\\\" #1\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    n_app_1(\"Payroll #quot;API#quot;<br/>"), std::string::npos) << text;
    // Both ids reduce to app_1, so the second node takes the suffix _2, and the edge checked next
    // must use the same suffixed id.
    EXPECT_NE(text.find("    n_app_1_2(\"Payroll worker<br/>"), std::string::npos) << text;
    EXPECT_NE(text.find("n_app_1 -->|\"posts #quot;runs#quot;\"| n_app_1_2"), std::string::npos) << text;
    // A line break in the name "Payroll\nworker" would end the statement: it became a space.
}

// Mermaid decodes "#name;" entities and draws labels as HTML: whatever a name holds reaches
// the label as an entity, so Mermaid neither refuses the chart nor draws markup.
TEST(MermaidExport, EscapesNamesAsMermaidReadsLabels) {
    struct Case {
        const char* name;
        const char* label;
    };
    // Each character is replaced once: in "C# #1;" both hashes become "#35;", while the hash that
    // begins an inserted entity is not escaped again.
    const Case cases[] = {
        {"`code`", "#96;code#96;"},
        {"`", "#96;"},
        {"R&D <b>bold</b>", "R#amp;D #lt;b#gt;bold#lt;/b#gt;"},
        {"<x>", "#lt;x#gt;"},
        {"C# #1; &amp;", "C#35; #35;1; #amp;amp;"},
        {"Say \"hi\"\nthere", "Say #quot;hi#quot; there"},
    };
    for (const auto& c : cases) {
        model::Model model = model::empty_model();
        model.views.clear();
        // The same text serves as name, technology and edge label, so one case checks every place
        // where it is escaped.
        add(model, "a", ElementKind::service, c.name).technology = c.name;
        add(model, "b", ElementKind::service, "B");
        model::Relationship call;
        call.id = "r1";
        call.kind = vocabulary::RelKind::calls;
        call.source = "a";
        call.target = "b";
        call.label = c.name;
        call.technology = c.name;
        model.relationships.push_back(model::share(std::move(call)));
        model.views.push_back(model::share(testing::view("v", "V", {"a", "b"})));
        const std::string text = export_mermaid(model, "v").value();
        const std::string label = c.label;
        // The exporter's own <br/> and <small> must stay real markup around the escaped text.
        EXPECT_NE(text.find("\"" + label + "<br/><small>["), std::string::npos) << text;
        EXPECT_NE(text.find(": " + label + "]</small>\""), std::string::npos) << text;
        EXPECT_NE(text.find("n_a -->|\"" + label + "<br/>[" + label + "]\"| n_b"), std::string::npos) << text;
    }
}

TEST(MermaidExport, UnknownViewIsNotFound) {
    const auto missing = export_mermaid(model::empty_model(), "nope");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(model::fmt_core_error(missing.error()), "view 'nope' not found");
    std::string out;
    sanitize_identifier("a-b.ç9", out);
    // The dot and the "ç" give one underscore each, although "ç" takes two bytes in UTF-8.
    EXPECT_EQ(out, "a_b__9");
}

} // namespace
} // namespace quav::core::exports
