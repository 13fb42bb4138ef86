// Code paths of source file elements and the columns a DDL writer keeps.
#include "core/edit/code_path.hpp"

#include <gtest/gtest.h>

namespace quav::core::edit {
namespace {

TEST(CodePath, NormalisedPathsOfSourceFiles) {
    struct Case {
        std::string value;
        std::string path;
    };
    // The order of the steps shows in "/./a.py": no "./" leads at first, and once the slash is
    // gone that step is over, so "./a" remains. In "././//x.ipynb" both steps apply in turn and
    // leave "x". An ending inside the name, as in "train.py.bak", stays.
    const Case cases[] = {
        {"  .\\Src\\Models\\Train.PY", "src/models/train"},
        {"./notebooks/Score.ipynb", "notebooks/score"},
        {"lib/train.py.bak", "lib/train.py.bak"},
        {"/./a.py", "./a"},
        {"././//x.ipynb", "x"},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        model::Element element = model::new_element("src-1", model::ElementKind::code_module, "f");
        element.properties["code.path"] = c.value;
        auto found = element_code_path(element);
        ASSERT_TRUE(found) << c.value;
        EXPECT_EQ(found->first, "src-1");
        EXPECT_EQ(found->second, c.path) << c.value;
    }
    // A missing property gives no pair at all, unlike the blank path above, which gives an empty
    // one.
    EXPECT_FALSE(element_code_path(model::new_element("src-2", model::ElementKind::code_module, "g")));
}

TEST(CodePath, MeasuresArePassedOverExactly) {
    auto column = [](std::string name, std::string type) {
        model::Column c;
        c.name = std::move(name);
        c.data_type = std::move(type);
        return c;
    };
    // "MEASURE" is kept because the type is compared byte for byte.
    const std::vector<model::Column> columns{column("a", "measure"), column("b", "MEASURE"), column("c", "int"),
                                             column("d", "measure")};
    // The walker only borrows the columns, so the vector has to outlive it.
    auto kept = columns_without_measures(columns);
    std::vector<std::string> names;
    while (auto next = kept.next()) names.push_back(next->name);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "c"}));

    const std::vector<model::Column> only_measures{column("a", "measure")};
    EXPECT_FALSE(columns_without_measures(only_measures).next());
}

} // namespace
} // namespace quav::core::edit
