/*
 * Runs the code commands through the dispatcher against real files in a temporary folder, and
 * calls the line helpers and the blocking scan directly. The source tests build a small model by
 * hand and record the scanned folder themselves, while the scan tests let code_scan do both and
 * then ask for source as a user would. Others check that planted secrets reach no output, that
 * counts over a whole Python library agree with Python's own parser, and that the repository cache
 * is measured and cleared.
 */
#include "app/commands/code_commands.hpp"

#include "app/app_test_support.hpp"
#include "app/commands/code_scan_oracles_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "app/commands/document_commands.hpp"
#include "app/scanned_roots.hpp"
#include "base/json/record.hpp"
#include "core/model/document.hpp"
#include "core/model/lookup.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <future>
#include <memory>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
using testing::App;
using testing::call;
using testing::call_ok;
using testing::keys_of;
using testing::OrderedJson;
namespace json = base::json;

// A code map of one package with one function, scanned from `root`, the function at `code_path`.
core::model::Model code_model(const std::string& root, const std::string& code_path, const std::string& line = "10",
                              const std::string& end_line = "12") {
    // The two paths are dumped as JSON strings, which brings their quotes and escapes, while the
    // line numbers go in as they are between quotes. Only the package carries code.root, so a
    // request for the function has to climb two levels to find it. The note has no code.path and
    // serves the refusal case.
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
    // EXPECT does not end the test, so a model that failed to parse is replaced by an empty one
    // instead of being dereferenced.
    return model ? std::move(*model) : core::model::Model{};
}

// Gives each test a folder with one source file of 20 numbered lines.
class CodeSource : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart, and the removal that
        // follows clears what an interrupted run with the same id left behind.
        folder_ = fs::temp_directory_path() / fmt::format("code-source-{}", ::getpid());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "src");
        std::ofstream file(folder_ / "src/app.py");
        // Windows line endings, so the replies expected below with a bare "\n" also show that the
        // carriage returns are dropped.
        for (int i = 1; i <= 20; ++i) file << "line " << i << "\r\n";
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Builds a new App for each call, so that one refused request cannot influence the next, and
    // returns the error text.
    std::string source_error(const core::model::Model& model, const std::string& element = "app#run") {
        App app(model);
        auto reply = call(app.dispatcher, "code_source", fmt::format(R"({{"element":"{}"}})", element));
        EXPECT_FALSE(reply.ok) << reply.body;
        return reply.body;
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it covers
    // everything a test does.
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
    // The link's own path is inside the scanned folder; only resolving it shows that it leads out.
    fs::create_symlink("/etc/passwd", folder_ / "src/link.py");
    ASSERT_TRUE(remember_scanned_root(folder_).has_value());
    struct Case {
        std::string root;
        std::string code_path;
        std::string element;
        std::string message;
    };
    const std::string root = folder_.string();
    // The cases follow the order of the checks. "/" exists, so it gets as far as the record of
    // scanned folders and fails there, while the missing folder already fails when it is resolved.
    // The absolute code path replaces the folder when the two are joined, and "../.." climbs out
    // of it. The last two are refused before the file system is touched.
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

// Takes over the folder and data home of CodeSource under a test name of its own.
class CodeScan : public CodeSource {};

TEST_F(CodeScan, MapsTheFolderIntoTheModelAndRemembersItsRoot) {
    // Adds one import and one call, the call to total inside report, which are the counts expected
    // of the stats below. With app.py from the fixture that makes two files.
    std::ofstream(folder_ / "src/orders.py") << "from src.app import run\n\ndef total(items):\n    return len(items)\n\n"
                                                "def report():\n    return total([])\n";
    App app(core::model::Model{});
    // Both forms of the options: an object, and the array [path, name, max_files, skip_tests].
    const auto reply = call_ok(app.dispatcher, "code_scan",
                               fmt::format(R"({{"options":[{},"Shop API",5000,false]}})",
                                           nlohmann::json(folder_.string()).dump()));
    EXPECT_EQ(keys_of(reply), (std::vector<std::string>{"imported", "stats"}));
    EXPECT_EQ(keys_of(reply["imported"]), (std::vector<std::string>{"snapshot", "summary", "stats", "files"}));
    EXPECT_EQ(reply["stats"]["files"], 2);
    EXPECT_EQ(reply["stats"]["calls"], 1);
    EXPECT_EQ(reply["stats"]["imports"], 1);
    EXPECT_EQ(reply["stats"]["languages"].dump(), R"({"Python":2})");
    {
        auto document = app.states.document.lock();
        // The name "Shop API" appears in the id as "shop-api", and the ids of files and functions
        // continue from it.
        const auto* package = core::model::find_element(document->model, "src:shop-api");
        ASSERT_NE(package, nullptr);
        // The root must come back as the folder that was passed in, since later source requests
        // start from it.
        EXPECT_EQ(package->properties.at("code.root"), folder_.string());
        EXPECT_NE(core::model::find_element(document->model, "src:shop-api/src/orders.py#report"), nullptr);
    }
    // The folder is now one this installation scanned, so its source can be shown.
    const auto source = call_ok(app.dispatcher, "code_source", R"({"element":"src:shop-api/src/orders.py#total"})");
    EXPECT_EQ(source["text"], "def total(items):\n    return len(items)");

    // The same folder under the same name, now with the options as an object and most of them left
    // out.
    const auto again = call_ok(app.dispatcher, "code_scan",
                               fmt::format(R"({{"options":{{"path":{},"name":"Shop API"}}}})",
                                           nlohmann::json(folder_.string()).dump()));
    EXPECT_EQ(again["stats"]["files"], 2);

    // The message shows the path without the spaces around it, so the path is trimmed before it is
    // used.
    EXPECT_EQ(call(app.dispatcher, "code_scan", R"({"options":{"path":"  /no/such/folder "}})").body,
              "/no/such/folder is not a folder");
    // Options without a path are refused.
    EXPECT_FALSE(call(app.dispatcher, "code_scan", R"({"options":{}})").ok);
}

// A door that sends as it goes (the browser's) gets an import's reply as its pieces, written as
// it sends them, which join to the reply any other reader gets whole; a plain reply stays text.
TEST_F(CodeScan, ItsReplyComesInPiecesToADoorThatSendsAsItGoes) {
    std::ofstream(folder_ / "src/orders.py") << "def total(items):\n    return len(items)\n";
    App app(core::model::Model{});
    // Turns the callback into a plain return value. The promise is shared with the callback, so it
    // stays alive for as long as either side needs it, and the callback stays copyable.
    const auto in_pieces = [&](std::string command, std::string args) {
        auto promise = std::make_shared<std::promise<platform::CommandReply>>();
        auto future = promise->get_future();
        app.dispatcher.invoke_in_pieces(std::move(command), std::move(args), [promise](platform::CommandReply reply) {
            promise->set_value(std::move(reply));
        });
        EXPECT_EQ(future.wait_for(std::chrono::seconds(120)), std::future_status::ready);
        return future.get();
    };
    const std::string options = fmt::format(R"({{"options":{{"path":{},"name":"Shop"}}}})", nlohmann::json(folder_.string()).dump());
    auto scanned = in_pieces("code_scan", options);
    ASSERT_TRUE(scanned.ok) << scanned.body;
    // The reply has either a body or pieces: here the body is empty and the text exists only once
    // the pieces are written.
    EXPECT_TRUE(scanned.body.empty());
    ASSERT_TRUE(scanned.pieces);
    std::string joined;
    scanned.pieces([&joined](std::string_view piece) {
        joined += piece;
        return true;
    });
    const auto reply = OrderedJson::parse(joined);
    EXPECT_EQ(keys_of(reply), (std::vector<std::string>{"imported", "stats"}));
    EXPECT_EQ(reply["stats"]["files"], 2);
    // The same document's snapshot, asked for now, is what the reply carried.
    const auto snapshot = call_ok(app.dispatcher, "snapshot");
    EXPECT_EQ(reply["imported"]["snapshot"].dump(), snapshot.dump());

    // The same command through the ordinary call comes back as one text with equal stats, so the
    // way of sending does not change the content.
    const auto again = call(app.dispatcher, "code_scan", options);
    ASSERT_TRUE(again.ok) << again.body;
    EXPECT_FALSE(again.pieces);
    EXPECT_EQ(OrderedJson::parse(again.body)["stats"], reply["stats"]);
    // This command does not write its reply as it is sent, so even a door that takes pieces gets
    // the text in the body.
    const auto plain = in_pieces("snapshot", "{}");
    EXPECT_TRUE(plain.ok);
    EXPECT_FALSE(plain.pieces);
    EXPECT_EQ(keys_of(OrderedJson::parse(plain.body)), keys_of(snapshot));
}

// One-line classes, functions and assignments with a secret in each: the code map of them holds
// no secret in any element, in the command's reply or in the saved document.
TEST_F(CodeScan, SecretsWrittenIntoOneLineDefinitionsStayOutOfTheModel) {
    struct Planted {
        const char* file;
        const char* source;
        const char* secret;
    };
    // One file for each language. The entry for keys.R holds the shared beginning of its two
    // secrets, so a single search finds either of them.
    const Planted planted[] = {
        {"Main.java", "class Main { static final String PASS = \"java-secret-99\"; }\n", "java-secret-99"},
        {"Vault.cs", "class Vault { const string Pass = \"cs-secret-12\"; }\n", "cs-secret-12"},
        {"D.kt", "object D { const val TOKEN = \"kt-secret-31\" }\n", "kt-secret-31"},
        {"Main.scala", "object Main { val Pass = \"scala-secret-41\" }\n", "scala-secret-41"},
        {"api.ts", "class Api { key = \"ts-secret-51\"; }\n", "ts-secret-51"},
        {"Box.swift", "class Box { let pass = \"swift-secret-61\" }\n", "swift-secret-61"},
        {"conf.php", "<?php class Conf { const PASS = \"php-secret-71\"; }\n", "php-secret-71"},
        {"keys.cpp", "class Keys { const char* pass = \"cpp-secret-81\"; };\n", "cpp-secret-81"},
        {"conf.rb", "class Conf; PASS = \"rb-secret-91\"; end\n", "rb-secret-91"},
        {"keys.R", "api_key <- \"r-secret-21\"\nlogin <- function(u) { pw <- \"r-secret-22\"; u }\n", "r-secret-2"},
        {"pass.js", "function pass() { return \"js-secret-17\"; }\n", "js-secret-17"},
        {"pass.go", "package keys\nfunc Pass() string { return \"go-secret-23\" }\n", "go-secret-23"},
        {"conf.py", "def connect(host, pw=\"py-secret-29\"):\n    return host\n", "py-secret-29"},
    };
    // Removes the fixture's app.py, so that the scan sees the planted files alone.
    fs::remove_all(folder_ / "src");
    fs::create_directories(folder_ / "src");
    for (const auto& each : planted) std::ofstream(folder_ / "src" / each.file) << each.source;
    App app(core::model::Model{});
    const auto reply = call(app.dispatcher, "code_scan",
                            fmt::format(R"({{"options":{{"path":{},"name":"Keys"}}}})", nlohmann::json(folder_.string()).dump()));
    ASSERT_TRUE(reply.ok) << reply.body;
    // Saved only after the scan, so the document is not among the scanned files; it goes away with
    // the folder in TearDown.
    const fs::path saved = folder_ / "keys.quav.json";
    const auto written = save_model_to(app.states, saved);
    ASSERT_TRUE(written.has_value()) << written.error();
    std::ifstream in(saved, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string elements;
    {
        auto document = app.states.document.lock();
        // More elements than files means that definitions were really mapped. Without this, an
        // empty map would pass the searches below.
        EXPECT_GT(document->model.elements.size(), std::size(planted));
        elements = core::model::model_to_json(document->model);
    }
    // Each secret is looked for in the model in memory, in the reply and in the saved file, since
    // a leak could occur in one and not in the others.
    for (const auto& each : planted) {
        EXPECT_EQ(elements.find(each.secret), std::string::npos) << each.file << "\n" << elements;
        EXPECT_EQ(reply.body.find(each.secret), std::string::npos) << each.file;
        EXPECT_EQ(file.find(each.secret), std::string::npos) << each.file;
    }
}

// The installed Python library: every file read except the generated topics table, the two file
// links left unread, and nothing that fails to parse. CPython's own parser, given the very files
// the scan parsed, is the measure for classes and functions: the tags must stay within half a
// percent of it.
TEST(CodeScanCorpus, PythonLibrary) {
    // The exact counts below belong to this installed library, so a machine without it fails here
    // with a clear message instead of with wrong numbers.
    const fs::path library = "/usr/lib/python3.11";
    ASSERT_TRUE(fs::is_directory(library)) << "no " << library;
    app::testing::DataHome home;
    std::vector<std::string> progress;
    // Calls the blocking half directly: there is no App and no merge, and the progress texts land
    // in a vector.
    auto result = run_code_scan({.path = library.string(), .name = std::nullopt, .skip_tests = false, .max_files = 5000},
                                [&](const std::string& text) { progress.push_back(text); });
    ASSERT_TRUE(result.has_value()) << core::model::fmt_core_error(result.error());
    // The 664 files are the 663 Python files and the one C file of the next check.
    EXPECT_EQ(result->stats.files, 664u);
    EXPECT_EQ(json::to_text(result->stats.languages, json::Layout::compact), R"({"C":1,"Python":663})");
    // The scan's own list of paths is handed over, so both parsers count the same files and a
    // difference can come only from how they read them.
    const auto ast = app::testing::python_ast_counts(QUAV_SOURCE_DIR, library, app::testing::scanned_paths(*result));
    ASSERT_TRUE(ast.has_value()) << "python3 could not count the definitions";
    EXPECT_EQ(ast->unparsed, std::vector<std::string>{});
    // The margin grows with the count: for 2000 classes it would be 10 either way.
    EXPECT_NEAR(static_cast<double>(result->stats.classes), static_cast<double>(ast->classes), ast->classes * 0.005);
    EXPECT_NEAR(static_cast<double>(result->stats.functions), static_cast<double>(ast->functions),
                ast->functions * 0.005);
    ASSERT_FALSE(result->stats.warnings.empty());
    // This note is the first warning because run_code_scan puts those about skipped files ahead of
    // the parser's own.
    EXPECT_EQ(result->stats.warnings.front(), "Skipped pydoc_data/topics.py (larger than 512 KB, probably generated).");
    for (const auto& warning : result->stats.warnings) EXPECT_FALSE(warning.starts_with("Could not parse")) << warning;
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), "Finding source files\u2026");
    EXPECT_EQ(progress[1], "Parsing 664 files\u2026");
    // Linking is the last step of the scan itself; the text about adding to the model is sent by
    // code_scan, which is not used here.
    EXPECT_EQ(progress.back(), "Linking calls, imports and inheritance\u2026");
}

// A sample's code map has no folder: its source comes from the sample's own table.
TEST(CodeSourceOfASample, ReadsTheSamplesFileAndCodeExamplesListsTheSamples) {
    app::testing::DataHome home;
    App app(sample_for_name("code").value());
    const auto reply = call_ok(app.dispatcher, "code_source",
                               R"({"element":"src:order-service/orders/notifications.py#send_email"})");
    // The sample's package has no code.root, so the request takes the branch that finds the text
    // by the top element's id and the file's path.
    EXPECT_EQ(reply.dump(), R"j({"path":"orders/notifications.py","start":11,"text":"def send_email(customer_id, text):\n    return (customer_id, text)"})j");
    const auto examples = call_ok(app.dispatcher, "code_examples");
    ASSERT_TRUE(examples.is_array());
    ASSERT_FALSE(examples.empty());
    EXPECT_EQ(examples[0].dump(), R"({"id":"order-service","name":"Order service","languages":"Python, TypeScript",)"
                                  R"("description":"A Python order back end and a TypeScript shop front end: services, a )"
                                  R"(repository, notifications and shared config.","files":10})");
    ASSERT_EQ(examples.size(), 16u);
    EXPECT_EQ(examples[15].dump(), R"({"id":"forecast-r","name":"Sales forecast","languages":"R",)"
                                   R"("description":"An R analysis that loads, cleans and forecasts monthly sales, )"
                                   R"(split across scripts.","files":4})");
    // Adds the file counts over all samples, so a file gained or lost in any of them shows up even
    // though only the first and last are compared in full.
    std::uint64_t files = 0;
    for (const auto& example : examples) files += example["files"].get<std::uint64_t>();
    EXPECT_EQ(files, 84u);
}

TEST(SourceLines, TakesAtMost400LinesFromAReadableFirstLine) {
    EXPECT_EQ(source_lines("a\r\nb\nc\n", 2, 9), "b\nc");
    // A first line past the end gives no text, while a last line before the first still gives the
    // first line, as the next check shows.
    EXPECT_EQ(source_lines("a\nb", 5, std::nullopt), "");
    EXPECT_EQ(source_lines("a\nb\nc", 3, 1), "c");
    std::string many;
    for (int i = 1; i <= 1000; ++i) many += std::to_string(i) + "\n";
    const auto taken = source_lines(many, 1, std::nullopt);
    // 399 newlines between lines make 400 lines out of the 1000 available.
    EXPECT_EQ(std::count(taken.begin(), taken.end(), '\n'), 399);
    EXPECT_EQ(read_line_number("+12"), 12u);
    // The last one has 20 digits and exceeds the largest unsigned 64-bit number, about 1.8 times
    // 10 to the 19th; the others are empty, signed or not digits to the end.
    for (const char* unreadable : {"", "+", "-", "-3", "1x", "99999999999999999999"}) {
        EXPECT_EQ(read_line_number(unreadable), std::nullopt) << unreadable;
    }
}

TEST(RepoCache, CountsRepositoriesAndBytesThenClearsEvenReadOnlyFiles) {
    app::testing::DataHome home;
    App app;
    // Asked before the cache folder exists, which must count as empty and not as an error.
    EXPECT_EQ(call_ok(app.dispatcher, "repo_cache_info").dump(), R"({"repositories":0,"bytes":0})");
    const auto cache = repo_cache_dir().value();
    fs::create_directories(cache / "a/objects");
    fs::create_directories(cache / "b");
    std::ofstream(cache / "a/objects/pack") << "12345";
    // Takes the write mark from the file and then from its folder, as in a real clone. The folder
    // has to come second, and it keeps its read and search marks so that its content can still be
    // listed and measured.
    fs::permissions(cache / "a/objects/pack", fs::perms::owner_read);
    fs::permissions(cache / "a/objects", fs::perms::owner_read | fs::perms::owner_exec);
    // The two direct folders count as repositories, and the 5 bytes are the content of pack alone:
    // folders add nothing of their own.
    EXPECT_EQ(call_ok(app.dispatcher, "repo_cache_info").dump(), R"({"repositories":2,"bytes":5})");
    EXPECT_EQ(call(app.dispatcher, "repo_cache_clear").body, "null");
    EXPECT_FALSE(fs::exists(cache));
    // The folder is already gone, and the reply is still null.
    EXPECT_EQ(call(app.dispatcher, "repo_cache_clear").body, "null");
}

} // namespace
} // namespace quav::app::commands
