/*
 * Checks the draw.io export from several sides: exact pieces of the written text, the colours of
 * boxes, the choice of views and format, the layout that feeds the export, and a full round trip
 * through the reader and the import step. Most tests build the same small model and search the
 * exported string for fragments, so a change to a style constant or to the order of attributes
 * shows up here. The round trip uses the sample model and compares ids, kinds and names after the
 * import. Well-formedness is judged by the xmllint program, which must be installed for these
 * tests to pass.
 */
#include "core/interchange/diagram_import_step.hpp"
#include "core/interchange/drawio_export.hpp"
#include "core/interchange/drawio_reader.hpp"
#include "core/interchange/export_diagrams.hpp"
#include "core/layout/export_nodes.hpp"
#include "core/model/lookup.hpp"
#include "core/sample/sample_model.hpp"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unordered_set>

namespace quav::core::interchange {
namespace {

using vocabulary::ElementKind;
using vocabulary::RelKind;

// The pointers borrow from the model, so it must outlive them and its views must not be replaced
// in between.
std::vector<const model::View*> all_views(const model::Model& model) {
    std::vector<const model::View*> views;
    for (const auto& view : model.views) views.push_back(view.get());
    return views;
}

// xmllint from libxml2: an outside reader, so "well formed" is not our own reader's opinion.
bool xmllint_accepts(const std::string& text) {
    // The process id keeps test processes that run at the same time from overwriting each other's
    // file.
    auto path = std::filesystem::temp_directory_path() / ("ruvek-drawio-" + std::to_string(::getpid()) + ".xml");
    // The temporary stream is closed at the end of this statement, so the text is fully on disk
    // before xmllint opens it.
    std::ofstream(path, std::ios::binary) << text;
    // The status is also non-zero when xmllint can't be started, and its error output is thrown
    // away; a failure here may mean a missing program rather than bad XML.
    int status = std::system(("xmllint --noout '" + path.string() + "' 2>/dev/null").c_str());
    std::filesystem::remove(path);
    return status == 0;
}

// One small case for each branch the tests look at: a container with two children, a table with
// primary, foreign and plain columns, an external database, and relationships with and without
// label and technology.
model::Model small_model() {
    model::Model model = model::empty_model();
    auto add = [&](std::string id, ElementKind kind, std::string name, std::optional<std::string> parent = {}) {
        model::Element element = model::new_element(std::move(id), kind, std::move(name));
        element.parent = std::move(parent);
        model.elements.push_back(model::share(std::move(element)));
    };
    add("sys", ElementKind::software_system, "R&D");
    // The literal is split because a hex escape takes in every hex digit that follows: "\x01B"
    // would be one character, not a control character and a "B".
    add("api", ElementKind::api,
        "A\x01"
        "B",
        "sys");
    add("db", ElementKind::database, "Store", "sys");
    model::Element orders = model::new_element("orders", ElementKind::table, "orders");
    // Adds to the table captured by reference, so it may be called only until that table is moved
    // into the model.
    auto column = [&](std::string name, std::string type, bool nullable, std::string key) {
        model::Column added;
        added.name = std::move(name);
        added.data_type = std::move(type);
        added.nullable = nullable;
        added.key = model::ColumnKey::from_text(key);
        orders.columns.push_back(std::move(added));
    };
    column("id", "bigint", false, "pk");
    column("customer_id", "bigint", false, "fk");
    column("note", "text", true, "");
    model.elements.push_back(model::share(std::move(orders)));
    model::Element ext = model::new_element("ext", ElementKind::database, "Partner DB");
    ext.tags = {"external"};
    model.elements.push_back(model::share(std::move(ext)));
    auto relate = [&](std::string id, std::string source, std::string target, RelKind kind, std::string label,
                      std::string technology) {
        model::Relationship line;
        line.id = std::move(id);
        line.source = std::move(source);
        line.target = std::move(target);
        line.kind = kind;
        line.label = std::move(label);
        line.technology = std::move(technology);
        model.relationships.push_back(model::share(std::move(line)));
    };
    relate("r1", "api", "db", RelKind::reads, "", "JDBC");
    relate("r2", "api", "orders", RelKind::references, "a < b", "");
    relate("r3", "orders", "ext", RelKind::data_flow, "", "");
    // Views are held as shared objects, so the test changes a copy and puts it back. This relies
    // on an empty model coming with a first view.
    model::View view = *model.views[0];
    // The position of "sys" has no effect on the result: its box is fitted around "api" and "db".
    view.nodes = {model::place_node("sys", 0, 0), model::place_node("api", 100, 80), model::place_node("db", 140, 130),
                  model::place_node("orders", 600, 0), model::place_node("ext", 900, 0)};
    model.views[0] = model::share(std::move(view));
    return model;
}

TEST(ExportDrawio, WritesTheDocumentLineByLine) {
    model::Model model = small_model();
    std::string text = export_drawio(model, all_views(model));
    EXPECT_TRUE(xmllint_accepts(text));
    EXPECT_TRUE(
        text.starts_with("<mxfile host=\"Ruvek\" type=\"device\">\n  <diagram id=\"view-0\" name=\"Overview\">\n"));
    // "R&D" is escaped once as HTML and once as XML in the label, but only as XML in quav_name
    // below.
    EXPECT_NE(text.find("label=\"&lt;b&gt;R&amp;amp;D&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(text.find("quav_name=\"R&amp;D\""), std::string::npos);
    EXPECT_NE(text.find("quav_name=\"AB\""), std::string::npos); // the control character is dropped
    EXPECT_NE(text.find("value=\"PK id: bigint\" style=\"text;strokeColor=none;"), std::string::npos);
    EXPECT_NE(text.find("portConstraint=eastwest;html=1;fontStyle=1;\""), std::string::npos);
    EXPECT_NE(text.find("value=\"FK customer_id: bigint NOT NULL\""), std::string::npos);
    // The third row, at 30 + 22 * 2; the table around it is 30 + 22 * 3 = 96 high.
    EXPECT_NE(text.find("<mxGeometry y=\"74\" width=\"260\" height=\"22\" as=\"geometry\"/>"), std::string::npos);
    EXPECT_NE(text.find("width=\"260\" height=\"96\" as=\"geometry\""), std::string::npos);
    EXPECT_NE(text.find("label=\"reads from [JDBC]\" quav_rel=\"reads\""), std::string::npos);
    EXPECT_NE(text.find("endArrow=ERmandOne;startArrow=ERmany;"), std::string::npos);
    // An external database keeps the cylinder of its kind, but takes the grey colours and a dashed
    // outline.
    EXPECT_NE(text.find("shape=cylinder3;boundedLbl=1;backgroundOutline=1;size=10;whiteSpace=wrap;html=1;"
                        "fillColor=#f5f5f5;strokeColor=#999999;dashed=1;"),
              std::string::npos);
    // db inside the fitted box of sys: coordinates relative to the container.
    auto nodes = layout::layout_export_nodes(model, *model.views[0]);
    // The nearest edges both come from "api" at 100,80; the container keeps 24 free at the left
    // and 44 at the top, where its name goes.
    ASSERT_EQ(nodes[0].element->id, "sys");
    EXPECT_EQ(nodes[0].x, 100 - 24);
    EXPECT_EQ(nodes[0].y, 80 - 44);
    // A second export must give the same bytes, so that unchanged models give unchanged files.
    EXPECT_EQ(export_drawio(model, all_views(model)), text);
}

TEST(ExportDrawio, KeepsTheColoursBoxesWereGiven) {
    model::Model model = small_model();
    // Elements are shared, so the changed copy replaces the old entry instead of being edited in
    // place. An unknown id would change nothing without a word.
    auto colour = [&](std::string_view id, std::string value) {
        for (auto& element : model.elements) {
            if (element->id != id) continue;
            model::Element changed = *element;
            changed.properties["style.color"] = std::move(value);
            element = model::share(std::move(changed));
        }
    };
    colour("api", "#FDE68A");   // light: dark names stay
    colour("orders", "indigo"); // a theme colour, dark: white names
    colour("ext", "#1e3a8a");   // its own colour wins over the external grey
    const std::string text = export_drawio(model, all_views(model));
    EXPECT_TRUE(xmllint_accepts(text));
    // The quote right after the stroke colour proves that no font colour follows. It also shows
    // that the colour is written in lower case.
    EXPECT_NE(text.find("whiteSpace=wrap;html=1;fillColor=#fde68a;strokeColor=#fde68a;\""), std::string::npos) << text;
    EXPECT_NE(text.find("html=1;fillColor=#4f46e5;strokeColor=#4f46e5;fontColor=#ffffff;\""), std::string::npos) << text;
    // All three rules meet here: own colour, white text because it is dark, and the dashes of an
    // external element.
    EXPECT_NE(text.find("fillColor=#1e3a8a;strokeColor=#1e3a8a;fontColor=#ffffff;dashed=1;"), std::string::npos) << text;
}

TEST(ExportDiagrams, ChoosesViewsBeforeTheFormat) {
    // The unknown view is reported even when the format is unknown too, which fixes the order of
    // the two checks. An empty list of ids does not count as an empty choice.
    model::Model model = small_model();
    std::vector<std::string> none{"nope"};
    EXPECT_EQ(export_diagrams(model, none, "drawio").error().text(), "no views to export");
    EXPECT_EQ(export_diagrams(model, none, "bogus").error().text(), "no views to export");
    EXPECT_EQ(export_diagrams(model, {}, "bogus").error().text(), "unknown export format bogus");
    EXPECT_TRUE(export_diagrams(model, {}, "drawio").has_value());
}

TEST(LayoutExportNodes, FitsInnerContainersFirst) {
    model::Model model = model::empty_model();
    // The default of no columns makes plain boxes; only "t" is given enough to change its height.
    auto add = [&](std::string id, std::optional<std::string> parent, std::size_t columns = 0) {
        model::Element element = model::new_element(id, ElementKind::group, id);
        element.parent = std::move(parent);
        model::Column column;
        column.name = "c";
        column.data_type = "int";
        element.columns = std::vector<model::Column>(columns, column);
        model.elements.push_back(model::share(std::move(element)));
    };
    add("a", {});
    add("b", "a");
    add("c", "b");
    add("t", {}, 20);
    model::View view = *model.views[0];
    // Listed from the innermost outwards, so the expected order can't come from the input: the two
    // outer boxes come first, then "b", then "c".
    view.nodes = {model::place_node("c", 100, 100), model::place_node("b", 0, 0), model::place_node("a", 0, 0),
                  model::place_node("t", 500, 0)};
    auto nodes = layout::layout_export_nodes(model, view);
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0].element->id, "a");
    EXPECT_EQ(nodes[1].element->id, "t");
    EXPECT_EQ(nodes[2].element->id, "b");
    EXPECT_EQ(nodes[3].element->id, "c");
    EXPECT_EQ(nodes[2].x, 76); // b around c: 100 - 24
    // "c" is 84 high; "b" adds 44 above it and 24 below.
    EXPECT_EQ(nodes[2].h, 84 + 68);
    // Only right if "b" was fitted before "a": 76 - 24 = 52, whereas the placed 0 of "b" would
    // give another value.
    EXPECT_EQ(nodes[0].x, 52); // a around the fitted b
    EXPECT_EQ(nodes[0].y, 100 - 44 - 44);
    EXPECT_EQ(nodes[1].w, 260);
    EXPECT_EQ(nodes[1].h, 370);
    // With the fields hidden, the box with 20 columns shrinks to the same height as a plain one.
    view.properties["style.fields"] = "none";
    EXPECT_EQ(layout::layout_export_nodes(model, view)[1].h, 84);
}

// Every retail-sample view: well formed, the same twice, every reference names a cell, and a
// re-import meets the model's own elements.
TEST(ExportDrawio, RetailSampleRoundTrips) {
    model::Model model = sample::sample_model();
    std::string text = export_drawio(model, all_views(model));
    ASSERT_TRUE(xmllint_accepts(text));
    EXPECT_EQ(export_drawio(model, all_views(model)), text);

    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(text.c_str()));
    for (auto diagram : document.child("mxfile").children("diagram")) {
        // Collected anew for each page, because cell ids such as "1" and "n0" repeat from page to
        // page. A reference has to be found on its own page.
        std::unordered_set<std::string> ids;
        // Takes ids from the object wrappers as well as from bare cells, since boxes and
        // connectors carry theirs on the wrapper.
        for (auto node : diagram.select_nodes(".//*[@id]")) ids.insert(node.node().attribute("id").value());
        for (auto cell : diagram.select_nodes(".//mxCell")) {
            for (const char* reference : {"parent", "source", "target"}) {
                auto attribute = cell.node().attribute(reference);
                // The root cell has no parent, and boxes have no source or target.
                if (!attribute) continue;
                EXPECT_TRUE(ids.contains(attribute.value())) << reference << " " << attribute.value();
            }
        }
    }

    auto diagram = import_drawio("Retail", text);
    ASSERT_TRUE(diagram.has_value()) << diagram.error().text();
    draft::DocumentState state;
    // The import changes the state's copy; the original model stays as it was for the comparison
    // below.
    state.model = model;
    auto outcome = apply_diagram_import(state, std::move(*diagram));
    ASSERT_TRUE(outcome.has_value());
    // Nothing may be added: the elements and relationships in the file have to be recognised as
    // those of the model, although they can appear on several pages.
    EXPECT_EQ(outcome->summary.elements_added, 0u);
    EXPECT_EQ(outcome->summary.relationships_added, 0u);
    EXPECT_EQ(state.model.elements.size(), model.elements.size());
    for (const auto& element : model.elements) {
        const auto* after = model::find_element(state.model, element->id);
        ASSERT_TRUE(after) << element->id;
        EXPECT_EQ(after->kind, element->kind) << element->id;
        EXPECT_EQ(after->name, element->name) << element->id;
    }
    // The last note must be the one on matched shapes, so a note added after it would fail this
    // line.
    EXPECT_NE(outcome->notes.back().find("shape(s) matched existing elements."), std::string::npos);
}

} // namespace
} // namespace quav::core::interchange
