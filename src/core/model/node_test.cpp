/*
 * Tests the finite-number rules of Node and the JSON forms it accepts. Nodes are built directly
 * with NaN or infinite values, then sent through place_node, keep_finite, a full save and reopen
 * of a model, or a parsed value. Two tables pin down the text forms that are read and the exact
 * messages for those that are refused. A NaN never equals itself, so comparing with a finite
 * expected node also proves that none was left behind.
 */
#include "base/json/full_value.hpp"
#include "core/model/node.hpp"

#include "base/json/parse.hpp"
#include "core/model/document.hpp"
#include "core/model/record_edit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quav::core::model {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Node, PlacingKeepsFinitePositionsAndSizesAndDropsTheRest) {
    // One row serves both ways of applying the rules, since a new node and a repaired one must end
    // up the same.
    struct Case {
        double x, y;
        std::optional<double> w, h;
        Node expected;
    };
    // Finite is the only condition: 1e300 stays although it is huge, and a width of 0.0 stays a
    // size, distinct from none.
    const Case cases[] = {
        {12.5, -3, 40, 30, Node{"e", 12.5, -3, 40, 30}},
        {kNaN, kInf, std::nullopt, std::nullopt, Node{"e", 0, 0, std::nullopt, std::nullopt}},
        {-kInf, 7, kNaN, kInf, Node{"e", 0, 7, std::nullopt, std::nullopt}},
        {1e300, -1e300, 0.0, -kInf, Node{"e", 1e300, -1e300, 0.0, std::nullopt}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(place_node("e", c.x, c.y, c.w, c.h), c.expected);
        // Brace initialisation skips place_node, so the bad values really are in the node until
        // keep_finite runs.
        Node node{"e", c.x, c.y, c.w, c.h};
        keep_finite(node);
        EXPECT_EQ(node, c.expected);
    }
}

// The fault this guards against: a NaN or infinite coordinate was written as null, which the
// reader refuses for x and y, so the saved model never opened again.
TEST(Node, ModelSavedAfterNonFiniteCoordinatesOpensAgain) {
    Model model = empty_model();
    ASSERT_TRUE(edit_view(model, "view-1", [](View& view) {
        // Added directly, so these values reach the writer uncleaned and the save itself has to
        // apply the rules.
        view.nodes.push_back(Node{"a", kNaN, kInf, -kInf, kNaN});
        view.nodes.push_back(Node{"b", 5, -kInf, kInf, 12});
    }));

    const std::string saved = model_to_json(model);
    auto reopened = read_model_json(saved);
    ASSERT_TRUE(reopened) << fmt_core_error(reopened.error());
    const auto& nodes = reopened->views[0]->nodes;
    ASSERT_EQ(nodes.size(), 2U);
    EXPECT_EQ(nodes[0], (Node{"a", 0, 0, std::nullopt, std::nullopt}));
    // Each coordinate is judged alone: the good x of 5 and height of 12 survive beside an infinite
    // y and width.
    EXPECT_EQ(nodes[1], (Node{"b", 5, 0, std::nullopt, 12}));
    // Sizes that are not finite must be left out, not written as null; the search covers the whole
    // document.
    EXPECT_EQ(saved.find("null"), std::string::npos);
    // What reopened is a fixed point: saving it again changes nothing.
    EXPECT_EQ(model_to_json(*reopened), saved);
}

// Parsed values and buffered content can carry a NaN built in code (JSON text cannot); reading
// a node from them applies the same rule instead of keeping a value no document can hold.
TEST(Node, ReadingFromAParsedValueKeepsCoordinatesFinite) {
    // The number goes into the value directly, without passing through JSON text.
    base::json::Value value = {{"element", "e"}, {"x", kNaN}, {"y", 3.0}, {"w", kInf}};
    auto node = base::json::from_value<Node>(value);
    ASSERT_TRUE(node) << node.error().text();
    EXPECT_EQ(*node, (Node{"e", 0, 3, std::nullopt, std::nullopt}));
}

TEST(Node, TextFormsReadAsTheirNumbers) {
    struct Case {
        std::string_view text;
        Node expected;
    };
    // A missing size and a null size both read as none. The array form may stop after y. Keys are
    // case-sensitive, so "W" is passed over and the width stays empty.
    const Case cases[] = {
        {R"({"element":"e","x":10,"y":20})", Node{"e", 10, 20, std::nullopt, std::nullopt}},
        {R"({"element":"e","x":10,"y":20,"w":null,"h":null})", Node{"e", 10, 20, std::nullopt, std::nullopt}},
        {R"({"element":"e","x":12.5,"y":-3e2})", Node{"e", 12.5, -300, std::nullopt, std::nullopt}},
        {R"(["e",1,2])", Node{"e", 1, 2, std::nullopt, std::nullopt}},
        {R"(["e",1,2,3,4])", Node{"e", 1, 2, 3, 4}},
        {R"({"element":"e","x":1,"y":2,"W":5})", Node{"e", 1, 2, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        auto node = base::json::from_text<Node>(c.text);
        ASSERT_TRUE(node) << c.text << ": " << node.error().text();
        EXPECT_EQ(*node, c.expected) << c.text;
    }
}

TEST(Node, RefusedTextFormsNameTheirFault) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // The columns count from 1 and point to where reading stopped. In the first row that is the
    // closing brace, character 21; for the string "10" it is the closing quote, character 23. In
    // the array it is the sixth item, one more than Node has fields. An empty object reports
    // `element`, the first required field in the table.
    const Case cases[] = {
        {R"({"element":"e","x":1})", "missing field `y` at line 1 column 21"},
        {R"({})", "missing field `element` at line 1 column 2"},
        {R"({"element":"e","x":"10","y":1})", "invalid type: string \"10\", expected f64 at line 1 column 23"},
        {R"({"element":"e","x":1,"y":1,"w":"100"})", "invalid type: string \"100\", expected f64 at line 1 column 36"},
        {R"(["e",1,2,3,4,5])", "trailing characters at line 1 column 14"},
        {R"({"element":"e","x":1e999,"y":1})", "number out of range at line 1 column 24"},
    };
    for (const Case& c : cases) {
        auto node = base::json::from_text<Node>(c.text);
        // A text that is read after all must stop the test, because there would be no error to ask
        // for its message.
        ASSERT_FALSE(node) << c.text;
        EXPECT_EQ(node.error().text(), c.message) << c.text;
    }
}

} // namespace
} // namespace quav::core::model
