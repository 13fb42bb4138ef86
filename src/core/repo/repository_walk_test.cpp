#include "core/repo/repository_walk.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>

namespace quav::core::repo {
namespace {

namespace fs = std::filesystem;

class RepositoryWalk : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("quav-walk-" + std::to_string(std::random_device{}()));
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& relative, const std::string& text) {
        const fs::path file = root_ / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    RepoScan walk(std::optional<std::string> name = std::nullopt) {
        std::vector<std::string> progress;
        auto scan = walk_repository({.path = fmt::format(" {} ", root_.string()), .name = std::move(name)},
                                    [&](const std::string& text) { progress.push_back(text); });
        EXPECT_TRUE(scan.has_value());
        EXPECT_FALSE(progress.empty());
        if (!progress.empty()) {
            EXPECT_EQ(progress.front(), "Listing files\u2026");
        }
        return std::move(*scan);
    }

    fs::path root_;
};

constexpr const char* kEndpoint = "url = 'https://api.partner.io/v1'\n";

TEST_F(RepositoryWalk, DeepestProjectOwnsEachFile) {
    write("package.json", R"({"name":"shop"})");
    write("api/pom.xml", "<artifactId>api</artifactId>");
    write("api/src/Main.java", kEndpoint);
    write("web/app.js", kEndpoint);
    write("web/plain.js", "let x = 1;\n");
    const auto scan = walk("Shop");
    ASSERT_EQ(scan.projects.size(), 2u);
    EXPECT_EQ(scan.projects[0], (RepoProject{"api", "api", "Java"}));
    EXPECT_EQ(scan.projects[1], (RepoProject{"", "shop", "Node.js"}));
    ASSERT_EQ(scan.files[0].size(), 1u);
    EXPECT_EQ(scan.files[0][0].path, "api/src/Main.java");
    ASSERT_EQ(scan.files[1].size(), 1u);
    EXPECT_EQ(scan.files[1][0].path, "web/app.js");
    EXPECT_EQ(scan.files_read, 3u);
}

// A Python file naming a table of a hundred thousand segments held the scan far longer than any
// real file and came back as a reply larger than the file; such a name is no table anyone wrote, so it becomes nothing.
TEST_F(RepositoryWalk, LeavesOutNamesLongerThanAnyRealOne) {
    std::string name;
    for (int i = 0; i < 99'999; ++i) name += "a.";
    name += "b";
    write("jobs/load.py", "df = spark.table('" + name + "')\nspark.table('sales.orders')\n");
    const auto scan = walk();
    ASSERT_EQ(scan.files.size(), 1u);
    ASSERT_EQ(scan.files[0].size(), 1u);
    EXPECT_EQ(scan.files[0][0].findings.lineage.sources, std::set<std::string>{"sales.orders"});
    EXPECT_EQ(scan.notes, std::vector<std::string>{"Left out 1 name longer than 1000 characters in jobs/load.py."});
}

TEST_F(RepositoryWalk, FilesOutsideEveryProjectGoToTheCatchAll) {
    write("svc/requirements.txt", "x\n");
    write("svc/setup.py", "");
    write("svc/job.py", kEndpoint);
    write("tools/run.py", kEndpoint);
    const auto scan = walk();
    ASSERT_EQ(scan.projects.size(), 2u);
    // Sorted by name, setup.py is met after requirements.txt: the first manifest wins.
    EXPECT_EQ(scan.projects[0], (RepoProject{"svc", "svc", "Python"}));
    EXPECT_EQ(scan.projects[1].technology, "Repository files");
    EXPECT_EQ(scan.projects[1].name, root_.filename().string());
    ASSERT_EQ(scan.files[1].size(), 1u);
    EXPECT_EQ(scan.files[1][0].path, "tools/run.py");
}

// The folder scanned may be a download's cache folder: a root manifest that names no project
// takes the repository's name; a manifest's own name and a sub-folder's stay.
TEST_F(RepositoryWalk, ARootProjectWithoutANameIsNamedAfterTheRepository) {
    write("requirements.txt", "requests\n");
    write("job.py", kEndpoint);
    write("svc/go.mod", "// no module line\n");
    write("svc/main.go", kEndpoint);
    const auto scan = walk("orders");
    ASSERT_EQ(scan.projects.size(), 2u);
    EXPECT_EQ(scan.projects[0], (RepoProject{"svc", "svc", "Go"}));
    EXPECT_EQ(scan.projects[1], (RepoProject{"", "orders", "Python"}));
}

// The root folder of a checkout is often named as its package: the name the manifest gives is
// still the manifest's, and the scan's own name does not replace it.
TEST_F(RepositoryWalk, ARootManifestNamedLikeItsFolderKeepsItsName) {
    const std::string folder = root_.filename().string();
    write("package.json", R"({"name": ")" + folder + R"("})");
    write("app.js", kEndpoint);
    const auto scan = walk("Shop");
    ASSERT_EQ(scan.projects.size(), 1u);
    EXPECT_EQ(scan.projects[0], (RepoProject{"", folder, "Node.js"}));
}

TEST_F(RepositoryWalk, SkipsHiddenDependencyDocumentationLockAndLargeFiles) {
    write("Node_Modules/x.js", kEndpoint);
    write(".config/x.js", kEndpoint);
    write("docs/x.js", kEndpoint);
    write(".github/workflows/ci.yml", kEndpoint);
    write("package-lock.json", kEndpoint);
    write("Gemfile.lock", kEndpoint);
    std::string big(1'000'001, ' ');
    big += "SELECT * FROM t";
    write("big.sql", big);
    write("ok.sql", "SELECT * FROM t");
    fs::create_symlink(root_ / "ok.sql", root_ / "link.sql");
    const auto scan = walk();
    ASSERT_EQ(scan.projects.size(), 1u);
    ASSERT_EQ(scan.files[0].size(), 1u);
    EXPECT_EQ(scan.files[0][0].path, "ok.sql");
    EXPECT_EQ(scan.files_read, 1u);
    // The file left out for its size is named, with its size, as the code scan names one.
    EXPECT_EQ(scan.notes, std::vector<std::string>{"Passed over 1 source file too large to scan (big.sql: it is "
                                                   "1000016 bytes, larger than the 1000000 bytes read)."});
}

// A manifest the walk cannot read still makes its folder a project, named after the folder, and
// the scan says why; it did so without a word, and a damaged package.json read as a project
// that names none.
TEST_F(RepositoryWalk, SaysWhyAManifestWasNotRead) {
    struct Case {
        std::string_view what;
        std::string text;
        std::vector<std::string> notes;
        std::string name;
    };
    const std::vector<Case> cases{
        {"a package.json cut short", R"({"name": "shop", "dependencies": {)",
         {"Read web/package.json as a Node.js project named after its folder: not valid JSON: "},
         "web"},
        {"a package.json that is no JSON", "name: shop\n",
         {"Read web/package.json as a Node.js project named after its folder: not valid JSON: "},
         "web"},
        {"a package.json naming its project", R"({"name": "shop"})", {}, "shop"},
        {"a package.json naming none", R"({"private": true})", {}, "web"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root_ / "web");
        write("web/package.json", c.text);
        const auto scan = walk();
        ASSERT_EQ(scan.projects.size(), 1u);
        EXPECT_EQ(scan.projects[0].name, c.name);
        ASSERT_EQ(scan.notes.size(), c.notes.size());
        for (std::size_t i = 0; i < c.notes.size(); ++i)
            EXPECT_TRUE(scan.notes[i].starts_with(c.notes[i])) << scan.notes[i];
    }
}

TEST_F(RepositoryWalk, RefusesAPathThatIsNoFolder) {
    write("file.txt", "x");
    const auto file = (root_ / "file.txt").string();
    const auto scan = walk_repository({.path = file}, {});
    ASSERT_FALSE(scan.has_value());
    EXPECT_EQ(model::fmt_core_error(scan.error()), file + " is a file, not a folder");
}

TEST(RepositoryFiles, IgnoredNames) {
    for (const char* path : {"docs/a.py", "a/Documentation/b.py", "go.sum", "x/Cargo.lock", "y/renovate.json"})
        EXPECT_TRUE(is_ignored_repository_file(path)) << path;
    for (const char* path : {"doc.py", "src/docsx/a.py", "app.json"})
        EXPECT_FALSE(is_ignored_repository_file(path)) << path;
}

} // namespace
} // namespace quav::core::repo
