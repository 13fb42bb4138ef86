/*
 * Drives the three repository commands through an App's dispatcher and checks the JSON replies,
 * the model they leave behind and what local servers logged. The remote scan tests build small git
 * repositories on disk, serve bare clones of them over http or the git protocol, and scan them
 * once or more, so that both the first download and a later update are exercised. The local scan
 * tests write a folder, scan it and read the notes in the reply. The listing tests share one
 * replaying server, which the service base addresses point at for as long as the suite runs, and
 * count the requests in its log. One test calls the join of connections and code structure
 * directly, with hand-made elements and no git.
 */
#include "app/commands/repo_commands.hpp"

#include "app/app_test_support.hpp"
#include "app/background_server_test_support.hpp"
#include "app/connectors/repo/repo_listing.hpp"
#include "platform/http_client.hpp"
#include "app/commands/code_commands.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "base/base64.hpp"
#include "base/child_process.hpp"
#include "base/unicode_text.hpp"
#include "core/model/lookup.hpp"
#include "core/repo/remote_repository.hpp"
#include "base/test_source_dir.hpp"
#include "support/scoped_environment.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quav::app::commands {
namespace {

namespace fs = std::filesystem;
using testing::App;
using testing::call;
using testing::call_ok;

// The identity and the first branch's name go in as "-c" settings, so commits work on a machine
// with no git configuration and the branch is "main" wherever the tests name it. A failure is
// recorded without ending the test: a git that could not be run gives an empty string, a non-zero
// exit still gives its output. The output keeps its final newline, so callers that compare it trim
// it first.
std::string git(const fs::path& folder, std::vector<std::string> arguments) {
    std::vector<std::string> all{
        "-C", folder.string(),          "-c", "user.name=Test", "-c", "user.email=test@example.com",
        "-c", "init.defaultBranch=main"};
    // The caller's words come last because git takes "-C" and "-c" only before the subcommand:
    // {"add", "-A"} ends up behind all the settings.
    all.insert(all.end(), arguments.begin(), arguments.end());
    const auto result = base::run_child_process({.program = "git", .arguments = std::move(all)});
    EXPECT_TRUE(result && result->exit_code == 0) << (result ? result->error_output : result.error().message());
    return result ? result->output : std::string();
}

// Missing parent folders are made on the way, so "api/src/Api.java" needs no preparation. An
// existing file is replaced, which the tests use to change a tracked file. Binary mode keeps the
// bytes as given.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A file that does not exist reads as an empty string and not as a failure. The fetch counts below
// rely on this when a server has not written its log yet.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using app::testing::BackgroundServer;

// Wraps the path for a shell command line, so spaces in it are harmless. The path itself must hold
// no single quote, which would end the quoting early.
std::string quoted(const fs::path& path) { return fmt::format("'{}'", path.string()); }

class RemoteScan : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and a random number together keep tests that run side by side in
        // different folders.
        folder_ = fs::temp_directory_path() / fmt::format("quav-remote-{}-{}", ::getpid(), std::random_device{}());
        fs::create_directories(folder_ / "repos");
        work_ = folder_ / "work";
        fs::create_directories(work_);
        git(work_, {"init", "-q"});
        // This manifest at the root and the pom.xml under api/ make the two projects that the
        // replies count.
        write(work_ / "package.json", R"({"name":"shop"})");
        write(work_ / "api/pom.xml", "<project><artifactId>api</artifactId></project>");
        write(work_ / "api/src/Api.java", "class Api { String u = \"https://pay.partner.io/v1\"; }\n");
        // One connection string yields three levels of element: the server "host:sql1.corp.net",
        // the database "sqldb:sql1.corp.net/shop" and its schema. The ids are in lower case
        // although the database is written "Shop" here.
        write(work_ / "appsettings.json",
              R"({"ConnectionStrings": {"Shop": "Server=sql1.corp.net;Database=Shop;Password=x"}})");
        write(work_ / "notebooks/sales.py",
              "# Databricks notebook source\ndf = spark.read.table('main.sales.orders')\n");
        // The line breaks matter: the EXEC stands on the third line, and the test expects the
        // evidence "src/Orders.cs:3" for it.
        write(work_ / "src/Orders.cs", "class Orders {\n  string q = \"SELECT * FROM dbo.Orders\";\n"
                                       "  string p = \"EXEC dbo.LoadOrders @day = 1\";\n}\n");
        git(work_, {"add", "-A"});
        git(work_, {"commit", "-q", "-m", "first"});
        // The clone is bare because git by default refuses a push to the branch that a repository
        // has checked out, and the update test pushes to "main" here.
        git(folder_, {"clone", "-q", "--bare", work_.string(), (folder_ / "repos/shop.git").string()});
        log_ = folder_ / "server.log";
        fake_bin_ = folder_ / "bin";
        // A GitHub CLI that records that it was asked.
        write(fake_bin_ / "gh", "#!/bin/sh\necho asked >> " + quoted(folder_ / "gh-asked") + "\necho ghtoken\n");
        // Without the execute permission the PATH search would pass over this file and go on to a
        // GitHub CLI installed on the machine.
        fs::permissions(fake_bin_ / "gh", fs::perms::owner_all);
        // The old value is kept for two uses: it follows the fake folder in the new PATH, so git
        // and node are still found, and TearDown puts it back.
        if (const char* path = std::getenv("PATH")) old_path_ = path;
        ::setenv("PATH", (fake_bin_.string() + ":" + old_path_).c_str(), 1);
    }
    // The two git variables are cleared for every test, although one test sets them, so that a
    // test which stops early cannot leave them to the next. Clearing a variable that is not set
    // does nothing.
    void TearDown() override {
        ::setenv("PATH", old_path_.c_str(), 1);
        ::unsetenv("GIT_DIR");
        ::unsetenv("GIT_WORK_TREE");
        // Runs after the test body, whose local server objects are gone by then.
        fs::remove_all(folder_);
    }

    // "exec" puts node in the place of the shell, so no shell process stays between the test and
    // the server. The server gets the folder to serve, the log to write and the token to accept,
    // in this order. The caller owns the server and keeps it for as long as it scans.
    std::unique_ptr<BackgroundServer> serve_http(const std::string& token) {
        return std::make_unique<BackgroundServer>(fmt::format("exec node {}/tests/support/git_http_server.mjs {} {} {}",
                                                              QUAV_SOURCE_DIR, quoted(folder_ / "repos"), quoted(log_),
                                                              token));
    }

    // `extra` is pasted in directly behind the auth object, so it is either empty or starts with a
    // comma, as in ,"branch":"main". The doubled braces are fmt's way of writing a single one.
    std::string request(int port, const std::string& extra) const {
        return fmt::format(
            R"({{"request":{{"url":"http://127.0.0.1:{}/shop.git","auth":{{"method":"token","token":"{}"}}{}}}}})",
            port, token_, extra);
    }

    // Declared ahead of the paths, so it is in place before SetUp runs and outlives TearDown.
    app::testing::DataHome home_;
    // Each run's own: the server looks for it in every process's command line, and a test
    // running beside this one holds a token of its own there.
    std::string token_ = fmt::format("tok-{}-{}", ::getpid(), std::random_device{}());
    fs::path folder_;
    fs::path work_;
    fs::path log_;
    fs::path fake_bin_;
    std::string old_path_;
};

// Takes the document's lock itself and gives it up on return. The pointer leads into the model, so
// it is to be read before another command changes the model. An id that is not there gives null,
// which the tests also use to prove that something was not created.
const core::model::Element* find(App& app, const std::string& id) {
    auto document = app.states.document.lock();
    return core::model::find_element(document->model, id);
}

// The first scan downloads the repository, the second updates the copy after a push. Between them
// the test looks at the elements, the evidence on the relationships and the sign-in header that
// the server logged.
TEST_F(RemoteScan, MapsARepositoryServedOverHttpAndUpdatesItAfterAPush) {
    const auto server = serve_http(token_);
    ASSERT_GT(server->port(), 0);
    App app(core::model::Model{});
    const auto reply = call_ok(app.dispatcher, "repo_remote_scan", request(server->port(), ""));
    EXPECT_EQ(reply["repo"]["provider"], "other");
    EXPECT_EQ(reply["repo"]["name"], "shop");
    // The address on a plain git server has no project level, so the field is present but null.
    EXPECT_TRUE(reply["repo"]["project"].is_null());
    EXPECT_EQ(reply["projects"], 2);
    EXPECT_EQ(reply["branch"], "main");
    // The reply carries the abbreviated commit, so it is compared with the output of "rev-parse
    // --short" once the newline is trimmed off.
    const std::string head = git(folder_ / "repos/shop.git", {"rev-parse", "--short", "HEAD"});
    EXPECT_EQ(reply["commit"], std::string(base::trim_white_space(head)));
    // The statistics come with the code structure, which this request leaves on. A scan with
    // "structure":false answers null here, as the git daemon test below checks.
    EXPECT_FALSE(reply["stats"].is_null());

    const std::string repository = fmt::format("code:other/127.0.0.1:{}/shop", server->port());
    const auto* system = find(app, repository);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->technology, "Git repository");
    // The folder of the downloaded copy must not reach the model. The element names the remote
    // address in "code.repo" instead.
    EXPECT_FALSE(system->properties.contains("path"));
    EXPECT_EQ(system->properties.at("code.repo"), fmt::format("http://127.0.0.1:{}/shop.git", server->port()));
    for (const char* id :
         {"uc:main.sales.orders", "host:sql1.corp.net", "sqldb:sql1.corp.net/shop", "sqlschema:sql1.corp.net/shop.dbo",
          "sqlobj:sql1.corp.net/shop.dbo.orders", "sqlobj:sql1.corp.net/shop.dbo.loadorders", "host:pay.partner.io"})
        EXPECT_NE(find(app, id), nullptr) << id;
    {
        // The block keeps the lock only while the relationships are read, so it is free again
        // before the next command needs the document.
        auto document = app.states.document.lock();
        bool triggers = false;
        for (const auto& relationship : document->model.relationships) {
            // The EXEC in Orders.cs calls the procedure, which makes this a "triggers"
            // relationship with the procedure as its target. The evidence is the file and the
            // line, counted from one.
            if (relationship->kind == core::vocabulary::RelKind::triggers &&
                relationship->target == "sqlobj:sql1.corp.net/shop.dbo.loadorders") {
                triggers = true;
                EXPECT_EQ(relationship->properties.at("lineage.evidence"), "src/Orders.cs:3");
            }
        }
        // Without the flag the loop would also pass if no such relationship existed, since the
        // evidence check inside it would not run.
        EXPECT_TRUE(triggers);
        // The notebook's header is its first line, so the read stands on the second.
        const auto read = std::ranges::find_if(document->model.relationships, [](const auto& relationship) {
            // For a read the table is the source and the code the target, following the data.
            return relationship->source == "uc:main.sales.orders" &&
                   relationship->properties.contains("lineage.evidence");
        });
        // Fatal, because the next line dereferences the iterator.
        ASSERT_NE(read, document->model.relationships.end());
        EXPECT_EQ((*read)->properties.at("lineage.evidence"), "notebooks/sales.py:2");
    }
    // The token travelled in the header git was told of through its environment, never in a
    // command line.
    const std::string log = read(log_);
    // The token travels as the password of the user name "git", in the form that basic sign-in
    // prescribes: the base64 of "git:", followed by the token.
    const std::string basic = "Basic " + base::encode_base64("git:" + token_);
    // The brackets behind the header hold what the server found when it looked for the token in
    // the command lines. An empty pair means that it found none.
    EXPECT_NE(log.find(basic + " []"), std::string::npos) << log;
    EXPECT_EQ(log.find(basic + " [1"), std::string::npos) << log;

    // A push deletes the C# file; the re-run fetches it and the file's code element turns stale.
    fs::remove(work_ / "src/Orders.cs");
    // "-a" stages the deletion of the tracked file, so no separate "git rm" or "git add" is
    // needed.
    git(work_, {"commit", "-q", "-a", "-m", "second"});
    // The push goes to the bare repository by its path on disk and not through the http server, so
    // it needs no sign-in.
    git(work_, {"push", "-q", (folder_ / "repos/shop.git").string(), "main"});
    const auto again = call_ok(app.dispatcher, "repo_remote_scan", request(server->port(), ""));
    EXPECT_NE(again["commit"], reply["commit"]);
    // A re-sync goes to review: the summary shows what turned stale.
    const auto& summary = again["imported"]["summary"];
    EXPECT_EQ(summary["stale"], 5);
    bool removed = false;
    for (const auto& change : summary["changes"]["removed"])
        removed = removed || change["id"] == fmt::format("src:127-0-0-1-{}-shop/src/Orders.cs", server->port());
    EXPECT_TRUE(removed) << summary.dump();
}

// Each request here must fail, and the side effects show how early. The marker file would exist if
// git had obeyed an option hidden in a branch name, "gh-asked" if the GitHub CLI had been run, and
// the server's log if a request had gone out.
TEST_F(RemoteScan, RefusesOptionLikeBranchesForeignCliTokensAndWrongTokens) {
    const auto server = serve_http(token_);
    App app(core::model::Model{});
    const fs::path marker = folder_ / "X";
    // A branch that starts with a dash would be read by git as an option, and "--upload-pack"
    // names a program to run. The message shows that the name itself is refused, before it can
    // become an argument.
    const auto option =
        call(app.dispatcher, "repo_remote_scan",
             request(server->port(), fmt::format(R"(,"branch":"--upload-pack=touch {}")", marker.string())));
    EXPECT_FALSE(option.ok);
    EXPECT_NE(option.body.find("is not a branch name"), std::string::npos) << option.body;
    // The same text, this time as part of a web address: what follows "/tree/" is the branch. Its
    // "touch X" names a relative path, so the check further down looks in the current folder.
    const auto in_address = call(app.dispatcher, "repo_remote_scan",
                                 R"({"request":{"url":"https://github.com/acme/x/tree/--upload-pack=touch X"}})");
    EXPECT_FALSE(in_address.ok);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(fs::exists("X"));

    // A token of the GitHub CLI belongs to GitHub, and this address is the loopback server. The
    // refusal must come before the CLI is asked and before the server is contacted, which the two
    // missing files prove.
    const auto foreign =
        call(app.dispatcher, "repo_remote_scan",
             fmt::format(R"({{"request":{{"url":"http://127.0.0.1:{}/shop.git","auth":{{"method":"github_cli"}}}}}})",
                         server->port()));
    EXPECT_FALSE(foreign.ok);
    EXPECT_NE(foreign.body.find("only to GitHub"), std::string::npos) << foreign.body;
    EXPECT_FALSE(fs::exists(folder_ / "gh-asked"));
    EXPECT_FALSE(fs::exists(log_)) << read(log_);
    // The scan's keys are set aside before they are read, so its sign-in may name the way by
    // number: 3 is the GitHub CLI, refused for this host as above; past the last it is refused.
    const auto numbered = call(
        app.dispatcher, "repo_remote_scan",
        fmt::format(R"({{"request":{{"url":"http://127.0.0.1:{}/shop.git","auth":{{"method":3}}}}}})", server->port()));
    EXPECT_NE(numbered.body.find("only to GitHub"), std::string::npos) << numbered.body;
    // The numbers follow the order git, token, azure_cli, github_cli, counted from zero, so 0 to 3
    // are valid and 4 is the first one past the end.
    EXPECT_EQ(call(app.dispatcher, "repo_remote_scan",
                   fmt::format(R"({{"request":{{"url":"http://127.0.0.1:{}/shop.git","auth":{{"method":4}}}}}})",
                               server->port()))
                  .body,
              "invalid args `request` for command `repo_remote_scan`: invalid value: an integer, expected variant "
              "index 0 <= i < 4");
    // The method is known but its token is absent, so reading the request fails and the server's
    // log is still missing afterwards.
    EXPECT_EQ(call(app.dispatcher, "repo_remote_scan",
                   fmt::format(R"({{"request":{{"url":"http://127.0.0.1:{}/shop.git","auth":{{"method":"token"}}}}}})",
                               server->port()))
                  .body,
              "invalid args `request` for command `repo_remote_scan`: missing field `token`");
    EXPECT_FALSE(fs::exists(log_)) << read(log_);

    const auto plain_http =
        call(app.dispatcher, "repo_remote_scan", R"({"request":{"url":"http://git.corp.net/shop.git"}})");
    EXPECT_FALSE(plain_http.ok);

    // The first request in this test that is meant to reach the server. The token has the right
    // form but the wrong value, so the refusal comes back through git.
    const auto wrong =
        call(app.dispatcher, "repo_remote_scan",
             fmt::format(
                 R"({{"request":{{"url":"http://127.0.0.1:{}/shop.git","auth":{{"method":"token","token":"NOPE"}}}}}})",
                 server->port()));
    EXPECT_FALSE(wrong.ok);
    EXPECT_NE(wrong.body.find("sign-in failed: git could not sign in"), std::string::npos) << wrong.body;

    // "x" is no repository address either, yet the answer is about the choice of parts: with both
    // switched off that message takes precedence.
    EXPECT_EQ(
        call(app.dispatcher, "repo_remote_scan", R"({"request":{"url":"x","structure":false,"connections":false}})")
            .body,
        "choose what to map: code structure, connections, or both");
}

// Two servers, each with a bare repository api.git under a path of its own and code of its own.
// Each scan reports its own commit and each server sees its own fetch, also when a copy of the
// other repository already lies where the second one would go, and on every later update.
TEST_F(RemoteScan, RepositoriesOfOneNameOnTwoServersKeepCopiesOfTheirOwn) {
    // What one server stands for: the path it serves without ".git", the code in it, its folder,
    // its log, the short commit and the full address. The server object ends with the test, also
    // when an assertion leaves early. Separate logs are what lets a fetch be put down to one
    // server.
    struct Side {
        std::string path;
        std::string code;
        fs::path root;
        fs::path log;
        std::unique_ptr<BackgroundServer> server;
        std::string head;
        std::string url;
    };
    // The last path segment is "api" for both. The differing code gives the two repositories
    // different commits.
    Side sides[2] = {{.path = "x/api", .code = "def alpha():\n    return 1\n"},
                     {.path = "y/api", .code = "def beta():\n    return 2\n"}};
    for (std::size_t i = 0; i < 2; ++i) {
        Side& side = sides[i];
        const fs::path source = folder_ / fmt::format("source-{}", i);
        fs::create_directories(source);
        git(source, {"init", "-q"});
        write(source / "requirements.txt", "requests\n");
        write(source / "app.py", side.code);
        git(source, {"add", "-A"});
        git(source, {"commit", "-q", "-m", side.path});
        side.root = folder_ / fmt::format("served-{}", i);
        git(folder_, {"clone", "-q", "--bare", source.string(), (side.root / (side.path + ".git")).string()});
        // Read from the bare clone, since that is what the scan downloads.
        side.head = std::string(base::trim_white_space(git(side.root / (side.path + ".git"), {"rev-parse", "--short", "HEAD"})));
        side.log = folder_ / fmt::format("server-{}.log", i);
        side.server = std::make_unique<BackgroundServer>(fmt::format("exec node {}/tests/support/git_http_server.mjs {} {} {}",
                                                                     QUAV_SOURCE_DIR, quoted(side.root),
                                                                     quoted(side.log), token_));
        ASSERT_GT(side.server->port(), 0);
        side.url = fmt::format("http://127.0.0.1:{}/{}.git", side.server->port(), side.path);
    }
    // If the commits were equal, the later comparison could not tell whether a scan had used the
    // wrong copy, so the test stops here.
    ASSERT_NE(sides[0].head, sides[1].head);

    // A copy of the first repository where the second one's copy goes.
    const auto cache = repo_cache_dir();
    ASSERT_TRUE(cache.has_value()) << core::model::fmt_core_error(cache.error());
    // The address is resolved the way a request's address is, so that the folder name computed
    // from it below is the one where the second repository's copy belongs.
    const auto second = core::repo::resolve_remote_repository(sides[1].url);
    ASSERT_TRUE(second.has_value());
    fs::create_directories(*cache);
    // The planted copy is a proper clone, but of the first repository. A scan that trusted the
    // folder's name alone would update it from the first one and report that commit for the
    // second.
    git(folder_, {"clone", "-q", (sides[0].root / "x/api.git").string(),
                  (*cache / core::repo::repo_cache_folder_name(*second, std::nullopt)).string()});

    App app(core::model::Model{});
    // Counts the requests that name this repository, by searching the log for "/x/api.git/" or
    // "/y/api.git/". The search goes on one character after each hit. A log that does not exist
    // yet counts as zero.
    auto fetches = [](const Side& side) {
        const std::string log = read(side.log);
        std::size_t count = 0;
        for (std::size_t at = log.find("/" + side.path + ".git/"); at != std::string::npos;
             at = log.find("/" + side.path + ".git/", at + 1))
            ++count;
        return count;
    };
    // In the first round the copies are made, and the second address meets the planted clone. In
    // the second round both copies exist and are only updated.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < 2; ++i) {
            const Side& side = sides[i];
            // 1 - i picks the other side: 0 gives 1 and 1 gives 0.
            const Side& other = sides[1 - i];
            // Both counts are taken before the call, because the logs keep growing over all
            // rounds.
            const std::size_t before = fetches(side);
            const std::size_t other_before = fetches(other);
            const auto reply = call_ok(
                app.dispatcher, "repo_remote_scan",
                fmt::format(R"({{"request":{{"url":"{}","auth":{{"method":"token","token":"{}"}}}}}})", side.url, token_));
            EXPECT_EQ(reply["commit"], side.head) << side.path << " in round " << round;
            // Only growth is asked for, since a single fetch over http takes more than one
            // request. The other server's count, in contrast, must stay exactly the same.
            EXPECT_GT(fetches(side), before) << side.path << " in round " << round;
            EXPECT_EQ(fetches(other), other_before) << side.path << " in round " << round;
            // The check below needs to run just once, directly after the very first scan.
            if (round > 0 || i > 0) continue;
            // The root project is the repository's, whatever the folder of its copy is called.
            const auto* root = find(app, fmt::format("code:other/127.0.0.1:{}/x/api/.", sides[0].server->port()));
            // The root project's id ends in "/.", the dot standing for the repository's own
            // folder. Its name has to be "api", taken from the repository.
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->name, "api");
        }
    }
}

// Two repositories of one name under two paths of one server: each scan keeps a tree of its own,
// and neither turns the other's files stale.
TEST_F(RemoteScan, RepositoriesOfOneNameUnderTwoPathsKeepTreesOfTheirOwn) {
    // The two repositories end up at a/x/api.git and b/x/api.git, so their last two path segments
    // are equal and only the first differs.
    const fs::path served = folder_ / "served";
    for (const std::string side : {"a", "b"}) {
        const fs::path source = folder_ / ("source-" + side);
        fs::create_directories(source);
        git(source, {"init", "-q"});
        // Each repository has a file of its own and one that both share. The file of its own would
        // turn stale if the other scan wrote to the same tree, and the shared one would be merged.
        const std::string only = side == "a" ? "OnlyA" : "OnlyB";
        write(source / (only + ".java"), "class " + only + " { int v; }\n");
        write(source / "Shared.java", "class Shared {}\n");
        git(source, {"add", "-A"});
        git(source, {"commit", "-q", "-m", side});
        git(folder_, {"clone", "-q", "--bare", source.string(), (served / side / "x/api.git").string()});
    }
    const auto server = std::make_unique<BackgroundServer>(fmt::format(
        "exec node {}/tests/support/git_http_server.mjs {} {} {}", QUAV_SOURCE_DIR, quoted(served), quoted(log_), token_));
    ASSERT_GT(server->port(), 0);
    App app(core::model::Model{});
    // With one common tree the scan of "b" in round 0 would already report OnlyA.java as stale.
    // The second round repeats the check for "a", after "b" has been scanned.
    for (int round = 0; round < 2; ++round) {
        for (const std::string side : {"a", "b"}) {
            const auto reply = call_ok(app.dispatcher, "repo_remote_scan",
                                       fmt::format(R"({{"request":{{"url":"http://127.0.0.1:{}/{}/x/api.git",)"
                                                   R"("auth":{{"method":"token","token":"{}"}}}}}})",
                                                   server->port(), side, token_));
            EXPECT_EQ(reply["imported"]["summary"]["stale"], 0) << side << " in round " << round << ": " << reply.dump();
        }
    }
    // The whole path goes into the key: for port 8080 the two trees begin with
    // "src:127-0-0-1-8080-a-x-api/" and "src:127-0-0-1-8080-b-x-api/".
    const std::string prefix = fmt::format("src:127-0-0-1-{}", server->port());
    for (const char* id : {"-a-x-api/OnlyA.java", "-a-x-api/Shared.java", "-b-x-api/OnlyB.java", "-b-x-api/Shared.java"})
        EXPECT_NE(find(app, prefix + id), nullptr) << prefix << id;
    // The absence matters as much as the presence above: a file of the second repository must not
    // appear in the first one's tree.
    EXPECT_EQ(find(app, prefix + "-a-x-api/OnlyB.java"), nullptr);
}

// A plain git server tells x.git from X.git, while the model keeps its ids in lower case: the
// second is refused before git runs, in words naming both, rather than merged into the first's
// elements; the first is scanned again as before. A scheme written in capitals is read as that
// scheme and handed to git in lower case.
TEST_F(RemoteScan, RepositoriesWhoseNamesDifferOnlyByCaseAreNotMerged) {
    const fs::path served = folder_ / "served";
    for (const std::string name : {"x", "X"}) {
        // The suffix makes the two source folders differ by more than the case of a letter.
        const fs::path source = folder_ / ("source-" + name + (name == "X" ? "-upper" : ""));
        fs::create_directories(source);
        git(source, {"init", "-q"});
        // The file names say which repository was scanned, since the ids are not a guide where
        // only the case differs.
        write(source / (name == "x" ? "Lower.java" : "Upper.java"), "class " + name + " { int v; }\n");
        git(source, {"add", "-A"});
        git(source, {"commit", "-q", "-m", name});
        git(folder_, {"clone", "-q", "--bare", source.string(), (served / (name + ".git")).string()});
    }
    ASSERT_TRUE(fs::exists(served / "x.git") && fs::exists(served / "X.git"));
    const auto server = std::make_unique<BackgroundServer>(fmt::format(
        "exec node {}/tests/support/git_http_server.mjs {} {} {}", QUAV_SOURCE_DIR, quoted(served), quoted(log_), token_));
    ASSERT_GT(server->port(), 0);
    App app(core::model::Model{});
    // Returns the plain reply and does not insist on success, because one of the scans has to be
    // refused.
    const auto scan = [&](std::string_view url) {
        return call(app.dispatcher, "repo_remote_scan",
                    fmt::format(R"({{"request":{{"url":"{}","auth":{{"method":"token","token":"{}"}}}}}})", url, token_));
    };
    const std::string lower = fmt::format("http://127.0.0.1:{}/x.git", server->port());
    const std::string upper = fmt::format("http://127.0.0.1:{}/X.git", server->port());
    // Only the scheme is in capitals here. The reply and "code.repo" must both show the address
    // with "http", which is the text held in `lower`.
    const auto first = scan(fmt::format("HTTP://127.0.0.1:{}/x.git", server->port()));
    ASSERT_TRUE(first.ok) << first.body;
    EXPECT_NE(first.body.find(fmt::format(R"("url":"{}")", lower)), std::string::npos) << first.body;
    const std::string repository = fmt::format("code:other/127.0.0.1:{}/x", server->port());
    ASSERT_NE(find(app, repository), nullptr);
    EXPECT_EQ(find(app, repository)->properties.at("code.repo"), lower);

    // The path /X would give the id that /x already has. The stored "code.repo" tells the two
    // apart, which is why the message can name both addresses.
    const auto second = scan(upper);
    ASSERT_FALSE(second.ok);
    EXPECT_EQ(second.body, fmt::format("'{}' differs from '{}', already in the model, only in the case of its letters, "
                                          "and the model keeps one id for both ({}): the scan was not run, rather than "
                                          "merge it into the elements of the other",
                                          upper, lower, repository));
    // The refusal leaves everything as it was: the element still names the first address, and no
    // file of the second repository was added.
    EXPECT_EQ(find(app, repository)->properties.at("code.repo"), lower);
    const std::string prefix = fmt::format("src:127-0-0-1-{}-x/", server->port());
    EXPECT_NE(find(app, prefix + "Lower.java"), nullptr);
    EXPECT_EQ(find(app, prefix + "Upper.java"), nullptr);
    // The refused scan must not stand in the way of the first repository, which is still
    // recognised as the one in the model.
    const auto again = scan(lower);
    EXPECT_TRUE(again.ok) << again.body;
}

// Two repositories at one path on two ports of one host are two: each scan keeps a tree of its
// own, keyed by the port. One repository under two spellings of its path is one: its second
// address finds the tree and the copy of the first.
TEST_F(RemoteScan, RepositoriesOfOnePathOnTwoPortsKeepTreesOfTheirOwn) {
    // The name of the class that only this side has, and the server that hands it out. Everything
    // else about the two sides is the same, apart from the port.
    struct Side {
        std::string only;
        std::unique_ptr<BackgroundServer> server;
    };
    Side sides[2] = {{.only = "OnlyA"}, {.only = "OnlyB"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const fs::path source = folder_ / fmt::format("source-{}", i);
        fs::create_directories(source);
        git(source, {"init", "-q"});
        write(source / (sides[i].only + ".java"), "class " + sides[i].only + " { int v; }\n");
        write(source / "Shared.java", "class Shared {}\n");
        git(source, {"add", "-A"});
        git(source, {"commit", "-q", "-m", sides[i].only});
        const fs::path served = folder_ / fmt::format("served-{}", i);
        // The path has three segments, which gives the scan something to shorten in the two other
        // spellings further down.
        git(folder_, {"clone", "-q", "--bare", source.string(), (served / "cgi-bin/git/x.git").string()});
        sides[i].server = std::make_unique<BackgroundServer>(
            fmt::format("exec node {}/tests/support/git_http_server.mjs {} {} {}", QUAV_SOURCE_DIR, quoted(served),
                        quoted(folder_ / fmt::format("server-{}.log", i)), token_));
        ASSERT_GT(sides[i].server->port(), 0);
    }
    App app(core::model::Model{});
    const auto scan = [&](const std::string& url) {
        return call_ok(app.dispatcher, "repo_remote_scan",
                       fmt::format(R"({{"request":{{"url":"{}","auth":{{"method":"token","token":"{}"}}}}}})", url, token_));
    };
    // Counts the elements of the code structure by their id prefix. The lock is released on
    // return, so the lambda may be called between scans.
    const auto count_sources = [&] {
        auto document = app.states.document.lock();
        return std::ranges::count_if(document->model.elements, [](const auto& e) { return e->id.starts_with("src:"); });
    };
    // With trees keyed by host and path alone, the second server's scan would turn OnlyA.java
    // stale. The second round makes sure that updates stay apart as well.
    for (int round = 0; round < 2; ++round) {
        for (const Side& side : sides) {
            const auto reply = scan(fmt::format("http://127.0.0.1:{}/cgi-bin/git/x.git", side.server->port()));
            EXPECT_EQ(reply["imported"]["summary"]["stale"], 0) << side.only << " in round " << round << ": " << reply.dump();
        }
    }
    for (std::size_t i = 0; i < 2; ++i) {
        // The port is part of the key: for port 8080 the prefix is
        // "src:127-0-0-1-8080-cgi-bin-git-x/".
        const std::string prefix = fmt::format("src:127-0-0-1-{}-cgi-bin-git-x/", sides[i].server->port());
        EXPECT_NE(find(app, prefix + sides[i].only + ".java"), nullptr) << prefix;
        EXPECT_NE(find(app, prefix + "Shared.java"), nullptr) << prefix;
        EXPECT_EQ(find(app, prefix + sides[1 - i].only + ".java"), nullptr) << prefix;
        EXPECT_NE(find(app, fmt::format("code:other/127.0.0.1:{}/cgi-bin/git/x", sides[i].server->port())), nullptr);
    }
    // Taken before the other spellings are scanned, as the number that must not grow.
    const auto sources = count_sources();
    // Both spellings resolve to /cgi-bin/git/x.git: ".." takes back "sub", and "." stands for the
    // folder it is in. If either were taken for another repository, the number of source elements
    // would rise.
    for (const char* spelling : {"/cgi-bin/git/sub/../x.git", "/cgi-bin/./git/x.git"}) {
        const auto reply = scan(fmt::format("http://127.0.0.1:{}{}", sides[0].server->port(), spelling));
        EXPECT_EQ(reply["imported"]["summary"]["stale"], 0) << spelling << ": " << reply.dump();
        EXPECT_EQ(count_sources(), sources) << spelling;
    }
}

// GIT_DIR and GIT_WORK_TREE outrank the folder that git is started in, so a git process that
// inherited them would work on the repository they name. The test sets them in its own environment
// and checks that an update still reads the right repository and leaves the other one untouched.
TEST_F(RemoteScan, InheritedRepositoryVariablesNeverAimGitElsewhere) {
    // A victim repository with work not committed: a reset or clean aimed at it would lose it.
    const fs::path victim = folder_ / "victim";
    fs::create_directories(victim);
    git(victim, {"init", "-q"});
    write(victim / "tracked.txt", "committed\n");
    git(victim, {"add", "-A"});
    git(victim, {"commit", "-q", "-m", "v"});
    // A hard reset would bring back "committed", so the changed text shows whether one took place.
    // The untracked file beside it does the same for a clean.
    write(victim / "tracked.txt", "changed, not committed\n");
    write(victim / "untracked.txt", "keep me\n");

    // The port lies between 20000 and 39999. The line with port and process id is printed before
    // the daemon starts, and "exec" keeps that process id. The time limit ends the daemon after
    // 120 seconds, even if the test process dies first.
    BackgroundServer daemon(fmt::format(
        "port=$(( 20000 + RANDOM % 20000 )); echo \"$port $$\"; exec timeout 120 git daemon --reuseaddr --export-all "
        "--listen=127.0.0.1 --port=$port --base-path={} {} 2>/dev/null",
        quoted(folder_ / "repos"), quoted(folder_ / "repos")));
    ASSERT_GT(daemon.port(), 0);
    App app(core::model::Model{});
    // Neither sign-in nor code structure is asked for, so only the connections are mapped.
    const std::string request =
        fmt::format(R"({{"request":{{"url":"git://127.0.0.1:{}/shop.git","structure":false}}}})", daemon.port());
    // git daemon takes a moment to listen.
    platform::CommandReply first;
    // At most 50 tries with a pause of 100 ms after each failed one, so about five seconds of
    // waiting before the assertion below gives up.
    for (int attempt = 0; attempt < 50; ++attempt) {
        first = call(app.dispatcher, "repo_remote_scan", request);
        if (first.ok) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The variables are set only once a first scan has succeeded. The next call therefore finds a
    // copy and takes the path of an update.
    ASSERT_TRUE(first.ok) << first.body;
    ::setenv("GIT_DIR", (victim / ".git").c_str(), 1);
    ::setenv("GIT_WORK_TREE", victim.c_str(), 1);
    const auto update = call_ok(app.dispatcher, "repo_remote_scan", request);
    // Two projects again: the scan read shop.git, since the other repository holds nothing but two
    // text files.
    EXPECT_EQ(update["projects"], 2);
    EXPECT_TRUE(update["stats"].is_null());
    EXPECT_EQ(read(victim / "tracked.txt"), "changed, not committed\n");
    EXPECT_EQ(read(victim / "untracked.txt"), "keep me\n");
}

// The smallest local scan: one manifest makes the project "jobs" and one script reads a table. The
// repository's id comes from the given name in lower case, so "Shop" leads to "code:shop/jobs".
TEST(RepoScanCommand, MapsALocalFolderWithItsNote) {
    app::testing::DataHome home;
    const fs::path folder = fs::temp_directory_path() / fmt::format("quav-repo-scan-{}", ::getpid());
    // Clears away what an earlier process with the same id may have left, which would change the
    // number of files read.
    fs::remove_all(folder);
    write(folder / "jobs/requirements.txt", "pyspark\n");
    write(folder / "jobs/load.py", "spark.read.table('main.sales.orders')\n");
    App app(core::model::Model{});
    // The path goes through the JSON library, which adds the quotes and escapes special
    // characters. That is why its place in the text has no quotes around it.
    const auto reply =
        call_ok(app.dispatcher, "repo_scan",
                fmt::format(R"({{"options":{{"path":{},"name":"Shop"}}}})", nlohmann::json(folder.string()).dump()));
    // The manifest marks the project but is not counted as a file read, hence one file and not
    // two.
    EXPECT_EQ(reply["stats"]["warnings"][0], "Read 1 files in 1 project(s).");
    EXPECT_NE(find(app, "uc:main.sales.orders"), nullptr);
    EXPECT_NE(find(app, "code:shop/jobs"), nullptr);
    EXPECT_EQ(call(app.dispatcher, "repo_scan", R"({"options":{"path":"/no/such"}})").body, "/no/such is not a folder");
    fs::remove_all(folder);
}

// Notebooks whose members have shapes no notebook writer gives them: the scans answer, the
// model keeps the edit made before, the notebook's other cells are still read, and the cell
// passed over is named in the repository scan's notes.
TEST(RepoScanCommand, NotebookCellsOfAnyShapeLeaveTheProgramAnswering) {
    // One odd cell and whether the scan must mention it. A cell whose outline is readable, such as
    // one with a list of numbers as its source, is read without a note.
    struct Case {
        const char* label;
        const char* cell; // the odd cell, beside a readable code cell
        bool noted;
    };
    // The fourth entry needs the delimiter j, because its text contains a closing parenthesis
    // followed by a quote, which would end a plain raw string.
    const Case cases[] = {
        // The notebook the fuzzer found had this cell.
        {"cell_type a list", R"({"cell_type":["code"],"source":["requests.get(\"https://api.example.com/v1\")\n"]})", true},
        {"cell_type a number", R"({"cell_type":7,"source":"x = 1"})", true},
        {"cell_type an object", R"({"cell_type":{"code":true},"source":"x = 1"})", true},
        {"source an object", R"j({"cell_type":"code","source":{"text":"spark.table('hidden')"}})j", true},
        {"source a number", R"({"cell_type":"code","source":12})", true},
        {"cell a list", R"(["code"])", true},
        {"source pieces of numbers", R"({"cell_type":"code","source":[1,2]})", false},
    };
    app::testing::DataHome home;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path folder = fs::temp_directory_path() / fmt::format("quav-notebook-shapes-{}", ::getpid());
        fs::remove_all(folder);
        write(folder / "app.py", "import requests\n");
        // The odd cell comes first and the readable one second. Finding the table later thus
        // proves that reading went on past the odd cell.
        write(folder / "bad.ipynb",
              fmt::format(R"({{"cells":[{},{{"cell_type":"code","source":["spark.read.table('main.sales.orders')\n"]}}],)"
                          R"("metadata":{{}},"nbformat":4,"nbformat_minor":5}})",
                          c.cell));
        App app(core::model::Model{});
        // Made before the scans, so a scan that failed halfway and lost the model would lose this
        // element too.
        call_ok(app.dispatcher, "apply", R"({"op":{"op":"add_element","kind":"service","name":"Edited before"}})");
        const auto edit_kept = [&app] {
            const auto document = app.states.document.lock();
            return std::ranges::any_of(document->model.elements,
                                       [](const auto& element) { return element->name == "Edited before"; });
        };
        const std::string options = fmt::format(R"({{"options":{{"path":{}}}}})", nlohmann::json(folder.string()).dump());
        const auto reply = call_ok(app.dispatcher, "repo_scan", options);
        const auto& notes = reply["stats"]["warnings"];
        // Only the beginning of the note is compared, so the reason given after it may differ from
        // case to case. The type check comes first because reading anything but a string as one
        // throws.
        const bool noted = std::ranges::any_of(notes, [](const nlohmann::json& note) {
            return note.is_string() && note.get<std::string>().starts_with("Skipped 1 cell of bad.ipynb");
        });
        // Compared in both directions: a missing note fails, and so does a note for a cell that
        // was not passed over.
        EXPECT_EQ(noted, c.noted) << notes.dump();
        EXPECT_NE(find(app, "uc:main.sales.orders"), nullptr);
        (void)call_ok(app.dispatcher, "code_scan", options);
        // Checked after both scans, as the code scan reads the same notebook on a path of its own.
        EXPECT_TRUE(edit_kept());
        fs::remove_all(folder);
    }
}

// What the scan passes over (a file over the size cap, one or a folder the user may not open, an
// entry that is no file) is named with why, one line to each cause, where the cap, the
// permissions and a folder closed to the user left their tables out without a word. Only those
// it would have read are named: a large file of no scanned kind is no loss.
TEST(RepoScanCommand, NamesWhatItPassesOverAndWhy) {
    enum class Closed { nothing, file, folder };
    // One folder to build and the notes expected for it, not counting the first line of the reply,
    // which tells how much was read.
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::size_t>> files; // path and size, filled with spaces
        Closed closed;                                          // secret.sql or private/, closed to the user
        bool pipe;                                              // app.py a named pipe
        std::vector<std::string> notes;
    };
    // Twelve files of 1000001 to 1000012 bytes, all over the cap. The text names the first ten,
    // t00 to t09, and the remaining two appear as "and 2 more".
    std::vector<std::pair<std::string, std::size_t>> generated;
    std::string generated_named;
    for (int i = 0; i < 12; ++i) {
        generated.emplace_back(fmt::format("gen/t{:02}.sql", i), 1'000'001 + i);
        if (i < 10)
            generated_named += fmt::format("{}gen/t{:02}.sql: it is {} bytes, larger than the 1000000 bytes read",
                                           i == 0 ? "" : "; ", i, 1'000'001 + i);
    }
    // The cap itself is still allowed: edge.sql with exactly 1000000 bytes is not named, big.sql
    // with 1000016 is. The last case fixes the order of the lines as well: no file, too large, not
    // readable.
    const std::vector<Case> cases{
        {"a source file over the cap, beside one just at it",
         {{"big.sql", 1'000'016}, {"edge.sql", 1'000'000}},
         Closed::nothing,
         false,
         {"Passed over 1 source file too large to scan (big.sql: it is 1000016 bytes, larger than the 1000000 bytes "
          "read)."}},
        {"a manifest over the cap, and a large file of no scanned kind",
         {{"package.json", 1'200'000}, {"dump.bin", 2'000'000}},
         Closed::nothing,
         false,
         {"Passed over 1 source file too large to scan (package.json: it is 1200000 bytes, larger than the 1000000 "
          "bytes read)."}},
        {"a generated tree: ten named, the rest counted",
         generated,
         Closed::nothing,
         false,
         {"Passed over 12 source files too large to scan (" + generated_named + "; and 2 more)."}},
        {"a source file the user may not read",
         {},
         Closed::file,
         false,
         {"Passed over 1 source file that could not be read (secret.sql: Permission denied)."}},
        {"a folder the user may not list",
         {},
         Closed::folder,
         false,
         {"Passed over 1 folder that could not be listed (private: Permission denied)."}},
        {"a named pipe named as a source",
         {},
         Closed::nothing,
         true,
         {"Passed over 1 source file that is no file (app.py: it is a named pipe, not a file)."}},
        {"each cause in its own line",
         {{"big.sql", 1'000'016}},
         Closed::file,
         true,
         {"Passed over 1 source file that is no file (app.py: it is a named pipe, not a file).",
          "Passed over 1 source file too large to scan (big.sql: it is 1000016 bytes, larger than the 1000000 bytes "
          "read).",
          "Passed over 1 source file that could not be read (secret.sql: Permission denied)."}},
    };
    app::testing::DataHome home;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path folder = fs::temp_directory_path() / fmt::format("quav-passed-over-{}", ::getpid());
        fs::remove_all(folder);
        // Present in every case, so that the scan has something it can read beside what it passes
        // over.
        write(folder / "load.py", "spark.read.table('main.sales.orders')\n");
        for (const auto& [path, size] : c.files) write(folder / path, std::string(size, ' '));
        if (c.closed == Closed::file) {
            write(folder / "secret.sql", "SELECT * FROM salaries");
            fs::permissions(folder / "secret.sql", fs::perms::none);
        }
        if (c.closed == Closed::folder) {
            // The file has to be written before the folder is closed, since nothing can be created
            // in it afterwards.
            write(folder / "private/payroll.sql", "SELECT * FROM salaries");
            fs::permissions(folder / "private", fs::perms::none);
        }
        if (c.pipe) {
            // Opening a pipe for reading waits until somebody writes to it. A scan that opened it
            // would hang here, so it has to look at the kind of entry first.
            ASSERT_EQ(::mkfifo((folder / "app.py").c_str(), 0644), 0);
        }
        App app(core::model::Model{});
        // The superuser opens anything: the scan runs as the user nobody, who may not.
        const bool superuser = ::geteuid() == 0;
        if (superuser) {
            // Only the effective user changes. The real user stays the superuser, which is what
            // allows the switch back after the scan.
            ASSERT_EQ(::seteuid(65534), 0);
        }
        // The reply is only stored here and judged after the user has been restored. An assertion
        // that failed in between would leave the rest of the process running as the other user.
        const auto reply = call(app.dispatcher, "repo_scan",
                                fmt::format(R"({{"options":{{"path":{}}}}})", nlohmann::json(folder.string()).dump()));
        if (superuser) {
            ASSERT_EQ(::seteuid(0), 0);
        }
        ASSERT_TRUE(reply.ok) << reply.body;
        const auto warnings = nlohmann::json::parse(reply.body)["stats"]["warnings"].get<std::vector<std::string>>();
        // Fatal, because the lines below take the first entry and start a range one past it.
        ASSERT_FALSE(warnings.empty());
        EXPECT_TRUE(warnings.front().starts_with("Read ")) << warnings.front();
        // The lists must be equal in content, number and order, so an extra note fails as well as
        // a missing one.
        EXPECT_EQ(std::vector<std::string>(warnings.begin() + 1, warnings.end()), c.notes);
        EXPECT_NE(find(app, "uc:main.sales.orders"), nullptr) << "the readable file is still read";
        // The permissions have to come back first, or the contents of the folder could not be
        // removed. The closed file needs no such step, because deleting a file depends on the
        // rights to its folder.
        if (fs::exists(folder / "private")) fs::permissions(folder / "private", fs::perms::owner_all);
        fs::remove_all(folder);
    }
}

// Calls the join with hand-made parts, in three arrangements: several projects, a root project
// alone, and no connections at all.
TEST(RemoteJoin, CodePackagesMoveUnderTheRepositoryOrItsOnlyRootProject) {
    core::repo::RemoteRepo record{
        .provider = core::repo::RepoProvider::github, .url = "https://github.com/a/b.git", .owner = "a", .name = "b"};
    // Every project starts under the repository "code:b". Its "code.folder" is what nested
    // packages are matched with, and an empty one marks the root project.
    auto project = [](std::string id, std::string folder) {
        auto element = core::model::new_element(std::move(id), core::model::ElementKind::service, "p");
        element.parent = "code:b";
        element.properties["code.folder"] = std::move(folder);
        return element;
    };
    // "code.path" is the package's folder within the repository. A package without a parent is a
    // top-level one.
    auto package = [](std::string id, std::optional<std::string> parent, std::string path) {
        auto element = core::model::new_element(std::move(id), core::model::ElementKind::code_package, "k");
        element.parent = std::move(parent);
        element.properties["code.path"] = std::move(path);
        return element;
    };
    // The repository's element is always first, followed by the projects in the order given, so
    // the positions checked below are fixed. It carries a local "path" to show that the join
    // removes it.
    auto connections = [&](std::vector<core::model::Element> projects) {
        core::merge::ImportResult result;
        auto system = core::model::new_element("code:b", core::model::ElementKind::software_system, "b");
        system.properties["path"] = "/tmp/x";
        result.elements.push_back(std::move(system));
        for (auto& element : projects) result.elements.push_back(std::move(element));
        return result;
    };
    auto code = [&] {
        core::merge::ImportResult result;
        result.elements.push_back(package("src:b", std::nullopt, ""));
        result.elements.push_back(package("src:b/api", "src:b", "api"));
        return result;
    };
    std::vector<std::string> notes;
    // The 15 and 12 notes are cut to ten each, which gives 20, with those of the connections in
    // front.
    RemoteScanParts many{.connections = connections({project("code:b/api", "api"), project("code:b/.", "")}),
                         .connection_notes = std::vector<std::string>(15, "n"),
                         .code = code(),
                         .code_warnings = std::vector<std::string>(12, "w")};
    // The joined list is the repository at 0, the two projects at 1 and 2, then the packages
    // "src:b" at 3 and "src:b/api" at 4.
    const auto joined = join_remote_scan(std::move(many), record, "main", "abc1234", notes);
    EXPECT_EQ(notes.size(), 20u);
    EXPECT_EQ(notes.front(), "n");
    EXPECT_EQ(notes.back(), "w");
    EXPECT_FALSE(joined.elements[0].properties.contains("path"));
    EXPECT_EQ(joined.elements[0].technology, "GitHub repository");
    EXPECT_EQ(joined.elements[0].properties.at("code.commit"), "abc1234");
    // There is a root project, but it is not the only one, so the top-level package goes under the
    // repository.
    EXPECT_EQ(joined.elements[3].parent, "code:b");
    EXPECT_EQ(joined.elements[3].properties.at("code.branch"), "main");
    // The package's path "api" equals the folder of the project "code:b/api", so it moves there
    // from its former parent "src:b".
    EXPECT_EQ(joined.elements[4].parent, "code:b/api");

    RemoteScanParts root_only{.connections = connections({project("code:b/.", "")}), .code = code()};
    const auto under_root = join_remote_scan(std::move(root_only), record, "main", "abc", notes);
    // With one project fewer the top-level package stands at 2. The root project is now the only
    // one and takes it.
    EXPECT_EQ(under_root.elements[2].parent, "code:b/.");

    // Without the connections there is no repository element to move the package under. It stays
    // without a parent and carries the origin itself.
    RemoteScanParts structure_only{.code = code()};
    const auto alone = join_remote_scan(std::move(structure_only), record, "main", "abc", notes);
    EXPECT_EQ(alone.elements[0].parent, std::nullopt);
    EXPECT_EQ(alone.elements[0].properties.at("code.provider"), "GitHub");
}

} // namespace
} // namespace quav::app::commands

namespace quav::app::commands {
namespace {

// One replaying server for the suite, which the listing's service addresses name while it runs.
class RepoList : public ::testing::Test {
protected:
    // The order is fixed: the log's path goes into the server's command line, and the server's
    // port goes into the addresses. These must be set before the first listing is asked for.
    static void SetUpTestSuite() {
        log_ = new fs::path(fs::temp_directory_path() / fmt::format("quav-rest-{}.log", ::getpid()));
        server_ = new BackgroundServer(
            fmt::format("exec node {}/tests/support/rest_replay_server.mjs {}", QUAV_SOURCE_DIR, quoted(*log_)));
        const std::string base = fmt::format("http://127.0.0.1:{}", server_->port());
        environment_ =
            new checks::ScopedEnvironment{{"RUVEK_BASE_URL_GITHUB", base}, {"RUVEK_BASE_URL_AZURE_DEVOPS", base}};
    }
    // Taken down in reverse: the addresses first, then the server they point to, and last the log
    // that the server writes to.
    static void TearDownTestSuite() {
        delete environment_;
        delete server_;
        fs::remove(*log_);
        delete log_;
    }
    // Empties the log, so that each test counts its own requests only. Tests that count more than
    // once empty it again in between.
    void SetUp() override { std::ofstream(*log_, std::ios::trunc); }

    // One line for each request, in the order received: the path with its query, then the
    // authorization, or "-" where none was sent.
    static std::vector<std::string> requests() {
        std::vector<std::string> lines;
        std::ifstream in(*log_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    static BackgroundServer* server_;
    static fs::path* log_;
    static checks::ScopedEnvironment* environment_;
};

// The members are static because the suite's set-up is. They are null until it has run, which is
// before the first test.
BackgroundServer* RepoList::server_ = nullptr;
fs::path* RepoList::log_ = nullptr;
checks::ScopedEnvironment* RepoList::environment_ = nullptr;

TEST_F(RepoList, GitHubPagesUntilAShortPageAndPercentEncodesTheOwner) {
    App app(core::model::Model{});
    // The blanks around the owner are trimmed, as the addresses in the answer show.
    const auto many = call_ok(app.dispatcher, "repo_list", R"({"request":{"provider":"github","owner":"  many "}})");
    EXPECT_EQ(many.size(), 250u);
    // 250 repositories at 100 a page make pages of 100, 100 and 50. The third is short and
    // therefore the last.
    EXPECT_EQ(requests().size(), 3u);
    EXPECT_EQ(
        many[0].dump(),
        R"({"name":"repo0","owner":"many","url":"https://github.com/many/repo0.git","default_branch":"develop","private":true,"description":"even"})");
    EXPECT_EQ(many[1]["default_branch"], "main");
    EXPECT_EQ(many[1]["private"], false);
    EXPECT_EQ(many[1]["description"], "");

    std::ofstream(*log_, std::ios::trunc);
    EXPECT_EQ(call_ok(app.dispatcher, "repo_list", R"({"request":{"provider":"github","owner":"hundred"}})").size(),
              100u);
    // Exactly 100 fill the first page, which does not yet tell that it is the last. A second
    // request is needed to find nothing more.
    EXPECT_EQ(requests().size(), 2u);

    // An owner with a slash or "?" stays one path segment.
    std::ofstream(*log_, std::ios::trunc);
    (void)call(app.dispatcher, "repo_list", R"({"request":{"provider":"github","owner":"a/../b?x"}})");
    ASSERT_EQ(requests().size(), 1u);
    // The slashes become %2F and the question mark %3F, so the text can neither climb to another
    // path nor start a query of its own. The "-" at the end shows that no credential was sent.
    EXPECT_TRUE(requests()[0].starts_with("/users/a%2F..%2Fb%3Fx/repos?per_page=100&sort=pushed&page=1 -"))
        << requests()[0];

    std::ofstream(*log_, std::ios::trunc);
    const auto own = call_ok(app.dispatcher, "repo_list",
                             R"({"request":{"provider":"github","auth":{"method":"token","token":" T1 "}}})");
    EXPECT_EQ(own.size(), 2u);
    // Without an owner the signed-in user's own repositories are listed, which is another path.
    // The blanks around the token are trimmed before it goes into the header.
    EXPECT_EQ(requests()[0], "/user/repos?per_page=100&sort=pushed&page=1 Bearer T1");
}

TEST_F(RepoList, FailuresAndAzureDevOps) {
    App app(core::model::Model{});
    EXPECT_EQ(call(app.dispatcher, "repo_list", R"({"request":{"provider":"github","owner":"locked"}})").body,
              "sign-in failed: GitHub refused access (Bad credentials)");
    // A 2xx that is not the list is a failure, not an empty list.
    EXPECT_EQ(call(app.dispatcher, "repo_list", R"({"request":{"provider":"github","owner":"portal"}})").body,
              "unexpected response: <html><body>Welcome to the proxy portal</body></html>");
    EXPECT_EQ(call(app.dispatcher, "repo_list", R"({"request":{"provider":"github","owner":"wrapped"}})").body,
              R"(unexpected response: {"items":[]})");
    EXPECT_EQ(call(app.dispatcher, "repo_list",
                   R"({"request":{"provider":"azure_devops","owner":"bare","auth":{"method":"token","token":"p"}}})")
                  .body,
              R"(unexpected response: {"count":0})");
    EXPECT_EQ(call(app.dispatcher, "repo_list", R"({"request":{"provider":"github"}})").body,
              "enter a GitHub user or organisation, or sign in to list your own repositories");
    EXPECT_EQ(call(app.dispatcher, "repo_list", R"({"request":{"provider":"gitlab"}})").body,
              "listing is available for GitHub and Azure DevOps; paste the GitLab URL instead");
    EXPECT_EQ(call(app.dispatcher, "repo_list", R"({"request":{"provider":"azure_devops","owner":"  "}})").body,
              "enter the Azure DevOps organisation (the name after dev.azure.com/)");
    EXPECT_EQ(call(app.dispatcher, "repo_list", R"({"request":{"provider":"azure_devops","owner":"org"}})").body,
              "sign-in failed: Azure DevOps needs a token or the Azure CLI to list repositories");
    // Only the first four calls reached the server: locked, portal, wrapped and bare. The four
    // after them were refused for a missing owner, an unsupported provider or a missing sign-in
    // before any request.
    EXPECT_EQ(requests().size(), 4u);

    // The owner may be given as the organisation's whole address: the host and the final slash are
    // dropped, and "org" remains.
    const auto listed = call_ok(
        app.dispatcher, "repo_list",
        R"({"request":{"provider":"azure_devops","owner":"https://dev.azure.com/org/","auth":{"method":"token","token":"p"}}})");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(
        listed[0].dump(),
        R"({"name":"api","owner":"org/Shop","url":"https://dev.azure.com/org/Shop/_git/api","default_branch":"develop","private":true,"description":""})");
    EXPECT_EQ(listed[1]["default_branch"], "main");
    // The token is sent as a password with an empty user name: "OnA=" is the base64 of ":p".
    EXPECT_EQ(requests().back(), "/org/_apis/git/repositories?api-version=7.1 Basic OnA=");
    // A GitHub CLI token is never sent to Azure DevOps.
    EXPECT_NE(call(app.dispatcher, "repo_list",
                   R"({"request":{"provider":"azure_devops","owner":"org","auth":{"method":"github_cli"}}})")
                  .body.find("only to GitHub"),
              std::string::npos);

    // A sign-in that cannot be read stops the listing before any request; here the method must be
    // a name, and a token put where the method goes is not quoted back.
    std::ofstream(*log_, std::ios::trunc);
    const std::string refused = "invalid args `request` for command `repo_list`: ";
    // The number 1 would be accepted by the scan but not here. The unknown method is refused
    // without repeating its text. In the list form the first entry is the method, so ["token"]
    // leaves zero entries where one, the token, is needed.
    const std::pair<const char*, std::string> refusals[] = {
        {R"({"method":"token"})", refused + "missing field `token`"},
        {R"({"method":1,"token":"t"})", refused + "invalid type: an integer, expected variant identifier"},
        {R"({"method":"ghp_Secret1"})",
         refused + "unknown variant, expected one of `git`, `token`, `azure_cli`, `github_cli`"},
        {R"(["token"])", refused + "invalid length 0, expected struct variant Auth::Token with 1 element"},
    };
    for (const auto& [auth, message] : refusals)
        EXPECT_EQ(call(app.dispatcher, "repo_list",
                       fmt::format(R"({{"request":{{"provider":"github","owner":"o","auth":{}}}}})", auth))
                      .body,
                  message)
            << auth;
    // Checked once for all four refusals, as the log was emptied just before them.
    EXPECT_TRUE(requests().empty());
}

// The listing's client decodes bodies before it measures them: a small packed answer cannot
// unpack past the limit.
TEST_F(RepoList, TheClientDecodesBodiesAndStopsAtTheLimit) {
    auto client = platform::HttpClient::create();
    ASSERT_TRUE(client);
    const auto whole = client->get(connectors::repo::github_api_base() + "/packed");
    ASSERT_TRUE(whole) << whole.error().text();
    // 2 << 20 is 2097152 bytes, or 2 MiB, the size after unpacking. The next check makes sure that
    // every one of them is the character 0.
    EXPECT_EQ(whole->body.size(), std::size_t{2} << 20);
    EXPECT_EQ(whole->body.find_first_not_of('0'), std::string::npos);
    // The limit of 1 << 20, which is 1 MiB, is half of what the same answer unpacks to. A limit
    // applied to the packed bytes alone would let it through.
    const auto capped =
        client->send({.url = connectors::repo::github_api_base() + "/packed", .max_body = std::size_t{1} << 20});
    ASSERT_FALSE(capped);
    EXPECT_EQ(capped.error().text(), "the answer is larger than 1 MiB");

    // A credential goes to the loopback server; it would not go to another plain-http host.
    std::ofstream(*log_, std::ios::trunc);
    // The header is passed by the caller for this one request. The last line of the log shows that
    // it arrived unchanged.
    ASSERT_TRUE(client->get(connectors::repo::github_api_base() + "/users/x/repos", {{"Authorization", "Bearer T2"}}));
    EXPECT_EQ(requests().back(), "/users/x/repos Bearer T2");
}

} // namespace
} // namespace quav::app::commands
