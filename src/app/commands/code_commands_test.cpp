#include "app/commands/code_commands.hpp"

#include "app/app_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "app/scanned_roots.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
using testing::App;
using testing::call;
using testing::call_ok;

// A code map of one package with one function, scanned from `root`, the function at `code_path`.
core::model::Model code_model(const std::string& root, const std::string& code_path, const std::string& line = "10",
                              const std::string& end_line = "12") {
    auto model = core::model::read_model_json(fmt::format(R"({{
      "format_version": 1, "name": "Code", "next_id": 10,
      "elements": [
        {{"id": "src:shop", "kind": "code_package", "name": "shop", "properties": {{"code.root": {}}}}},
        {{"id": "src:shop/app", "kind": "code_module", "name": "app", "parent": "src:shop",
          "properties": {{"code.path": {}}}}},
        {{"id": "app#run", "kind": "code_function", "name": "run", "parent": "src:shop/app",
          "properties": {{"code.path": {}, "code.line": "{}", "code.end_line": "{}"}}}},
        {{"id": "note", "kind": "service", "name": "Note"}}
      ]
    }})",
                                                          nlohmann::json(root).dump(), nlohmann::json(code_path).dump(),
                                                          nlohmann::json(code_path).dump(), line, end_line));
    EXPECT_TRUE(model.has_value()) << (model ? "" : core::model::fmt_core_error(model.error()));
    return model ? std::move(*model) : core::model::Model{};
}

class CodeSource : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / fmt::format("code-source-{}", ::getpid());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "src");
        std::ofstream file(folder_ / "src/app.py");
        for (int i = 1; i <= 20; ++i) file << "line " << i << "\r\n";
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string source_error(const core::model::Model& model, const std::string& element = "app#run") {
        App app(model);
        auto reply = call(app.dispatcher, "code_source", fmt::format(R"({{"element":"{}"}})", element));
        EXPECT_FALSE(reply.ok) << reply.body;
        return reply.body;
    }

    app::testing::DataHome home_;
    fs::path folder_;
};

TEST_F(CodeSource, RepliesTheDefinitionsLinesFromTheScannedFolder) {
    ASSERT_TRUE(remember_scanned_root(folder_).has_value());
    App app(code_model(folder_.string(), "src/app.py"));
    const auto reply = call_ok(app.dispatcher, "code_source", R"({"element":"app#run"})");
    EXPECT_EQ(reply.dump(), R"({"path":"src/app.py","start":10,"text":"line 10\nline 11\nline 12"})");
}

// The document names its own folder: only folders this installation scanned are read, and the
// file must stay inside the folder whatever the path says or its links lead to.
TEST_F(CodeSource, RefusesFoldersNotScannedHereAndFilesOutsideTheFolder) {
    fs::create_symlink("/etc/passwd", folder_ / "src/link.py");
    ASSERT_TRUE(remember_scanned_root(folder_).has_value());
    struct Case {
        std::string root;
        std::string code_path;
        std::string element;
        std::string message;
    };
    const std::string root = folder_.string();
    const Case cases[] = {
        {"/", "etc/passwd", "app#run", "the scanned folder is not recorded: scan the code again to show its source"},
        {root, "../../etc/passwd", "app#run", "that file is outside the scanned folder"},
        {root, "/etc/passwd", "app#run", "that file is outside the scanned folder"},
        {root, "src/link.py", "app#run", "that file is outside the scanned folder"},
        {root, "src/gone.py", "app#run", "src/gone.py no longer exists"},
        {root + "/missing", "src/app.py", "app#run", "the scanned folder no longer exists"},
        {root, "src/app.py", "nothing", "element not found"},
        {root, "src/app.py", "note", "not from a code scan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(source_error(code_model(c.root, c.code_path), c.element), c.message) << c.code_path;
    }
}

TEST(SourceLines, TakesAtMost400LinesFromAReadableFirstLine) {
    EXPECT_EQ(source_lines("a\r\nb\nc\n", 2, 9), "b\nc");
    EXPECT_EQ(source_lines("a\nb", 5, std::nullopt), "");
    EXPECT_EQ(source_lines("a\nb\nc", 3, 1), "c");
    std::string many;
    for (int i = 1; i <= 1000; ++i) many += std::to_string(i) + "\n";
    const auto taken = source_lines(many, 1, std::nullopt);
    EXPECT_EQ(std::count(taken.begin(), taken.end(), '\n'), 399);
    EXPECT_EQ(read_line_number("+12"), 12u);
    for (const char* unreadable : {"", "+", "-", "-3", "1x", "99999999999999999999"}) {
        EXPECT_EQ(read_line_number(unreadable), std::nullopt) << unreadable;
    }
}

TEST(RepoCache, CountsRepositoriesAndBytesThenClearsEvenReadOnlyFiles) {
    app::testing::DataHome home;
    App app;
    EXPECT_EQ(call_ok(app.dispatcher, "repo_cache_info").dump(), R"({"repositories":0,"bytes":0})");
    const auto cache = repo_cache_dir().value();
    fs::create_directories(cache / "a/objects");
    fs::create_directories(cache / "b");
    std::ofstream(cache / "a/objects/pack") << "12345";
    fs::permissions(cache / "a/objects/pack", fs::perms::owner_read);
    fs::permissions(cache / "a/objects", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(call_ok(app.dispatcher, "repo_cache_info").dump(), R"({"repositories":2,"bytes":5})");
    EXPECT_EQ(call(app.dispatcher, "repo_cache_clear").body, "null");
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_EQ(call(app.dispatcher, "repo_cache_clear").body, "null");
}

} // namespace
} // namespace quav::app::commands
