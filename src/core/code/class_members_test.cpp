/*
 * Checks the index maps and the member search on small indexes made by hand. build_code_index
 * supplies the name maps, then the tests write inheritance and owners straight into the index, as
 * the linking would. An index only refers to its files, so their vector has to stay alive and
 * unchanged while the index is used.
 */
#include "core/code/class_members.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace quav::core::code {
namespace {

// The parent is a position in the same file's definitions, so the order a test lists them in
// decides its keys.
Definition make(std::string name, DefinitionCategory category, std::optional<std::size_t> parent = std::nullopt) {
    Definition definition;
    definition.name = std::move(name);
    definition.category = category;
    definition.parent = parent;
    return definition;
}

TEST(CodeIndexMaps, ListsFilesByDirectoryAndDefinitionsByNameApartPerCategory) {
    std::vector<FileIndex> files(3);
    files[0].path = "app/a.py";
    files[1].path = "main.py";
    files[2].path = "app/b.py";
    files[0].definitions = {make("Order", DefinitionCategory::function_like), make("Order", DefinitionCategory::class_like)};
    const CodeIndex index = build_code_index(files);
    EXPECT_EQ(index.files_by_directory.at("app"), (std::vector<std::uint64_t>{0, 2}));
    // main.py has no slash, so it is filed under the empty directory name.
    EXPECT_EQ(index.files_by_directory.at(""), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(index.functions_by_name.at("Order"), (std::vector<DefinitionKey>{{0, 0}}));
    EXPECT_EQ(index.classes_by_name.at("Order"), (std::vector<DefinitionKey>{{0, 1}}));
    EXPECT_EQ(index.file_imports.size(), 3u);
    EXPECT_TRUE(index.file_imports[1].empty());
}

// One file: classes C, B1 ... B15 (each extending the next), each with a method "run" only in
// the class named by `defined_in`.
CodeIndex chain_with_run_in(std::vector<FileIndex>& files, std::size_t defined_in) {
    // The caller holds the vector because the returned index keeps a span over it; a further call
    // replaces the files under an earlier index.
    files.assign(1, FileIndex{});
    auto& definitions = files[0].definitions;
    for (std::size_t i = 0; i < 16; ++i) definitions.push_back(make(i == 0 ? "C" : fmt::format("B{}", i), DefinitionCategory::class_like));
    definitions.push_back(make("run", DefinitionCategory::function_like, defined_in));
    CodeIndex index = build_code_index(files);
    // Links each class to the next, the last pair being 14 to 15, so B15 has no base.
    for (std::uint64_t i = 0; i + 1 < 16; ++i) index.inheritance[{0, i}] = {{0, i + 1}};
    return index;
}

TEST(ClassMembers, SearchesTheClassThenItsBasesUpToTheTwelfthListed) {
    std::vector<FileIndex> files;
    EXPECT_EQ(find_members(chain_with_run_in(files, 0), {0, 0}, "run", DefinitionCategory::function_like).size(), 1u);
    // B11, at position 11, is the twelfth class listed and still searched; the list is then full,
    // so B12 is not reached.
    EXPECT_EQ(find_members(chain_with_run_in(files, 11), {0, 0}, "run", DefinitionCategory::function_like).size(), 1u);
    EXPECT_TRUE(find_members(chain_with_run_in(files, 12), {0, 0}, "run", DefinitionCategory::function_like).empty());
    EXPECT_TRUE(find_members(chain_with_run_in(files, 3), {0, 0}, "run", DefinitionCategory::variable_like).empty());
}

TEST(ClassMembers, CyclesEndAndOwnedMethodsCountAsMembers) {
    std::vector<FileIndex> files(1);
    files[0].definitions = {make("A", DefinitionCategory::class_like), make("B", DefinitionCategory::class_like),
                            make("Start", DefinitionCategory::function_like)};
    CodeIndex index = build_code_index(files);
    // A and B extend each other: the walk lists both, finds A already present and ends.
    index.inheritance[{0, 0}] = {{0, 1}};
    index.inheritance[{0, 1}] = {{0, 0}};
    EXPECT_TRUE(find_members(index, {0, 0}, "missing", DefinitionCategory::function_like).empty());
    // Start has no parent, so this entry alone makes it a member of B, which the search from A
    // reaches as a base.
    index.owners[{0, 2}] = {0, 1};
    EXPECT_EQ(find_members(index, {0, 0}, "Start", DefinitionCategory::function_like), (std::vector<DefinitionKey>{{0, 2}}));
    EXPECT_EQ(enclosing_class(index, {0, 2}), (DefinitionKey{0, 1}));
    // A class is not its own enclosing class, and its bases do not count either.
    EXPECT_EQ(enclosing_class(index, {0, 0}), std::nullopt);
}

} // namespace
} // namespace quav::core::code
