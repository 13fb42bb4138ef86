/*
 * Tests the scanning look-ups, the element index and the ancestry functions on small hand-built
 * models. Much of it is comparison: the index must give the same records and chains as the scans
 * do, including for duplicate ids, cycles and parents that name no element. The helpers build
 * elements that differ only in id and parent, since nothing else matters to these look-ups.
 */
#include "core/model/lookup.hpp"

#include "core/model/ancestry.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::model {
namespace {

Element nested(std::string id, std::optional<std::string> parent) {
    Element element = new_element(std::move(id), ElementKind::container, "n");
    element.parent = std::move(parent);
    return element;
}

// An initializer list gives read-only access to its items, so each element is copied into its
// shared record.
Model model_of(std::initializer_list<Element> elements) {
    Model model;
    for (const Element& element : elements) model.elements.push_back(share(element));
    return model;
}

TEST(Lookup, FindsTheFirstRecordWithTheId) {
    Model model = model_of({nested("a", std::nullopt), nested("a", "first-wins"), nested("b", std::nullopt)});
    ASSERT_NE(find_element(model, "a"), nullptr);
    // The two records called "a" differ only in parent, so having none shows that the first was
    // found.
    EXPECT_EQ(find_element(model, "a")->parent, std::nullopt);
    EXPECT_EQ(element_index(model, "b"), 2U);
    EXPECT_EQ(find_element(model, "c"), nullptr);
    auto found = element_or_error(model, "b");
    ASSERT_TRUE(found);
    // Compares addresses: the result must be the model's own record, not an equal copy.
    EXPECT_EQ(*found, model.elements[2].get());
}

TEST(Lookup, MissingRecordsAreNotFoundWithTheirSubject) {
    const Model model = empty_model();
    struct Case {
        CoreError error;
        std::string shown;
    };
    const Case cases[] = {
        {element_or_error(model, "x").error(), "element 'x' not found"},
        {relationship_or_error(model, "x").error(), "relationship 'x' not found"},
        {view_or_error(model, "x").error(), "view 'x' not found"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.kind, CoreError::Kind::NotFound);
        EXPECT_EQ(fmt_core_error(c.error), c.shown);
    }
    // empty_model made view-1, so the failures above come from the id and not from the look-up
    // itself.
    EXPECT_TRUE(view_or_error(model, "view-1"));
}

TEST(Ancestry, ChainsAreNearestFirstAndStopAtCyclesAndUnknownParents) {
    struct Case {
        std::string_view what;
        Model model;
        std::string_view id;
        std::vector<std::string_view> chain;
    };
    // X lies outside the ring of A, B and C, so its chain must end where A would repeat, as X
    // itself does not come round again. An empty parent text is followed like any other id and so
    // appears in the chain.
    const Case cases[] = {
        {"plain chain", model_of({nested("A", "B"), nested("B", "C"), nested("C", std::nullopt)}), "A", {"B", "C"}},
        {"two-element cycle", model_of({nested("A", "B"), nested("B", "A")}), "A", {"B"}},
        {"nested in itself", model_of({nested("A", "A")}), "A", {}},
        {"longer cycle entered midway", model_of({nested("X", "A"), nested("A", "B"), nested("B", "C"), nested("C", "A")}),
         "X", {"A", "B", "C"}},
        {"parent names no element", model_of({nested("A", "ghost")}), "A", {"ghost"}},
        {"empty-text parent", model_of({nested("A", "")}), "A", {""}},
        {"unknown id", model_of({nested("A", "B")}), "Z", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ancestor_ids(c.model, c.id), c.chain) << c.what;
        const ElementIndex index(c.model);
        EXPECT_EQ(index.ancestors(c.id), c.chain) << c.what;
        // The expected entries include "ghost" and the empty text, so an ancestor need not be an
        // element of the model.
        for (std::string_view ancestor : c.chain) EXPECT_TRUE(index.has_ancestor(c.id, ancestor)) << c.what;
        EXPECT_FALSE(index.has_ancestor(c.id, "nobody")) << c.what;
    }
}

TEST(ElementIndex, FindsWhatTheScanningLookUpsFind) {
    const Model model = model_of({nested("a", std::nullopt), nested("a", "first-wins"), nested("b", "a")});
    const ElementIndex index(model);
    for (std::string_view id : {"a", "b", "c"}) {
        EXPECT_EQ(index.find(id), find_element(model, id)) << id;
        EXPECT_EQ(index.contains(id), find_element(model, id) != nullptr) << id;
    }
    // The second "a" is not indexed but still fills place 1 in the list, which puts "b" at 2.
    EXPECT_EQ(index.position_or_error("a"), 0U);
    EXPECT_EQ(index.position_or_error("b"), 2U);
    const auto missing = index.position_or_error("c");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, CoreError::Kind::NotFound);
    EXPECT_EQ(fmt_core_error(missing.error()), "element 'c' not found");
}

// Past the short walk, a chain that ends in a nesting cycle is answered as the full chain does.
TEST(ElementIndex, LongChainsEndingInACycleAnswerAsTheFullChain) {
    Model model;
    constexpr int kLength = 40;
    for (int i = 0; i < kLength; ++i) {
        model.elements.push_back(share(nested(fmt::format("e{}", i), fmt::format("e{}", i + 1))));
    }
    // Closes a ring from e30 to e40 that e0 is not part of. The chain of e0 is then e1 to e40, 40
    // entries, which is past the limit of 32 in both ancestor methods.
    model.elements.push_back(share(nested(fmt::format("e{}", kLength), "e30")));
    const ElementIndex index(model);
    EXPECT_EQ(index.ancestors("e0"), ancestor_ids(model, "e0"));
    EXPECT_TRUE(index.has_ancestor("e0", fmt::format("e{}", kLength)));
    // The short walk compares e1 to e32 only, so e35 and e40 are found through the full chain.
    EXPECT_TRUE(index.has_ancestor("e0", "e35"));
    // The walk does not come back to e0, so this answer too comes from the full chain.
    EXPECT_FALSE(index.has_ancestor("e0", "e0"));
    EXPECT_FALSE(index.has_ancestor("e0", "elsewhere"));
}

TEST(Ancestry, IsAncestorOfFollowsTheChain) {
    const Model model = model_of({nested("A", "B"), nested("B", "C"), nested("C", std::nullopt)});
    // The possible ancestor is passed before the element it may contain.
    EXPECT_TRUE(is_ancestor_of(model, "C", "A"));
    EXPECT_TRUE(is_ancestor_of(model, "B", "A"));
    EXPECT_FALSE(is_ancestor_of(model, "A", "A"));
    EXPECT_FALSE(is_ancestor_of(model, "A", "C"));
}

} // namespace
} // namespace quav::core::model
