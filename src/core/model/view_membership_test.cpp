/*
 * Checks the view membership functions on small models built in memory. Two builders turn short
 * lists of elements, lines and placed ids into a model and a view, so that one table row can state
 * a whole scene. The table tests run the boundary or relationship function on each row and compare
 * plain ids, while the chain tests build deep nesting in a loop. The predicate tests compare node
 * addresses as well, because those functions hand out pointers into the view's own nodes.
 */
#include "core/model/view_membership.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>

namespace quav::core::model {
namespace {

using Ids = std::set<std::string>;

// One element of a test model. The id serves as its name too, and a row such as {"S"} leaves the
// parent unset.
struct Nested {
    std::string id;
    std::optional<std::string> parent = std::nullopt;
};

// One relationship of a test model, drawn from source to target. The last two fields become
// properties only when they are set, so a plain line carries neither key.
struct Line {
    std::string id;
    std::string source;
    std::string target;
    bool derived = false;
    std::string columns = {};
};

// Builds the model exactly in the order given and checks nothing: repeated ids, parents that name
// no element and nesting cycles all go in as written, because several cases depend on them.
Model model_of(const std::vector<Nested>& elements, const std::vector<Line>& lines = {}) {
    Model m;
    m.name = "Nesting";
    for (const auto& nested : elements) {
        Element e = new_element(nested.id, ElementKind::software_system, nested.id);
        e.parent = nested.parent;
        m.elements.push_back(share(std::move(e)));
    }
    for (const auto& line : lines) {
        Relationship r;
        r.id = line.id;
        r.source = line.source;
        r.target = line.target;
        if (line.derived) r.properties["derived"] = "true";
        if (!line.columns.empty()) r.properties["columns"] = line.columns;
        m.relationships.push_back(share(std::move(r)));
    }
    return m;
}

// Places one node per id, in list order and with repeats kept, so {"a", "b", "a"} gives three
// nodes. They all share one position; the expected answers depend on ids and nesting alone.
View view_of(const std::vector<std::string>& placed) {
    View v;
    v.id = "v";
    v.name = "v";
    for (const auto& id : placed) v.nodes.push_back(place_node(id, 0, 0));
    return v;
}

Column id_column() {
    Column column;
    column.name = "id";
    return column;
}

// Copies the ids into an ordered set, which can be compared with a case's expected ids whatever
// order the hash set holds them in.
Ids as_set(const IdSet& ids) { return Ids(ids.begin(), ids.end()); }

// Keeps the order of the result, so a comparison checks model order too. The ids are copied out
// while the model is still alive, which lets callers pass a temporary model.
std::vector<std::string> drawn_ids(const Model& m, const View& v) {
    std::vector<std::string> ids;
    for (const Relationship* r : view_relationships(m, v)) ids.push_back(r->id);
    return ids;
}

// S encloses C encloses D; T encloses U; X stands alone.
const std::vector<Nested> kSystems = {{"S"}, {"C", "S"}, {"D", "C"}, {"T"}, {"U", "T"}, {"X"}};

TEST(ViewBoundaries, AreTheNearestPlacedAncestorsOfPlacedElements) {
    struct Case {
        std::string_view name;
        std::vector<Nested> elements;
        std::vector<std::string> placed;
        Ids boundaries;
    };
    const Case cases[] = {
        {"a system, its container and the container's database", kSystems, {"S", "C", "D"}, {"S", "C"}},
        {"without the system only the container encloses", kSystems, {"C", "D"}, {"C"}},
        {"the nearest placed ancestor counts when the parent is off the view", kSystems, {"S", "D"}, {"S"}},
        {"a parent off the view adds nothing", {{"S"}, {"C", "S"}, {"D", "Y"}, {"Y"}}, {"S", "C", "D"}, {"S"}},
        {"elements without placed ancestors give no boundary", kSystems, {"S", "T", "X"}, {}},
        {"a nesting cycle ends and both ends enclose each other", {{"A", "B"}, {"B", "A"}}, {"A", "B"}, {"A", "B"}},
        {"an element nested in itself encloses nothing", {{"A", "A"}}, {"A"}, {}},
        {"a placed id that names no element can enclose", {{"E", "ghost"}}, {"ghost", "E"}, {"ghost"}},
        {"boxes under one run of ancestors off the view share its nearest placed one",
         {{"A"}, {"B", "A"}, {"C", "B"}, {"D", "B"}, {"E", "C"}, {"F", "D"}},
         {"E", "F", "A", "D"},
         {"A", "D"}},
        {"a cycle off the view, with a box in it and one below it",
         {{"A", "B"}, {"B", "C"}, {"C", "A"}, {"X", "A"}},
         {"X", "C"},
         {"C"}},
        {"a box in a cycle is not its own boundary", {{"A", "B"}, {"B", "A"}, {"X", "A"}}, {"X", "B"}, {"B"}},
        {"the last element with a parent wins for a repeated id",
         {{"S"}, {"T"}, {"E", "S"}, {"E", "T"}},
         {"S", "T", "E"},
         {"T"}},
    };
    // Each case again among many elements the view leaves out, where the nesting is read only
    // from the placed elements and the parents rather than whole: the answers are the same.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the second check appends to the list and the case itself is const.
        std::vector<Nested> elements = c.elements;
        EXPECT_EQ(as_set(view_boundary_ids(model_of(elements), view_of(c.placed))), c.boundaries);
        // The padding is large enough that places_most_of is false for the second check. With
        // three of the six kSystems elements placed, 18 are added, and 3 * 2 is less than 24;
        // without padding 6 >= 6 holds. Odd numbers nest in off-0, so the padding also brings in a
        // parent that is off the view.
        for (std::size_t i = 0, off = 2 * (c.elements.size() + c.placed.size()); i < off; ++i)
            elements.push_back({fmt::format("off-{}", i), i % 2 == 0 ? std::optional<std::string>() : "off-0"});
        EXPECT_EQ(as_set(view_boundary_ids(model_of(elements), view_of(c.placed))), c.boundaries)
            << "among elements off the view";
    }
}

// Boxes nested 20,000 deep, every one on the view: each encloses the next.
TEST(ViewBoundaries, FollowDeepNestingOnce) {
    std::vector<Nested> chain{{"n0"}};
    std::vector<std::string> placed{"n0"};
    for (int i = 1; i < 20'000; ++i) {
        chain.push_back({fmt::format("n{}", i), fmt::format("n{}", i - 1)});
        placed.push_back(chain.back().id);
    }
    const IdSet boundaries = view_boundary_ids(model_of(chain), view_of(placed));
    // Each of n0 to n19998 is the parent of the next box, which makes 19,999 boundaries; n19999 is
    // the innermost and encloses nothing.
    EXPECT_EQ(boundaries.size(), 19'999u);
    EXPECT_FALSE(boundaries.contains("n19999"));
}

// Every row uses the nesting of kSystems and varies only the placed ids and the lines.
TEST(ViewRelationships, DrawOnlyTheLinesThatBelongOnTheView) {
    struct Case {
        std::string_view name;
        std::vector<std::string> placed;
        std::vector<Line> lines;
        std::vector<std::string> drawn;
    };
    // Hiding follows enclosure at any depth. With S, D, T and U placed, D lies in S through the
    // unplaced C, and U lies in T, so r2 from D to U hides r1 from S to T.
    const Case cases[] = {
        {"a line from a child to its own parent is never drawn", {"S", "C"}, {{"r1", "C", "S"}, {"r2", "S", "C"}}, {}},
        {"a line to an element's grandparent is never drawn", {"S", "C", "D"}, {{"r1", "D", "S"}}, {}},
        {"a line from an element to itself is not drawn", {"X"}, {{"r1", "X", "X"}}, {}},
        {"a key to its own table is drawn as a loop", {"X"}, {{"r1", "X", "X", false, "boss>id"}}, {"r1"}},
        {"a line with an end off the view is not drawn", {"S", "X"}, {{"r1", "S", "T"}, {"r2", "S", "X"}}, {"r2"}},
        {"a line between boundaries is hidden by a line between their children",
         {"S", "C", "T", "U"},
         {{"r1", "S", "T"}, {"r2", "C", "U"}},
         {"r2"}},
        {"parallel lines between boundaries do not hide each other",
         {"S", "C", "T", "U"},
         {{"r1", "S", "T"}, {"r2", "S", "T"}},
         {"r1", "r2"}},
        {"a line from a child of S to T hides S to T",
         {"S", "C", "T", "U"},
         {{"r1", "S", "T"}, {"r2", "C", "T"}},
         {"r2"}},
        {"a line in the other direction hides nothing",
         {"S", "C", "T", "U"},
         {{"r1", "S", "T"}, {"r2", "T", "C"}},
         {"r1", "r2"}},
        {"lines between elements that enclose nothing are never hidden",
         {"S", "T", "X"},
         {{"r1", "S", "T"}, {"r2", "S", "X"}},
         {"r1", "r2"}},
        {"a derived line from a boundary is dropped",
         {"S", "C", "X"},
         {{"r1", "S", "X", true}, {"r2", "C", "X"}},
         {"r2"}},
        {"a derived line from an element that encloses nothing is drawn", {"S", "X"}, {{"r1", "S", "X", true}}, {"r1"}},
        {"only the most specific of a chain of nested lines is drawn",
         {"S", "C", "D", "T"},
         {{"r1", "S", "T"}, {"r2", "C", "T"}, {"r3", "D", "T"}},
         {"r3"}},
        {"a more specific line hides even through an unplaced middle element",
         {"S", "D", "T", "U"},
         {{"r1", "S", "T"}, {"r2", "D", "U"}},
         {"r2"}},
        {"lines keep model order", {"X", "S", "T"}, {{"r2", "T", "X"}, {"r1", "S", "X"}}, {"r2", "r1"}},
        {"a line to a placed id that names no element is drawn", {"X", "ghost"}, {{"r1", "X", "ghost"}}, {"r1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Model m = model_of(kSystems, c.lines);
        EXPECT_EQ(drawn_ids(m, view_of(c.placed)), c.drawn);
    }
}

// Whether one end encloses the other, in a chain 2,000 deep and through a nesting that runs in
// a circle (answered by walking it): a line to an ancestor at any depth is not drawn, one to a
// branch beside the chain is.
TEST(ViewRelationships, LeaveOutLinesToAnAncestorAtAnyDepth) {
    std::vector<Nested> chain{{"n0"}};
    std::vector<std::string> placed{"n0"};
    for (int i = 1; i < 2000; ++i) {
        chain.push_back({fmt::format("n{}", i), fmt::format("n{}", i - 1)});
        placed.push_back(chain.back().id);
    }
    // A sibling of n11: it shares the ancestors n0 to n10 with n1999, but neither of the two
    // encloses the other.
    chain.push_back({"side", "n10"});
    placed.push_back("side");
    // The first line runs from the innermost box to the outermost and the second from an encloser
    // to a box inside it, so both directions are covered. Only the third joins two elements that
    // are not nested in each other.
    const std::vector<Line> lines{{"up", "n1999", "n0"}, {"down", "n5", "n1500"}, {"beside", "n1999", "side"}};
    EXPECT_EQ(drawn_ids(model_of(chain, lines), view_of(placed)), (std::vector<std::string>{"beside"}));

    // The same chain plus two elements that are each other's parent. The chain's lines must get
    // the same answers as before, and the line from a to b is left out because each end encloses
    // the other.
    std::vector<Nested> circle = chain;
    circle.push_back({"a", "b"});
    circle.push_back({"b", "a"});
    placed.push_back("a");
    placed.push_back("b");
    std::vector<Line> circle_lines = lines;
    circle_lines.push_back({"round", "a", "b"});
    EXPECT_EQ(drawn_ids(model_of(circle, circle_lines), view_of(placed)), (std::vector<std::string>{"beside"}));
}

TEST(ViewRelationships, PointIntoTheModelsOwnRecords) {
    // The model is a named variable because the result points into its records; the view may be a
    // temporary.
    Model m = model_of(kSystems, {{"r1", "S", "X"}});
    auto drawn = view_relationships(m, view_of({"S", "X"}));
    ASSERT_EQ(drawn.size(), 1u);
    // Compares addresses: an equal copy of the relationship would not pass.
    EXPECT_EQ(drawn[0], m.relationships[0].get());
}

TEST(ViewPredicates, AnswerByIdInListOrder) {
    View v = view_of({"a", "b", "a"});
    v.nodes[2].x = 99;
    EXPECT_TRUE(view_has_element(v, "b"));
    // Ids are matched with their case.
    EXPECT_FALSE(view_has_element(v, "B"));
    EXPECT_EQ(node_for_element(v.nodes, "a"), &v.nodes[0]);
    // The search starts after the first node, so it finds the second placement of a, and the
    // pointer still refers to the view's own node.
    EXPECT_EQ(node_for_element(std::span<const Node>(v.nodes).subspan(1), "a"), &v.nodes[2]);
    EXPECT_EQ(node_for_element(v.nodes, "z"), nullptr);
    EXPECT_EQ(as_set(node_element_ids(v.nodes)), (Ids{"a", "b"}));
}

TEST(ViewPredicates, NextNodeInSetWalksTheRemainingNodes) {
    View v = view_of({"a", "b", "c", "a"});
    IdSet wanted{"a", "c"};
    // The span holds the whole state of the walk. Each call shortens it from the front, so the
    // node vector must not be resized until the walk ends.
    std::span<Node> remaining(v.nodes);
    std::vector<Node*> found;
    while (Node* node = next_node_in_set(remaining, wanted)) found.push_back(node);
    // b is skipped, and a is found twice because the walk yields nodes, not distinct ids.
    EXPECT_EQ(found, (std::vector<Node*>{&v.nodes[0], &v.nodes[2], &v.nodes[3]}));
    EXPECT_TRUE(remaining.empty());
}

TEST(ViewPredicates, ColumnsCountForTheFirstElementWithAnIdAndForChildren) {
    Element table = new_element("t", ElementKind::table, "orders");
    table.parent = "db";
    table.columns.push_back(id_column());
    // Two elements share the id p and only the later one has columns, which shows which of them is
    // consulted.
    Element plain_twin = new_element("p", ElementKind::table, "first p");
    Element later_twin = new_element("p", ElementKind::table, "second p");
    later_twin.columns.push_back(id_column());
    SharedList<Element> elements{share(plain_twin), share(later_twin), share(table),
                                 share(new_element("db", ElementKind::database, "db"))};

    EXPECT_TRUE(view_shows_columns(view_of({"db", "t"}).nodes, elements));
    // The table nested in db has columns, but it is not placed, and a placed parent does not
    // answer for its children.
    EXPECT_FALSE(view_shows_columns(view_of({"db"}).nodes, elements));
    EXPECT_FALSE(view_shows_columns(view_of({"p"}).nodes, elements)) << "the first p has no columns";
    EXPECT_FALSE(view_shows_columns(view_of({"t"}).nodes, {}));
    EXPECT_TRUE(has_child_with_columns(elements, "db"));
    // The columns of t itself do not count here, and no element names t as its parent.
    EXPECT_FALSE(has_child_with_columns(elements, "t"));
}

} // namespace
} // namespace quav::core::model
