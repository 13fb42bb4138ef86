/*
 * Checks the choice of a slug and the rewriting of ids on models and imports built in memory.
 * shop_import supplies one small scan of a folder "shop"; the first test merges it by name against
 * different open models, and the second moves it directly and looks at each kind of id it holds.
 */
#include "core/code/tree_identity.hpp"

#include <gtest/gtest.h>

namespace quav::core::code {
namespace {

// An empty root writes no property at all, which is how a case gets a tree whose folder is
// unknown.
model::Element element(std::string id, std::optional<std::string> parent = std::nullopt, std::string root = "") {
    model::Element out;
    out.id = std::move(id);
    out.name = out.id;
    out.kind = vocabulary::ElementKind::code_package;
    out.parent = std::move(parent);
    if (!root.empty()) out.properties["code.root"] = root;
    return out;
}

model::Model model_with(std::vector<model::Element> elements) {
    model::Model model;
    for (auto& e : elements) model.elements.push_back(std::make_shared<const model::Element>(std::move(e)));
    return model;
}

// "src:shopping" shares its first letters with the package but is not part of it, so a move that
// compared prefixes alone would show up. It also has the form of a package id, which is why
// "src:shop" has to come first.
merge::ImportResult shop_import() {
    merge::ImportResult import;
    import.source = "code";
    import.scope_ids = {"src:shop"};
    import.elements = {element("src:shop"), element("src:shop/app.py", "src:shop"),
                       element("src:shop/app.py#run", "src:shop/app.py"), element("src:shopping", std::nullopt)};
    import.relationships = {{.source = "src:shop/app.py#run", .target = "src:shopping"}};
    import.views = {{.id = "code-map:shop", .element_ids = {"src:shop", "src:shop/app.py#run"}}};
    return import;
}

TEST(SeparateSameNamedTree, ASecondFolderOfTheSameNameTakesTheNextFreeSlug) {
    struct Case {
        const char* what;
        std::vector<model::Element> open;
        std::string expected;
    };
    // The scan's root is "/work/a/shop" throughout. In the last case "shop" belongs to another
    // folder but "shop-2" was recorded for this one, so scanning again lands on the same slug
    // instead of going on to "shop-3".
    const Case cases[] = {
        {"nothing open", {}, "shop"},
        {"same folder again", {element("src:shop", std::nullopt, "/work/a/shop")}, "shop"},
        {"other folder", {element("src:shop", std::nullopt, "/work/b/shop")}, "shop-2"},
        {"a tree without a root", {element("src:shop")}, "shop-2"},
        {"second taken too",
         {element("src:shop", std::nullopt, "/work/b/shop"), element("src:shop-2", std::nullopt, "/work/c/shop")},
         "shop-3"},
        {"this folder already moved",
         {element("src:shop", std::nullopt, "/work/b/shop"), element("src:shop-2", std::nullopt, "/work/a/shop")},
         "shop-2"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, because a move rewrites the import in place.
        auto import = shop_import();
        EXPECT_EQ(separate_same_named_tree(model_with(c.open), import, "/work/a/shop"), c.expected) << c.what;
    }
}

TEST(MoveTreeIds, MovesEveryIdOfTheTreeAndNoOther) {
    auto import = shop_import();
    move_tree_ids(import, "shop", "shop-2");
    EXPECT_EQ(import.scope_ids, std::vector<std::string>{"src:shop-2"});
    EXPECT_EQ(import.elements[1].id, "src:shop-2/app.py");
    EXPECT_EQ(import.elements[1].parent, "src:shop-2");
    EXPECT_EQ(import.elements[2].id, "src:shop-2/app.py#run");
    EXPECT_EQ(import.elements[3].id, "src:shopping");
    EXPECT_EQ(import.relationships[0].source, "src:shop-2/app.py#run");
    // The line's source moves while its target lies outside the tree, so the two ends are handled
    // one by one.
    EXPECT_EQ(import.relationships[0].target, "src:shopping");
    EXPECT_EQ(import.views[0].id, "code-map:shop-2");
    EXPECT_EQ(import.views[0].element_ids, (std::vector<std::string>{"src:shop-2", "src:shop-2/app.py#run"}));
}

} // namespace
} // namespace quav::core::code
