// Code paths of source file elements.
#include "core/ml/code_path.hpp"

#include <gtest/gtest.h>

namespace quav::core::ml {
namespace {

TEST(CodePath, NormalisedPathsOfSourceFiles) {
    struct Case {
        std::string value;
        std::string path;
    };
    // "/./a.py" keeps its "./" because that prefix is looked for before the slash is removed and
    // not again after. "././/x.ipynb" loses "./" twice, then the slash. In "lib/train.py.bak" the
    // ".py" is not at the end, so it stays.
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
        // The blank value must also pass here: only a missing property gives none.
        ASSERT_TRUE(found) << c.value;
        EXPECT_EQ(found->first, "src-1");
        EXPECT_EQ(found->second, c.path) << c.value;
    }
    EXPECT_FALSE(element_code_path(model::new_element("src-2", model::ElementKind::code_module, "g")));
}

} // namespace
} // namespace quav::core::ml
