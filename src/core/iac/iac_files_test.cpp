/*
 * Exercises collect_iac_files against real folders and symbolic links on disk, each built in a
 * TempFolder that goes when the test ends. The first test fixes which files a walk returns and in
 * what order; the second fixes that one unreadable folder fails the whole call instead of
 * shortening the list.
 */
#include "core/iac/iac_files.hpp"

#include "core/iac/iac_test_support.hpp"

#include <gtest/gtest.h>

#include <array>

namespace quav::core::iac {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Written in lower case, yet the walk below is expected to return a/z.TF, so extensions must match
// without regard to case.
constexpr std::array<std::string_view, 2> kExtensions{".tf", ".tfstate"};

TEST(CollectIacFiles, WalksTheTreeButNotHiddenFoldersModulesOrLinkedFolders) {
    TempFolder folder;
    TempFolder outside;
    outside.write("secret/main.tf", "");
    for (const char* file : {"b/main.tf", "a/z.TF", "a/sub/x.tfstate", "readme.md", ".terraform/m/main.tf",
                             "node_modules/p/main.tf", "a.tf"})
        folder.write(file, "");
    fs::create_directory_symlink(outside.path() / "secret", folder.path() / "linked");
    // This link points back at the folder being walked; a walk that followed it would meet the
    // same files again without end.
    fs::create_directory_symlink(folder.path(), folder.path() / "a" / "loop");
    fs::create_symlink(folder.path() / "b" / "main.tf", folder.path() / "file-link.tf");

    const auto files = collect_iac_files(folder.string(), kExtensions);
    ASSERT_TRUE(files) << model::fmt_core_error(files.error());
    std::vector<std::string> relative;
    for (const auto& file : *files) relative.push_back(file.lexically_relative(folder.path()).string());
    // Paths compare component by component, so everything under "a" comes before "a.tf"; comparing
    // plain strings would put "a.tf" first.
    EXPECT_EQ(relative, (std::vector<std::string>{"a/sub/x.tfstate", "a/z.TF", "a.tf", "b/main.tf", "file-link.tf"}));

    // A file named outright is taken whatever its extension; a path that is neither fails.
    const auto single = collect_iac_files((folder.path() / "readme.md").string(), kExtensions);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->size(), 1U);
    const auto missing = collect_iac_files("/nonexistent/place", kExtensions);
    ASSERT_FALSE(missing);
    EXPECT_EQ(model::fmt_core_error(missing.error()), "\u201c/nonexistent/place\u201d is not a file or folder");
}

TEST(CollectIacFiles, AFolderThatCannotBeListedFailsTheCollection) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root, and the superuser lists every folder";
    TempFolder folder;
    folder.write("locked/main.tf", "");
    fs::permissions(folder.path() / "locked", fs::perms::none);
    const auto files = collect_iac_files(folder.string(), kExtensions);
    // Access is restored before the assertions, because a failing ASSERT returns at once and
    // TempFolder must still be able to empty the folder.
    fs::permissions(folder.path() / "locked", fs::perms::owner_all);
    ASSERT_FALSE(files);
    EXPECT_TRUE(model::fmt_core_error(files.error()).starts_with("could not reach the server: "));
}

} // namespace
} // namespace quav::core::iac
