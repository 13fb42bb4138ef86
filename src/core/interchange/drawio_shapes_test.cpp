/*
 * Builds small draw.io XML documents in memory, imports them with import_drawio and checks the
 * elements, relationships and warnings that come back. The string helpers write the cells, read
 * wraps them in one page and imports it, and element finds a shape on the first page by its id in
 * the file. Tests that need several pages or expect a particular warning list call import_drawio
 * themselves. The cases cover naming, kinds, nesting, table columns, connector ends and labels,
 * and parent links that loop, mostly through ids that the assertions repeat, so an id changed in a
 * cell must be changed in its assertions too.
 */
#include "core/interchange/drawio_reader.hpp"

#include <gtest/gtest.h>

namespace quav::core::interchange {
namespace {

using vocabulary::ElementKind;
using vocabulary::RelKind;

// Adds the two structural cells: root cell 0 and layer 1, which vertex and edge use as their
// default or fixed parent. The cells are pasted in unchanged, so they must already be XML.
std::string graph(std::string_view cells) {
    return "<mxGraphModel><root><mxCell id=\"0\"/><mxCell id=\"1\" parent=\"0\"/>" + std::string(cells) +
           "</root></mxGraphModel>";
}

// Nothing is escaped here: markup in a label has to be passed as "&lt;br&gt;" and the like. The x
// and y are relative to the parent cell, not to the page, so giving a shape another parent also
// moves it. std::to_string writes a fraction such as 0.5 as "0.500000".
std::string vertex(std::string_view id, std::string_view value, std::string_view style, double x, double y, double w,
                   double h, std::string_view parent = "1") {
    return "<mxCell id=\"" + std::string(id) + "\" value=\"" + std::string(value) + "\" style=\"" + std::string(style) +
           "\" vertex=\"1\" parent=\"" + std::string(parent) + "\"><mxGeometry x=\"" + std::to_string(x) + "\" y=\"" +
           std::to_string(y) + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" as=\"geometry\"/></mxCell>";
}

// A connector sits on layer 1 whatever its ends are, and names its ends by cell id. An empty
// source or target still writes the attribute, with an empty value, which a later test uses as an
// unattached end.
std::string edge(std::string_view id, std::string_view value, std::string_view source, std::string_view target,
                 std::string_view style = "") {
    return "<mxCell id=\"" + std::string(id) + "\" value=\"" + std::string(value) + "\" style=\"" + std::string(style) +
           "\" edge=\"1\" parent=\"1\" source=\"" + std::string(source) + "\" target=\"" + std::string(target) +
           "\"><mxGeometry relative=\"1\" as=\"geometry\"/></mxCell>";
}

// The name "page" matters to callers, since it is the prefix of the warnings they compare. The
// message after EXPECT_TRUE is evaluated only when the check fails, so error() is not asked of a
// successful result.
DiagramImport read(std::string_view cells) {
    auto result = import_drawio("page", graph(cells));
    EXPECT_TRUE(result.has_value()) << result.error().text();
    return result ? std::move(*result) : DiagramImport{};
}

// The pointer leads into the result passed in, so callers keep that result in a named variable
// while they use it. A null return means the cell became no element, and several tests assert
// exactly that.
const ImportedElement* element(const DiagramImport& result, std::string_view id) {
    for (const auto& e : result.diagrams[0].elements)
        if (e.source_id == id) return &e;
    return nullptr;
}

// Each cell tries one rule. For d the explicit quav_kind beats the text style; for k the value
// "databass" names no kind, so the "[Queue]" in its label decides; c and x take theirs from
// c4Type, where the word External also sets the external flag.
TEST(DrawioShapes, PositionsNamesAndKinds) {
    DiagramImport result = read(
        vertex("g", "", "group", 100, 50, 300, 200) + vertex("a", "Inner", "rounded=1;", 10, 20, 80, 40, "g") +
        vertex("t", "Note: check", "text;html=1;", 0, 300, 80, 20) + vertex("t2", "", "text;html=1;", 0, 400, 80, 20) +
        R"(<object id="d" label="Looks like text" quav_kind="database"><mxCell style="text;" vertex="1" parent="1"/></object>)"
        R"(<object id="k" label="Falls back&#xa;[Queue]" quav_kind="databass"><mxCell vertex="1" parent="1"/></object>)"
        R"(<object id="c" label="&lt;b&gt;Api&lt;/b&gt;" c4Type="Container" placeholders="1"><mxCell style="html=1;" vertex="1" parent="1"/></object>)"
        R"(<object id="x" label="Bank" c4Type="External System"><mxCell vertex="1" parent="1"/></object>)" +
        vertex("ds", "Shop", "dashed=1;", 0, 600, 10, 10) +
        vertex("dc", "App [Container]", "dashed=1;", 20, 600, 10, 10));
    const auto* group = element(result, "g");
    const auto* inner = element(result, "a");
    ASSERT_TRUE(group && inner);
    // A shape directly on the layer keeps the geometry written in the file.
    EXPECT_EQ(group->bounds, (Bounds{100, 50, 300, 200}));
    EXPECT_TRUE(group->container);
    EXPECT_EQ(group->name, "Group");
    // The parent's origin is added to the child's: 100 + 10 = 110 and 50 + 20 = 70. Width and
    // height stay as written.
    EXPECT_EQ(inner->bounds, (Bounds{110, 70, 80, 40}));
    EXPECT_EQ(inner->parent, "g");
    EXPECT_EQ(element(result, "t")->kind, ElementKind::text_label);
    EXPECT_EQ(element(result, "t")->name, "Note: check");
    // A text shape without any text yields no element, unlike the unnamed group above.
    EXPECT_EQ(element(result, "t2"), nullptr);
    EXPECT_EQ(element(result, "d")->kind, ElementKind::database);
    EXPECT_EQ(element(result, "k")->kind, ElementKind::queue);
    EXPECT_EQ(element(result, "c")->kind, ElementKind::container);
    EXPECT_EQ(element(result, "c")->name, "Api");
    EXPECT_TRUE(element(result, "x")->external);
    EXPECT_TRUE(element(result, "ds")->external == false); // no kind word: not a software system yet
    // A dashed outline does not make a shape external when its label states a kind, here
    // "[Container]".
    EXPECT_FALSE(element(result, "dc")->external);
    // The root and the layer hold other cells and must not show up as shapes.
    EXPECT_EQ(element(result, "0"), nullptr);
    EXPECT_EQ(element(result, "1"), nullptr);
}

TEST(DrawioShapes, StackLayoutTablesReadTheirRowsAsColumns) {
    // The rows stand out of order on purpose: r2 at y 52 comes before r1 at y 30, yet the id
    // column is expected first, so the order comes from position. Row r4 holds a key marker and no
    // name and gives no column, which leaves six columns from seven rows.
    std::string table = vertex("tb", "orders", "swimlane;childLayout=stackLayout;html=1;", 0, 0, 200, 100) +
                        vertex("r2", "fk, customer_id integer", "text;html=1;", 0, 52, 200, 22, "tb") +
                        vertex("r1", "PK id: bigint NOT NULL", "text;html=1;", 0, 30, 200, 22, "tb") +
                        vertex("r3", "email text not null", "text;html=1;", 0, 74, 200, 22, "tb") +
                        vertex("r4", "PK", "text;html=1;", 0, 96, 200, 22, "tb") +
                        vertex("r5", "# code", "text;html=1;", 0, 118, 200, 22, "tb") +
                        vertex("r6", "FK1 store_id\xC2\xA0int", "text;html=1;", 0, 140, 200, 22, "tb") +
                        vertex("r7", "a < b: text", "text;", 0, 160, 200, 22, "tb") +
                        vertex("s", "Shop", "", 400, 0, 100, 50) + edge("e", "", "s", "r2");
    DiagramImport result = read(table);
    const auto* orders = element(result, "tb");
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->kind, ElementKind::table);
    // The rows are child cells of the table, but they turn into columns, so the table does not
    // count as a container.
    EXPECT_FALSE(orders->container);
    struct Want {
        std::string_view name, type, key;
        bool nullable;
    };
    // The colon form splits name from type, so "a < b: text" keeps a name with spaces, and "bigint
    // NOT NULL" is reduced to "bigint". Without a colon the first word is the name and the rest
    // stays whole, as in "text not null". "#" marks a primary key, "FK1" a foreign one, and the
    // UTF-8 no-break space separates words like a blank. A primary key is not nullable even where
    // the row does not say so, as with code.
    const Want want[] = {{"id", "bigint", "pk", false},         {"customer_id", "integer", "fk", true},
                         {"email", "text not null", "", false}, {"code", "", "pk", false},
                         {"store_id", "int", "fk", true},       {"a < b", "text", "", true}};
    // Stops the test on a wrong count, since the loop below indexes the columns by the length of
    // the expected list.
    ASSERT_EQ(orders->columns.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(orders->columns[i].name, want[i].name);
        EXPECT_EQ(orders->columns[i].data_type, want[i].type);
        EXPECT_EQ(orders->columns[i].key, want[i].key);
        EXPECT_EQ(orders->columns[i].nullable, want[i].nullable);
    }
    ASSERT_EQ(result.diagrams[0].elements.size(), 2u); // rows are no elements

    // A table shape before any row is drawn into it: a table without columns.
    DiagramImport empty = read(vertex("et", "Empty", "shape=table;", 0, 0, 100, 50));
    EXPECT_EQ(element(empty, "et")->kind, ElementKind::table);
    EXPECT_TRUE(element(empty, "et")->columns.empty());
    // This looks at the first import again. Its line was drawn to row r2, which is no element, so
    // it ends at the table that owns the row.
    ASSERT_EQ(result.diagrams[0].relationships.size(), 1u);
    EXPECT_EQ(result.diagrams[0].relationships[0].target, "tb");
}

TEST(DrawioShapes, FramesNestWhatTheyEncloseOrAreLeftOut) {
    // Frame f, a and b all have layer 1 as parent, so only geometry can put a and b into f. On the
    // page the zone spans x 1010 to 1410, while Subnet 1 ends at 1260 and Subnet 2 runs from 1300
    // to 1550, so it cuts across both and fits in neither.
    std::string cells =
        vertex("f", "", "dashed=1;", 0, 0, 300, 200) + vertex("a", "A", "shape=ellipse;", 10, 50, 50, 50) +
        vertex("b", "B", "shape=ellipse;", 100, 50, 50, 50) + vertex("net", "Network", "group;", 1000, 0, 600, 400) +
        vertex("s1", "Subnet 1", "container=1;", 10, 10, 250, 300, "net") +
        vertex("s2", "Subnet 2", "container=1;", 300, 10, 250, 300, "net") +
        vertex("srv", "Server", "shape=ellipse;", 20, 50, 40, 40, "s1") +
        vertex("zone", "Zone A", "shape=zone;", 1010, 40, 400, 200) + edge("e1", "", "a", "zone") +
        edge("e2", "", "a", "nothing") + edge("e3", "", "a", "");
    std::vector<std::string> warnings;
    DiagramImport result = read(cells);
    const auto* frame = element(result, "f");
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->container);
    EXPECT_EQ(frame->name, "Group");
    EXPECT_EQ(element(result, "a")->parent, "f");
    EXPECT_EQ(element(result, "b")->parent, "f");
    EXPECT_EQ(element(result, "zone"), nullptr);
    // The server also lies within the zone's area, at x 1030 and y 60, but keeps the parent the
    // file gives it.
    EXPECT_EQ(element(result, "srv")->parent, "s1");
    EXPECT_EQ(element(result, "s1")->parent, "net");
    ASSERT_EQ(result.warnings.size(), 2u);
    EXPECT_EQ(result.warnings[0], "page: 1 frame overlapping other groups (such as availability zones drawn across "
                                  "subnets) could not be nested and was left out: Zone A");
    // The three are e1, whose zone was left out, e2, whose target id does not exist, and e3, whose
    // target is empty. Leaving out a frame therefore also costs the lines drawn to it.
    EXPECT_EQ(result.warnings[1], "page: 3 connector(s) not attached to a shape at both ends were left out.");
}

// An HTML label's block elements break its lines as <br> does: the first line names the shape,
// the rest describe it.
TEST(DrawioShapes, HtmlBlocksBreakLabelLines) {
    struct Case {
        const char* value; // as the file writes it, escaped once
        const char* name;
        const char* description;
    };
    // Lines after the first are joined with a blank into the description, as in "Elastic IP
    // a.b.c.d". A block that opens the label adds no empty first line, and nested blocks such as
    // ul and li count as one break. Tag names match in either case and with attributes. The inline
    // span breaks nothing, so its text runs on as "AB".
    const Case cases[] = {
        {"A&lt;br&gt;B", "A", "B"},
        {"A&lt;div&gt;B&lt;/div&gt;", "A", "B"},
        {"A&lt;p&gt;B&lt;/p&gt;", "A", "B"},
        {"&lt;div&gt;A&lt;/div&gt;&lt;div&gt;B&lt;/div&gt;", "A", "B"},
        {"MGMT&lt;div&gt;Elastic IP&lt;/div&gt;&lt;div&gt;a.b.c.d&lt;/div&gt;", "MGMT", "Elastic IP a.b.c.d"},
        {"A&lt;DIV style=&quot;color: red&quot;&gt;B&lt;/DIV&gt;", "A", "B"},
        {"A&lt;ul&gt;&lt;li&gt;B&lt;/li&gt;&lt;/ul&gt;", "A", "B"},
        {"A&lt;span&gt;B&lt;/span&gt;", "AB", ""},
    };
    for (const auto& c : cases) {
        const DiagramImport result = read(vertex("s", c.value, "rounded=1;html=1;", 0, 0, 120, 60));
        const auto* shape = element(result, "s");
        ASSERT_TRUE(shape) << c.value;
        EXPECT_EQ(shape->name, c.name) << c.value;
        EXPECT_EQ(shape->description, c.description) << c.value;
    }
}

// The file's parent decides nesting: a frame drawn flush with its parent's edge, or a pixel or
// two inside it, stays that parent's child however deep the chain, and the innermost shape of
// the chain with it. Only a frame the file nests nowhere is left out for lying across others.
TEST(DrawioShapes, FramesTightInsideTheirParentStayItsChildren) {
    struct Case {
        const char* what;
        double inset;
        // Used for both Middle and Inner; Outer is a plain container in every case.
        const char* inner_style;
    };
    const Case cases[] = {
        {"flush", 0, "container=1;"},         {"half a pixel", 0.5, "container=1;"},
        {"one pixel", 1, "container=1;"},      {"two pixels", 2, "container=1;"},
        {"five pixels", 5, "container=1;"},    {"flush, unnamed dashed", 0, "dashed=1;"},
        {"flush, a swimlane", 0, "swimlane;"}, {"one pixel, a group", 1, "group;"},
    };
    for (const auto& c : cases) {
        // Each position is relative to the parent, so one inset value serves at every level while
        // the size shrinks by twice the inset each time. With an inset of 5 the widths are 400,
        // 390, 380 and 370.
        const double w = 400;
        const double h = 300;
        // Outer > Middle > Inner, each inset by the same amount, and a shape flush inside Inner.
        const std::string cells =
            vertex("outer", "Outer", "container=1;", 0, 0, w, h) +
            vertex("middle", "Middle", c.inner_style, c.inset, c.inset, w - 2 * c.inset, h - 2 * c.inset, "outer") +
            vertex("inner", "Inner", c.inner_style, c.inset, c.inset, w - 4 * c.inset, h - 4 * c.inset, "middle") +
            vertex("leaf", "Leaf", "shape=ellipse;", c.inset, c.inset, w - 6 * c.inset, h - 6 * c.inset, "inner");
        const DiagramImport result = read(cells);
        for (const char* id : {"outer", "middle", "inner", "leaf"}) ASSERT_TRUE(element(result, id)) << c.what << ": " << id;
        EXPECT_EQ(element(result, "middle")->parent, "outer") << c.what;
        EXPECT_EQ(element(result, "inner")->parent, "middle") << c.what;
        EXPECT_EQ(element(result, "leaf")->parent, "inner") << c.what;
        // Taking front() is fine here because the message is built only when the check fails, and
        // then the list has an entry.
        EXPECT_TRUE(result.warnings.empty()) << c.what << ": " << result.warnings.front();
        // The innermost frame of a chain, with nothing in it, is kept too.
        const DiagramImport bare = read(
            vertex("outer", "Outer", "container=1;", 0, 0, w, h) +
            vertex("inner", "Inner", c.inner_style, c.inset, c.inset, w - 2 * c.inset, h - 2 * c.inset, "outer"));
        ASSERT_TRUE(element(bare, "inner")) << c.what;
        EXPECT_EQ(element(bare, "inner")->parent, "outer") << c.what;
        EXPECT_TRUE(bare.warnings.empty()) << c.what;
    }
}

// A shape the file places in a parent nests in a frame drawn around it only when the frame has
// that parent too; a shape of the layer nests in the smallest frame around it, whoever its
// parent. P and Q are side by side, and Q's frame G is drawn reaching over P (G left out then,
// as a frame across other groups); and a chain of boxes, each within its container, stays the
// file's chain.
TEST(DrawioShapes, AShapeNestsInAFrameOfItsOwnParent) {
    struct Case {
        const char* what;
        std::string cells;
        // An empty optional stands for a shape directly on the layer: the layer's own id is not
        // reported as a parent.
        std::vector<std::pair<std::string, std::optional<std::string>>> parents; // shape, the parent it gets
    };
    std::string chain = vertex("c0", "Box 0", "container=1;", 0, 0, 40'100, 40'100);
    // Each box is 40 smaller than the one around it and offset by 10 and 30, so it ends 30 short
    // of the right edge and 10 short of the bottom. Box 1 is 40,060 wide inside 40,100, and box
    // 999 is 140, which still holds the 40 wide ellipse. Changing the offset or the step can push
    // a box out of its container.
    for (int i = 1; i < 1'000; ++i)
        chain += vertex("c" + std::to_string(i), "Box " + std::to_string(i), "container=1;", 10, 30,
                        40 * (1'000 - i) + 100, 40 * (1'000 - i) + 100, "c" + std::to_string(i - 1));
    chain += vertex("in", "Inner", "shape=ellipse;", 10, 30, 40, 40, "c999");
    // P's frame F, and Q's frame G at `g_x` on the page, 200 wide where F is 300.
    const auto sides = [](double g_x) {
        // G's x is written relative to Q, which starts at 600, so subtracting 600 puts G at g_x on
        // the page. The value becomes negative when G reaches back over P.
        return vertex("p", "P", "container=1;", 0, 0, 500, 500) + vertex("q", "Q", "container=1;", 600, 0, 500, 500) +
               vertex("f", "F", "container=1;", 10, 10, 300, 300, "p") +
               vertex("g", "G", "container=1;", g_x - 600, 20, 200, 200, "q");
    };
    // With g_x at 10, G covers x 10 to 210 within F's 10 to 310, and s lies in both: the file's
    // parent P rules G out, while a shape of the layer takes G as the smaller. With g_x at 320, G
    // starts beyond F and runs past P's right edge at 500, so s at 350 has no frame of P around it
    // and stays with P.
    const std::vector<Case> cases{
        {"a shape of P drawn in F and in G, which lies in F",
         sides(10) + vertex("s", "S", "", 50, 50, 40, 40, "p"),
         {{"s", "f"}, {"f", "p"}}},
        {"a shape of the layer drawn in F and in G",
         sides(10) + vertex("s", "S", "", 50, 50, 40, 40),
         {{"s", "g"}, {"g", "q"}}},
        {"a shape of P drawn in G alone", sides(320) + vertex("s", "S", "", 350, 50, 40, 40, "p"), {{"s", "p"}}},
        {"a chain of 1,000 boxes, each within its container",
         chain,
         {{"c0", std::nullopt}, {"c1", "c0"}, {"c500", "c499"}, {"c999", "c998"}, {"in", "c999"}}},
    };
    for (const auto& c : cases) {
        const DiagramImport result = read(c.cells);
        for (const auto& [shape, parent] : c.parents) {
            const auto* found = element(result, shape);
            ASSERT_TRUE(found) << c.what << ": " << shape;
            EXPECT_EQ(found->parent, parent) << c.what << ": " << shape;
        }
    }
}

// Every unnamed rectangle may be a frame: asked of every pair, 50,000 of them stalled an import.
// Here they are 12,500 frames in a grid, each around three smaller rectangles stacked two deep.
TEST(DrawioShapes, ManyUnnamedRectanglesNestWithoutComparingEveryPair) {
    std::string cells;
    for (int row = 0; row < 125; ++row) {
        for (int column = 0; column < 100; ++column) {
            // The id suffix is row, then column, so "b7-3" belongs to the eighth row and fourth
            // column.
            const std::string id = std::to_string(row) + "-" + std::to_string(column);
            // Frames are 90 wide on a pitch of 100, which leaves a gap of 10, so neighbours
            // neither touch nor overlap.
            const double x = column * 100.0;
            const double y = row * 100.0;
            // All four rectangles are on the layer and unnamed, so their nesting comes from
            // geometry alone. Measured from the frame, m covers 5 to 65 and holds a at 10 to 30
            // and b at 35 to 55; a and b must stay apart, or one would cross the other.
            cells += vertex("f" + id, "", "", x, y, 90, 90) + vertex("m" + id, "", "", x + 5, y + 5, 60, 60) +
                     vertex("a" + id, "", "", x + 10, y + 10, 20, 20) + vertex("b" + id, "", "", x + 35, y + 35, 20, 20);
        }
    }
    const DiagramImport result = read(cells);
    // 125 rows of 100 columns with four rectangles each make 50,000, so none may be dropped as an
    // overlapping frame.
    ASSERT_EQ(result.diagrams[0].elements.size(), 50'000u);
    EXPECT_EQ(element(result, "m0-0")->parent, "f0-0");
    EXPECT_EQ(element(result, "a124-99")->parent, "m124-99");
    EXPECT_EQ(element(result, "b7-3")->parent, "m7-3");
    EXPECT_EQ(element(result, "f7-3")->parent, std::nullopt);
    EXPECT_EQ(element(result, "f7-3")->name, "Group");
}

TEST(DrawioShapes, ALineToAnInnerCellOfABoxAttachesToTheBox) {
    // An empty text inside the box becomes no element of its own.
    const std::string cells =
        vertex("box", "Orders", "rounded=1;", 0, 0, 200, 100) + vertex("lbl", "", "text;", 10, 10, 50, 20, "box") +
        vertex("db", "Store", "shape=cylinder;", 400, 0, 80, 80) + edge("e1", "", "lbl", "db") +
        edge("e2", "", "db", "ghost");
    DiagramImport result = read(cells);
    // Only e1 survives, because e2 points to an id that no cell has.
    ASSERT_EQ(result.diagrams[0].relationships.size(), 1u);
    EXPECT_EQ(result.diagrams[0].relationships[0].source, "box");
    EXPECT_EQ(result.diagrams[0].relationships[0].target, "db");
    EXPECT_EQ(element(result, "lbl"), nullptr);
}

TEST(DrawioShapes, ConnectorsTakeLabelsTechnologyAndKinds) {
    // The dashed e2 and the plain e3 differ in style alone, to show what the dash changes.
    // Connector e4 has no label of its own; its text sits in two child cells, one with the words
    // and one with the bracketed technology. The label of e7 is a placeholder that must be
    // replaced by the attribute it names.
    std::string cells =
        vertex("a", "A", "", 0, 0, 10, 10) + vertex("b", "B", "", 100, 0, 10, 10) +
        edge("e1", "publishes events [Kafka]", "a", "b") + edge("e2", "", "a", "b", "dashed=1;") +
        edge("e3", "", "a", "b") + edge("e4", "", "a", "b") + vertex("l1", "Reads", "edgeLabel;", 0, 0, 0, 0, "e4") +
        vertex("l2", "[SQL]", "edgeLabel;", 0, 0, 0, 0, "e4") + edge("e5", "[JDBC]", "a", "b") +
        R"(<object id="e6" label="reads from" quavRel="reads"><mxCell edge="1" parent="1" source="a" target="b"/></object>)"
        R"(<object id="e7" label="%c4Description%" c4Description="Makes API calls" c4Technology="JSON/HTTPS" placeholders="1"><mxCell style="html=1;" edge="1" parent="1" source="a" target="b"/></object>)";
    DiagramImport result = read(cells);
    // Relationships keep the order of the file, so indexes 0 to 6 stand for e1 to e7. Inserting a
    // connector among them shifts the indexes after it.
    const auto& lines = result.diagrams[0].relationships;
    ASSERT_EQ(lines.size(), 7u);
    // The bracketed end of the label is split off as the technology, and the words left over
    // decide the kind.
    EXPECT_EQ(lines[0].label, "publishes events");
    EXPECT_EQ(lines[0].technology, "Kafka");
    EXPECT_EQ(lines[0].kind, RelKind::publishes);
    EXPECT_EQ(lines[1].kind, RelKind::depends_on);
    EXPECT_EQ(lines[2].kind, RelKind::uses);
    EXPECT_EQ(lines[3].label, "Reads");
    EXPECT_EQ(lines[3].technology, "SQL");
    // A label made up of nothing but a bracket leaves an empty label, not the raw "[JDBC]".
    EXPECT_EQ(lines[4].label, "");
    EXPECT_EQ(lines[4].technology, "JDBC");
    EXPECT_EQ(lines[5].kind, RelKind::reads);
    EXPECT_EQ(lines[5].label, ""); // the kind's own verb is no label of its own
    EXPECT_EQ(lines[6].label, "Makes API calls");
    EXPECT_EQ(lines[6].technology, "JSON/HTTPS");
    EXPECT_EQ(lines[6].kind, RelKind::calls);
    // Label cells are absorbed by their connector and must not appear as shapes as well.
    EXPECT_EQ(element(result, "l1"), nullptr);
}

// What a user drew on purpose and the reader leaves out is named with its count over all pages,
// after the reader's own warnings; shapes of this program's export and of the C4 library, whose
// look follows their kind, give no such warning.
TEST(DrawioShapes, SaysWhatItPassedOver) {
    // This page has an unnamed layer and one called Notes, and its picture sits on Notes. The
    // empty tier field is there to show that a field without a value is not counted, and the line
    // loose has a target that does not exist.
    const std::string first =
        R"(<diagram name="Main"><mxGraphModel><root><mxCell id="0"/><mxCell id="1" parent="0"/>)"
        R"(<mxCell id="notes" value="Notes" parent="0"/>)" +
        vertex("a", "Web", "rounded=1;fillColor=#dae8fc;strokeColor=#6c8ebf;", 0, 0, 80, 40) +
        vertex("logo", "", "shape=image;image=data:image/png,AAAA;", 200, 0, 40, 40, "notes") +
        R"(<object id="b" label="Api" owner="Ops" link="https://wiki" tier=""><mxCell style="" vertex="1" parent="1">)"
        R"(<mxGeometry x="400" y="0" width="80" height="40" as="geometry"/></mxCell></object>)"
        R"(<mxCell id="e" edge="1" parent="1" source="a" target="b" style="strokeColor=#ff0000;">)"
        R"(<mxGeometry relative="1" as="geometry"><Array as="points"><mxPoint x="100" y="100"/></Array>)"
        R"(</mxGeometry></mxCell>)" +
        edge("loose", "", "a", "nowhere") + R"(</root></mxGraphModel></diagram>)";
    // The explicit std::string is needed because two string literals cannot be joined with +; one
    // operand has to be a string.
    const std::string second =
        std::string(R"(<diagram name="Second">)") +
        R"(<mxGraphModel><root><mxCell id="0"/><mxCell id="1" value="Base" parent="0"/>)"
        R"(<mxCell id="2" parent="0"/>)"
        R"(<object id="c" label="Db" owner="Data"><mxCell style="fontColor=#333333;" vertex="1" parent="2">)"
        R"(<mxGeometry x="0" y="0" width="80" height="40" as="geometry"/></mxCell></object>)"
        R"(</root></mxGraphModel></diagram>)";
    // These shapes and the connector carry colours and extra attributes like those reported above,
    // but quav_kind, c4Type or quav_rel marks where they come from, so the expected list is empty.
    // A lone layer is not reported either.
    const std::string own =
        R"(<object id="o" label="Orders" quav_kind="container" quav_id="orders"><mxCell vertex="1" parent="1" )"
        R"(style="fillColor=#1168bd;fontColor=#ffffff;"><mxGeometry width="80" height="40" as="geometry"/></mxCell>)"
        R"(</object><object id="p" label="Customer" c4Type="Person" c4Name="Customer" placeholders="1">)"
        R"(<mxCell vertex="1" parent="1" style="fillColor=#083F75;"><mxGeometry x="200" width="80" height="40" )"
        R"(as="geometry"/></mxCell></object>)"
        R"(<object id="r" label="" quav_rel="calls"><mxCell edge="1" parent="1" source="o" target="p" )"
        R"(style="strokeColor=#707070;"><mxGeometry relative="1" as="geometry"/></mxCell></object>)";
    struct Case {
        std::string_view what;
        std::string file;
        std::vector<std::string> warnings;
    };
    // Counts run over both pages while names are listed once: two layers on each page make 4, with
    // the two unnamed ones sharing an entry, and owner twice plus link once make 3. The coloured
    // shapes are a and c, the coloured connector is e. The whole list is compared, so wording and
    // order matter, and the warning tied to one page comes first.
    const Case cases[] = {
        {"two pages with layers, a picture, shape data, bend points and colours",
         "<mxfile>" + first + second + "</mxfile>",
         {"Main: 1 connector(s) not attached to a shape at both ends were left out.",
          "Skipped 4 layers ((unnamed), Notes, Base): the shapes of every layer are read onto one view.",
          "Skipped 1 picture (image shapes): the pictures themselves are not read.",
          "Skipped the bend points of 1 connector: the app routes each line itself.",
          "Skipped 3 shape data fields (link, owner): only names, kinds, technologies and descriptions are read.",
          "Skipped the colours of 2 shapes and 1 connector: elements and relationships take the "
          "app's own look."}},
        {"this program's export and the C4 library", graph(own), {}},
    };
    for (const Case& c : cases) {
        // The files in the cases are already complete documents, so read, which would wrap them in
        // another graph, cannot be used.
        auto result = import_drawio("file", c.file);
        ASSERT_TRUE(result.has_value()) << c.what << ": " << result.error().text();
        EXPECT_EQ(result->warnings, c.warnings) << c.what;
    }
    auto result = import_drawio("file", cases[0].file);
    ASSERT_EQ(result->diagrams.size(), 2u);
    // The three are a, logo and b: the picture is reported as skipped, yet its shape is still
    // imported.
    EXPECT_EQ(result->diagrams[0].elements.size(), 3u);
    EXPECT_EQ(result->diagrams[0].relationships.size(), 1u);
}

TEST(DrawioShapes, ParentLoopsEnd) {
    // Cells that name each other as parents must not hang the position or table walks.
    std::string cells = vertex("p", "P", "", 1, 1, 10, 10, "q") + vertex("q", "Q", "", 2, 2, 10, 10, "p") +
                        vertex("s", "S", "", 3, 3, 10, 10, "s");
    DiagramImport result = read(cells);
    // p and q name each other and s names itself. Getting this far shows that the walks ended, and
    // the count shows that no shape of a loop was dropped.
    EXPECT_EQ(result.diagrams[0].elements.size(), 3u);
}

// A cell's place on the page is its own plus that of every shape above it, each once, also
// where the parent links loop (a walk stops at the first shape it meets again).
TEST(DrawioShapes, PositionsAddUpTheShapesAboveOnceEach) {
    // The x values are powers of two, different within each chain, so a sum shows which shapes
    // went into it, and one that is missed or added twice changes the result. The chains are a
    // plain one (a, b, c), a loop of two with r below it, s as its own parent, and a loop of three
    // with u below it.
    const std::string cells = vertex("a", "A", "", 1, 0, 500, 500) + vertex("b", "B", "", 2, 0, 400, 400, "a") +
                              vertex("c", "C", "", 4, 0, 300, 300, "b") + vertex("p", "P", "", 1, 0, 10, 10, "q") +
                              vertex("q", "Q", "", 2, 0, 10, 10, "p") + vertex("r", "R", "", 4, 0, 5, 5, "p") +
                              vertex("s", "S", "", 8, 0, 10, 10, "s") + vertex("u", "U", "", 16, 0, 5, 5, "v") +
                              vertex("v", "V", "", 32, 0, 10, 10, "w") + vertex("w", "W", "", 64, 0, 10, 10, "x") +
                              vertex("x", "X", "", 128, 0, 10, 10, "v");
    const DiagramImport result = read(cells);
    // For u the walk adds 16 + 32 + 64 + 128 = 240 and stops on meeting v again. Starting inside
    // that loop, v, w and x each give 32 + 64 + 128 = 224, and s counts its own 8 once.
    const std::pair<const char*, double> expected[] = {
        {"a", 1}, {"b", 3},   {"c", 7},   {"p", 3},   {"q", 3},   {"r", 7},
        {"s", 8}, {"u", 240}, {"v", 224}, {"w", 224}, {"x", 224},
    };
    for (const auto& [id, x] : expected) {
        const ImportedElement* shape = element(result, id);
        ASSERT_NE(shape, nullptr) << id;
        ASSERT_TRUE(shape->bounds) << id;
        // Exact comparison works because sums of small whole numbers have no rounding error in a
        // double.
        EXPECT_EQ(shape->bounds->x, x) << id;
    }
}

} // namespace
} // namespace quav::core::interchange
