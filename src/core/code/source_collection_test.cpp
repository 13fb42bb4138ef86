/*
 * Runs the folder walk on real files in a temporary folder and checks the path and test-file rules
 * on plain strings. The fixture builds an empty root for each test, write fills it, and collect
 * returns the found files as relative slash paths in the order of the walk, so the comparisons
 * check order as well as content.
 */
#include "core/code/source_collection.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace quav::core::code {
namespace {

namespace fs = std::filesystem;

// Gives each test a root of its own and removes it afterwards.
class SourceCollection : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests apart when several run at the same time.
        root_ = fs::temp_directory_path() / ("source-collection-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was broken off may have left a folder of the same name, whose files would
        // show up in the results.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Creates the missing parent folders too. The content is filler, since the walk goes by name
    // and size.
    void write(const std::string& relative, std::size_t size = 10) {
        const auto path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << std::string(size, 'x');
    }

    // Passes no `no_files` list, so entries such as pipes are just left out of what it returns.
    std::vector<std::string> collect(bool skip_tests = false, std::vector<std::string>* skipped = nullptr) {
        std::vector<fs::path> files;
        std::vector<std::string> messages;
        collect_source_files(root_, root_, files, ScanOptions{.path = root_.string(), .skip_tests = skip_tests},
                             messages);
        if (skipped) *skipped = messages;
        std::vector<std::string> out;
        for (const auto& file : files) out.push_back(relative_slash_path(root_, file));
        return out;
    }

    fs::path root_;
};

TEST_F(SourceCollection, WalksDepthFirstInByteOrderOfNames) {
    write("utils.py");
    write("Main.py");
    write("app/models.py");
    write("README.md");
    write(".eslintrc.js");
    // In byte order "." comes before capitals and capitals before small letters. README.md is
    // missing because its extension belongs to no supported language.
    EXPECT_EQ(collect(), (std::vector<std::string>{".eslintrc.js", "Main.py", "app/models.py", "utils.py"}));
}

TEST_F(SourceCollection, LeavesOutToolDependencyAndHiddenFoldersComparedWithCase) {
    for (const char* folder : {"node_modules", ".git", ".hidden", "migrations", "a/target", "a/__pycache__"}) {
        write(std::string(folder) + "/x.py");
    }
    // These differ from the skipped names only in case and are therefore walked.
    write("Node_Modules/x.py");
    write("Build/x.py");
    EXPECT_EQ(collect(), (std::vector<std::string>{"Build/x.py", "Node_Modules/x.py"}));
}

TEST_F(SourceCollection, LeavesOutMinifiedAndDeclarationFilesComparedWithCase) {
    write("bundle.min.js");
    write("types.d.ts");
    write("bundle.MIN.JS");
    write("types.D.TS");
    EXPECT_EQ(collect(), (std::vector<std::string>{"bundle.MIN.JS", "types.D.TS"}));
}

TEST_F(SourceCollection, LeavesOutTestsOnlyWhenAsked) {
    // One path or more for each kind of rule: a folder name, a prefix, an infix and an ending. The
    // last two show that the rule, unlike that for skipped folders, ignores case.
    const std::vector<std::string> tests{"tests/test_api.py",    "pkg/api_test.go",
                                         "src/Cart.spec.ts",     "web/__tests__/cart.js",
                                         "ClaimServiceTests.cs", "src/test/java/LoanServiceTest.java",
                                         "Tests/a.py",           "SPEC/b.rb"};
    for (const auto& path : tests) write(path);
    // Contains "test" but meets no rule, as ".py" files need "test_" in front or "_test." or
    // ".test." inside.
    write("src/contest.py");
    EXPECT_EQ(collect(true), (std::vector<std::string>{"src/contest.py"}));
    EXPECT_EQ(collect(false).size(), tests.size() + 1);
}

TEST(IsTestPath, OnlyThePathBelowTheRootCounts) {
    EXPECT_FALSE(is_test_path("app/main.py"));
    EXPECT_TRUE(is_test_path("latest.java"));
    EXPECT_TRUE(is_test_path("contests.cs"));
    EXPECT_FALSE(is_test_path("FooTest.kt"));
    EXPECT_FALSE(is_test_path("foo_spec.rb"));
}

TEST_F(SourceCollection, SkipsFilesLargerThan512KBWithAMessage) {
    // Exactly at the limit and one byte above it.
    write("src/exact.js", 524'288);
    write("src/big.js", 524'289);
    // Neither path is a test, so the message must be the same with both settings.
    for (const bool skip_tests : {false, true}) {
        std::vector<std::string> skipped;
        EXPECT_EQ(collect(skip_tests, &skipped), std::vector<std::string>{"src/exact.js"});
        EXPECT_EQ(skipped, std::vector<std::string>{"Skipped src/big.js (larger than 512 KB, probably generated)."});
    }
}

// A downloaded repository may link a source name to a private file or folder; neither is read.
TEST_F(SourceCollection, NeverFollowsLinksToFilesOrFolders) {
    // Lies beside the root, not in it, so that a followed link would lead out of the scanned
    // folder.
    const auto outside = root_.parent_path() / (root_.filename().string() + "-outside");
    fs::create_directories(outside);
    std::ofstream(outside / "id_rsa") << "secret";
    write("real.py");
    fs::create_symlink(outside / "id_rsa", root_ / "x.py");
    fs::create_directory_symlink(outside, root_ / "linked");
    ::mkfifo((root_ / "pipe.py").c_str(), 0600);
    EXPECT_EQ(collect(), std::vector<std::string>{"real.py"});
    // TearDown removes only root_, so this folder has to go here.
    fs::remove_all(outside);
}

TEST_F(SourceCollection, AFolderThatCannotBeListedGivesNothing) {
    std::vector<fs::path> files;
    std::vector<std::string> skipped;
    collect_source_files(root_, root_ / "missing", files, ScanOptions{}, skipped);
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(skipped.empty());
}

TEST(RelativeSlashPath, NamesPathsBelowTheRootAndKeepsOthersWhole) {
    EXPECT_EQ(relative_slash_path("/a/b", "/a/b/c/d.py"), "c/d.py");
    EXPECT_EQ(relative_slash_path("/a/b/", "/a/b/c.py"), "c.py");
    EXPECT_EQ(relative_slash_path("/a/b", "/a/b"), "");
    // "/a/bc" begins with the text "/a/b" but is another folder, so the path stays whole.
    EXPECT_EQ(relative_slash_path("/a/b", "/a/bc/d.py"), "/a/bc/d.py");
    EXPECT_EQ(relative_slash_path("/a", "/a/x\\y\xff.py"), "x/y\xEF\xBF\xBD.py");
}

} // namespace
} // namespace quav::core::code
