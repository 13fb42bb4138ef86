/*
 * Builds small models in memory, exports one view of each and compares the returned text with
 * literal Mermaid fragments. The first tests pin syntax, colours, identifiers and escaping by
 * exact substrings. The last one generates long parent chains and counts line kinds through a
 * shared helper, as its charts are too large to spell out. Each test clears the views of a fresh
 * model and adds its own, except where a ready-made model or an unknown view id is the point.
 */
#include "core/schema/mermaid_export.hpp"

#include "core/exports/export_test_model.hpp"
#include "core/model/node.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace quav::core::schema {
namespace {

using exports::testing::add;
using vocabulary::ElementKind;

TEST(MermaidExport, DrawsNestingEdgesAndClasses) {
    model::Model model = model::empty_model();
    model.views.clear();
    add(model, "sys", ElementKind::software_system, "Shop");
    // The last argument is the parent id; the call yields the added element, so its remaining
    // fields can be set in place.
    add(model, "web", ElementKind::container, "Web \"app\"", "sys").technology = "React";
    add(model, "db", ElementKind::database, "Orders DB");
    model::Relationship call;
    call.id = "r1";
    call.kind = vocabulary::RelKind::calls;
    call.source = "web";
    call.target = "db";
    call.technology = "REST";
    model.relationships.push_back(model::share(std::move(call)));
    // "db" is listed twice on purpose, to exercise the check on class lines at the end.
    model.views.push_back(model::share(exports::testing::view("v", "Shop: context", {"sys", "web", "db", "db"})));
    const std::string text = export_mermaid(model, "v").value();
    // The title has to be quoted: in bare YAML the ": " in "Shop: context" would start a nested
    // mapping. "sys" becomes a subgraph because "web", its child, is placed too.
    const std::string head = "---\ntitle: \"Shop: context\"\n---\nflowchart TB\n"
                             "    subgraph n_sys[\"Shop [Software system]\"]\n"
                             "        n_web(\"Web #quot;app#quot;<br/><small>[Container: React]</small>\")\n"
                             "    end\n";
    EXPECT_EQ(text.substr(0, head.size()), head) << text;
    // The relationship has no label, so the name of its kind, "calls", stands in, with the
    // technology below it.
    EXPECT_NE(text.find("    n_web -->|\"calls<br/>[REST]\"| n_db\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    classDef annotation fill:#6b72801f,stroke:#6b7280,color:#1b2430\n"), std::string::npos);
    // One class line per drawn node, none for the subgraph, one for the element placed twice.
    EXPECT_EQ(text.find("class n_sys"), std::string::npos);
    // First and last hit share a position unless the text occurs more than once, so a second class
    // line for "db" fails here.
    EXPECT_EQ(text.find("class n_db"), text.rfind("class n_db"));
}

TEST(MermaidExport, KeepsTheColoursBoxesWereGiven) {
    model::Model model = model::empty_model();
    model.views.clear();
    add(model, "a", ElementKind::service, "Hex").properties["style.color"] = "#D97706";
    add(model, "b", ElementKind::service, "Token").properties["style.color"] = "teal";
    add(model, "c", ElementKind::service, "Automatic");
    add(model, "d", ElementKind::service, "Unknown").properties["style.color"] = "url(x)";
    model.views.push_back(model::share(exports::testing::view("v", "Colours", {"a", "b", "c", "d"})));
    const std::string text = export_mermaid(model, "v").value();
    // Starting at the last class line proves two things: style lines follow all class lines, and
    // "c" (no colour) and "d" (not a colour) get none. The hex colour comes out in lower case, the
    // token "teal" as its hex value, and each fill is the stroke colour plus two alpha digits.
    const std::string tail = "    class n_d application\n"
                             "    style n_a fill:#d977061f,stroke:#d97706,color:#1b2430\n"
                             "    style n_b fill:#0d94881f,stroke:#0d9488,color:#1b2430\n";
    // Must stop the test: with a shorter text the subtraction below would wrap around and substr
    // would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}

TEST(MermaidExport, KeepsApartIdsThatSanitiseAlikeAndQuotesTheTitle) {
    const std::string text = export_mermaid(exports::testing::awkward_model(), "v1").value();
    // The title follows YAML rules, so quotes take a backslash and "#1" stays as it is, whereas
    // labels use Mermaid entities.
    EXPECT_NE(text.find("title: \"Payroll: \\\"overview\\\" #1\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    n_app_1(\"Payroll #quot;API#quot;<br/>"), std::string::npos) << text;
    // The second id that sanitises to "app_1" gets the suffix "_2", and the edge checked below
    // must use that same name.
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
    // Order matters when escaping: "&" gives "#amp;", and if "#" were replaced after that, the
    // result would be "#35;amp;". An entity already in the name is escaped again, so "&amp;"
    // becomes "#amp;amp;" and is drawn literally.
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
        add(model, "a", ElementKind::service, c.name).technology = c.name;
        add(model, "b", ElementKind::service, "B");
        model.relationships.push_back(model::share(model::Relationship{.id = "r1",
                                                                       .kind = vocabulary::RelKind::calls,
                                                                       .source = "a",
                                                                       .target = "b",
                                                                       .label = c.name,
                                                                       .technology = c.name}));
        model.views.push_back(model::share(exports::testing::view("v", "V", {"a", "b"})));
        const std::string text = export_mermaid(model, "v").value();
        // A std::string, because adding a literal to a const char* does not compile.
        const std::string label = c.label;
        // The name goes through four places: element name, element technology, link label and link
        // technology. The exporter's own <br/> and <small> must stay raw around it.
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
    // "ç" takes two bytes in UTF-8 but gives one "_": replacement goes by character, not by byte.
    EXPECT_EQ(out, "a_b__9");
}

} // namespace
} // namespace quav::core::schema

namespace quav::core::schema {
namespace {

// Counts the lines whose first text after the indent starts with the word, and on every call also
// checks the indentation of the whole text.
std::size_t count_lines_starting(const std::string& text, std::string_view word) {
    std::size_t count = 0;
    std::size_t longest_indent = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string_view line(text.data() + at, (end == std::string::npos ? text.size() : end) - at);
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent != std::string_view::npos && line.substr(indent).starts_with(word)) ++count;
        if (indent != std::string_view::npos) longest_indent = std::max(longest_indent, indent);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    // Each level indents by four spaces: the 32nd subgraph sits at 128, its contents at 132.
    EXPECT_LE(longest_indent, 4u * 33u) << "a line indented past the deepest subgraph kept";
    return count;
}

// A chain of containers each inside the one before, all on the view: subgraphs down to the
// 32nd level, everything deeper drawn flat inside it as nodes with their classes, and a comment
// that says how many. The deepest chain would overflow the stack of a writer calling itself.
TEST(MermaidExport, DrawsDeepNestingFlatBelowTheDeepestSubgraph) {
    struct Case {
        std::size_t depth;
        std::size_t subgraphs;
        std::size_t flattened;
    };
    // The innermost element encloses nothing, so it is a node: depth 3 gives 2 subgraphs. At depth
    // 34, e0 to e31 are subgraphs, e32 is an ordinary node in the last one, and only e33 counts as
    // flattened, hence depth minus 33.
    const Case cases[] = {{3, 2, 0}, {32, 31, 0}, {33, 32, 0}, {34, 32, 1}, {40, 32, 7}, {5000, 32, 4967}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        model::Model model = model::empty_model();
        model.views.clear();
        model::View view;
        view.id = "v";
        view.name = "Deep";
        for (std::size_t i = 0; i < c.depth; ++i) {
            const std::string id = fmt::format("e{}", i);
            exports::testing::add(model, id, vocabulary::ElementKind::container, fmt::format("Level {}", i),
                         i == 0 ? std::nullopt : std::optional(fmt::format("e{}", i - 1)));
            view.nodes.push_back(model::place_node(id, 0, 0));
        }
        model.views.push_back(model::share(std::move(view)));
        const std::string text = export_mermaid(model, "v").value();
        EXPECT_EQ(count_lines_starting(text, "subgraph "), c.subgraphs);
        EXPECT_EQ(count_lines_starting(text, "end"), c.subgraphs);
        // Every element that is no subgraph is a node with its class.
        EXPECT_EQ(count_lines_starting(text, "class "), c.depth - c.subgraphs);
        const std::string note = fmt::format("%% {} element(s) nested deeper than 32 levels", c.flattened);
        EXPECT_EQ(text.find(note) != std::string::npos, c.flattened > 0) << text.substr(0, 300);
    }
}

} // namespace
} // namespace quav::core::schema
