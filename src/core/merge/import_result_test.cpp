#include "core/merge/import_result.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav::core::merge {
namespace {

ImportRelationship line(const model::SharedText& source, const model::SharedText& target) {
    ImportRelationship out;
    out.source = source;
    out.target = target;
    return out;
}

TEST(RenameLineEnds, LinesThatSharedAnEndShareTheRenamedOne) {
    const model::SharedText run("src:shop/app.py#run");
    const model::SharedText app("src:shop/app.py");
    const model::SharedText other("src:shopping/x.py");
    std::vector<ImportRelationship> lines = {line(run, app), line(run, other), line(app, other),
                                             line(model::SharedText("src:shop/app.py#run"), other)};
    std::vector<std::string> asked;
    rename_line_ends(lines, [&](std::string& id) {
        asked.push_back(id);
        if (id.starts_with("src:shop/")) id = "src:shop-2/" + id.substr(9);
    });
    // Each distinct text once: two texts of the same bytes are asked for apart.
    EXPECT_EQ(asked, (std::vector<std::string>{"src:shop/app.py#run", "src:shop/app.py", "src:shopping/x.py",
                                               "src:shop/app.py#run"}));
    EXPECT_EQ(lines[0].source, "src:shop-2/app.py#run");
    EXPECT_EQ(lines[0].target, "src:shop-2/app.py");
    EXPECT_EQ(lines[3].source, "src:shop-2/app.py#run");
    EXPECT_TRUE(lines[0].source.shares(lines[1].source));
    EXPECT_TRUE(lines[0].target.shares(lines[2].source));
    // An end left as it was keeps its very bytes.
    EXPECT_TRUE(lines[1].target.shares(other));
    EXPECT_TRUE(lines[2].target.shares(other));
    // The texts the lines were made from are untouched.
    EXPECT_EQ(run, "src:shop/app.py#run");
}

} // namespace
} // namespace quav::core::merge
