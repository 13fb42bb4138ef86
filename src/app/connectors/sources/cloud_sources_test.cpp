/*
 * Tests the cloud importers at three levels: scripted answers in place of the AWS CLI, the real
 * AWS CLI against a moto server, and a fake gcloud script at the front of PATH. The scripted
 * runner and the fake script log each command line before they answer, so the tests can check
 * which calls were made as well as the elements and messages that come out. Saved output files
 * take another route through the same importers, where no command may run. PATH is changed only
 * while a guard object lives, so an import that starts a real process must run inside that scope.
 */
#include "app/connectors/sources/cloud_sources.hpp"
#include "app/connectors/sources/source_import.hpp"
#include "base/json/full_value.hpp"

#include "support/moto_server.hpp"
#include "base/test_source_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace quav::app::connectors::sources {
namespace {

namespace fs = std::filesystem;
using base::json::Value;
using core::sources::Source;

// Returns a pointer into the given result, so it is valid only while that result lives and its
// element list stays unchanged. With duplicate ids the first one wins, and an absent id gives
// nullptr for the test to check.
const core::model::Element* find(const core::merge::ImportResult& result, std::string_view id) {
    for (const auto& element : result.elements)
        if (element.id == id) return &element;
    return nullptr;
}

std::string fixture(std::string_view name) {
    return fmt::format("{}/tests/fixtures/cloud/aws/{}", QUAV_SOURCE_DIR, name);
}

// Answers each call from a table by its service and operation, and logs every command line.
struct ScriptedCli {
    // Keyed by service and operation alone, as in "sqs list-queues". Region, profile and other
    // options play no part, so calls that differ only in those get the same answer. An entry can
    // also hold an error, to script a failing call.
    std::map<std::string, core::model::CoreResult<std::string>> answers;
    std::vector<std::vector<std::string>> calls;

    // The returned function keeps a pointer to this object, so the ScriptedCli must outlive the
    // runner and must not be moved while it is in use.
    CliRunner runner() {
        return [this](const std::vector<std::string>& arguments) -> core::model::CoreResult<std::string> {
            // Logged before the lookup, so calls that end in an error are counted too.
            calls.push_back(arguments);
            // Index 0 is the program, so {aws, sts, get-caller-identity, ...} gives the key "sts
            // get-caller-identity". A command line of fewer than three words gets an empty key,
            // which no test scripts.
            const std::string key = arguments.size() > 2 ? arguments[1] + " " + arguments[2] : "";
            const auto found = answers.find(key);
            // An operation without a script fails instead of giving an empty reply, so a test
            // scripts only the answers it needs and the other listings show up as skipped.
            if (found == answers.end())
                return std::unexpected(core::model::CoreError::io(fmt::format("{} returned nothing", arguments[0])));
            return found->second;
        };
    }
};

// The run has three stages: the account, then eleven listings, then one table call for each Glue
// database used. Of the eleven listings only sqs, sns and glue answer. The rds one fails by script
// and the other seven have no script, which gives the eight skip messages counted at the end.
TEST(AwsSource, CallsInOrderWithSkippedListingsAndGlueTables) {
    ScriptedCli cli;
    cli.answers["sts get-caller-identity"] = R"({"Account":"123456789012"})";
    // The error has two lines, and the skip message expected below keeps only the first.
    cli.answers["rds describe-db-instances"] =
        std::unexpected(core::model::CoreError::io("AccessDenied: not allowed\nsecond line"));
    cli.answers["sqs list-queues"] = R"({"QueueUrls":["https://sqs.eu-west-1.amazonaws.com/123456789012/orders"]})";
    // Text that isn't JSON still counts as an answer, so it must not produce a skip message.
    cli.answers["sns list-topics"] = "not json";
    Value databases = Value::array();
    // 150 databases go past the limit on table calls. Only the first 100 entries are used, and the
    // one with a space in its name is dropped from those without a replacement, so 99 calls remain
    // and the last one is for db99.
    for (int index = 0; index < 150; ++index) databases.push_back({{"Name", fmt::format("db{}", index)}});
    databases[3]["Name"] = "has space";
    cli.answers["glue get-databases"] = Value{{"DatabaseList", databases}}.dump();
    // The lookup key has no database name, so all 99 table calls return this one table of db0. The
    // total of 6 mapped elements therefore also shows that repeats are not counted again.
    cli.answers["glue get-tables"] = R"({"TableList":[{"DatabaseName":"db0","Name":"orders"}]})";
    std::vector<std::string> progress;
    // The region has spaces around it and the profile is nothing but spaces. The expected command
    // line holds the trimmed region and no --profile.
    const auto read = import_aws({.region = " eu-west-1 ", .profile = "  ", .path = ""},
                                 [&](const std::string& text) { progress.push_back(text); }, cli.runner());
    ASSERT_TRUE(read) << core::model::fmt_core_error(read.error());

    ASSERT_EQ(cli.calls.size(), 12u + 99u);
    EXPECT_EQ(cli.calls[0], (std::vector<std::string>{"aws", "sts", "get-caller-identity", "--region", "eu-west-1",
                                                      "--output", "json"}));
    EXPECT_EQ(cli.calls[12], (std::vector<std::string>{"aws", "glue", "get-tables", "--region", "eu-west-1", "--output",
                                                       "json", "--database-name", "db0"}));
    EXPECT_EQ(cli.calls.back().back(), "db99");
    EXPECT_EQ(progress.front(), "Reading account\u2026");
    // Progress texts share the index of their call, so entry 12 is the first table call in both
    // lists.
    EXPECT_EQ(progress[12], "Reading Glue tables in db0\u2026");
    EXPECT_EQ(std::ranges::count(progress, std::string("Reading Glue tables in has space\u2026")), 0);

    ASSERT_GE(read->messages.size(), 3u);
    EXPECT_EQ(read->messages[0], "Mapped 6 AWS elements.");
    EXPECT_EQ(read->messages[1], "Skipped tagged resources: aws returned nothing");
    EXPECT_EQ(read->messages[2], "Skipped RDS databases: AccessDenied: not allowed");
    // sns answered, so only the listings that failed are named, in the table's order.
    EXPECT_EQ(read->messages.back(), "Skipped Kinesis streams: aws returned nothing");
    EXPECT_EQ(read->messages.size(), 1u + 8u);
    EXPECT_NE(find(read->import, "aws:arn:aws:sqs:eu-west-1:123456789012:orders"), nullptr);
    EXPECT_NE(find(read->import, "sqlobj:glue.eu-west-1.amazonaws.com/awsdatacatalog.db0.orders"), nullptr);
}

TEST(AwsSource, RefusedValuesAndAFailingAccountEndTheRun) {
    ScriptedCli cli;
    std::vector<std::string> progress;
    const auto sink = [&](const std::string& text) { progress.push_back(text); };
    struct Case {
        Source::Aws source;
        std::string error;
    };
    // The list covers more than bad characters: "-p" uses only allowed ones and is still refused,
    // since the CLI could take a value with a leading dash for another option. The second case has
    // a path of one space, which counts as no path, so its region is still checked.
    const std::vector<Case> cases = {
        {{.region = "", .profile = "", .path = ""}, "Region may only use letters, digits and - _ . : / @"},
        {{.region = "--endpoint-url=http://evil", .profile = "", .path = " "},
         "Region may only use letters, digits and - _ . : / @"},
        {{.region = "us-east-1", .profile = "-p", .path = ""}, "Profile may only use letters, digits and - _ . : / @"},
        {{.region = "us-east-1", .profile = "my profile", .path = ""},
         "Profile may only use letters, digits and - _ . : / @"},
    };
    for (const Case& c : cases) {
        const auto read = import_aws(c.source, sink, cli.runner());
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind, core::model::CoreError::Kind::Input);
        EXPECT_EQ(read.error().detail, c.error);
    }
    // One check serves all four cases, because neither the call log nor the progress list is reset
    // between them.
    EXPECT_TRUE(cli.calls.empty());
    EXPECT_TRUE(progress.empty());

    // Nothing is scripted, so the account call fails. A failed listing is only skipped with a
    // message, but this failure ends the import: one call in the log, and an error that says how
    // to sign in.
    const auto failed = import_aws({.region = "us-east-1", .profile = "dev", .path = ""}, sink, cli.runner());
    ASSERT_FALSE(failed);
    EXPECT_EQ(core::model::fmt_core_error(failed.error()),
              "sign-in failed: AWS CLI: aws returned nothing. Install the AWS CLI and sign in (aws sso login or aws "
              "configure).");
    ASSERT_EQ(cli.calls.size(), 1u);
    EXPECT_EQ(cli.calls[0].back(), "dev");
    EXPECT_EQ(cli.calls[0][cli.calls[0].size() - 2], "--profile");
}

// Reads saved CLI replies in place of live calls. The profile used here would be refused in a live
// run, but with a path set it is not checked.
TEST(AwsSource, SavedOutputsOfTheCliExamples) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const auto folder = fs::temp_directory_path() / fmt::format("quav-aws-saved-{}", ::getpid());
    fs::create_directories(folder);
    // JSON Lines with a Windows line end: the queue that starts one example function.
    std::ofstream(folder / "queues.jsonl")
        << "{\"QueueUrls\":[\"https://sqs.us-west-2.amazonaws.com/123456789012/mySQSqueue\"]}\r\n\r\nnot json\n";
    // The list has an empty entry between two semicolons and spaces around another separator, and
    // both must be tolerated. In the queue file, the blank line and the line that isn't JSON are
    // passed over silently, as the exact message list below shows.
    const std::string path = fmt::format("{};;{} ; {};{}", fixture("sts_get-caller-identity.json"),
                                         fixture("lambda_list-functions.json"),
                                         fixture("lambda_list-event-source-mappings.json"),
                                         (folder / "queues.jsonl").string());
    ScriptedCli cli;
    std::vector<std::string> progress;
    const auto read = import_aws({.region = "us-west-2", .profile = "bad profile", .path = path},
                                 [&](const std::string& text) { progress.push_back(text); }, cli.runner());
    ASSERT_TRUE(read) << core::model::fmt_core_error(read.error());
    EXPECT_TRUE(cli.calls.empty());
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(read->messages, (std::vector<std::string>{"Mapped 5 AWS elements."}));
    // The relationship runs from the queue to the function, the direction in which messages flow,
    // and it ties together input from separate files.
    EXPECT_TRUE(std::ranges::any_of(read->import.relationships, [](const auto& rel) {
        return rel.source == "aws:arn:aws:sqs:us-west-2:123456789012:mySQSqueue" &&
               rel.target == "aws:arn:aws:lambda:us-west-2:123456789012:function:my-function";
    }));

    const std::string missing = (folder / "missing.json").string();
    // One unreadable file fails the whole import, even when the file listed before it can be read.
    const auto failed = import_aws({.region = "", .profile = "", .path = fixture("sns_list-topics.json") + ";" + missing},
                                   [](const std::string&) {}, cli.runner());
    ASSERT_FALSE(failed);
    EXPECT_EQ(core::model::fmt_core_error(failed.error()), "could not read " + missing + ": No such file or directory");
    fs::remove_all(folder);
}

// The real AWS CLI against moto: buckets, queues, tables and the Glue catalog as an account
// holds them. Every CLI call starts Python, so this runs under the ctest label heavy; the default
// run keeps the CLI's own failure path below.
TEST(AwsSourceHeavy, RealCliAgainstMoto) {
    std::string why;
    const auto moto = checks::MotoServer::start(&why);
    // Without a usable server the test is skipped with the reason, not failed.
    if (!moto) GTEST_SKIP() << why;
    ASSERT_TRUE(moto->aws("s3api create-bucket --bucket lake-raw"));
    ASSERT_TRUE(moto->aws("sqs create-queue --queue-name orders"));
    ASSERT_TRUE(moto->aws("dynamodb create-table --table-name carts --attribute-definitions "
                          "AttributeName=id,AttributeType=S --key-schema AttributeName=id,KeyType=HASH "
                          "--billing-mode PAY_PER_REQUEST"));
    ASSERT_TRUE(moto->aws("glue create-database --database-input Name=sales"));
    ASSERT_TRUE(moto->aws("glue create-table --database-name sales --table-input "
                          "'{\"Name\":\"orders\",\"StorageDescriptor\":{\"Columns\":[{\"Name\":\"id\",\"Type\":"
                          "\"bigint\"}],\"Location\":\"s3://lake-raw/orders/\"}}'"));
    // Drops the set-up calls from the log, so the count of 13 below covers the import alone.
    moto->clear_calls();
    {
        // The import finds the aws command through PATH, so this guard has to stay alive for the
        // whole of import_source.
        const checks::PathFirst path(moto->bin());
        const auto read = import_source(Source{.variant = Source::Aws{.region = "us-east-1", .profile = "", .path = ""}},
                                        {}, [](const std::string&) {});
        ASSERT_TRUE(read) << core::model::fmt_core_error(read.error());
        EXPECT_EQ(read->messages.front(), "Mapped 8 AWS elements.");
        const auto& import = std::get<core::merge::ImportResult>(read->outcome);
        EXPECT_NE(find(import, "aws:arn:aws:sqs:us-east-1:123456789012:orders"), nullptr);
        EXPECT_NE(find(import, "aws:arn:aws:dynamodb:us-east-1:123456789012:table/carts"), nullptr);
        const auto* table = find(import, "sqlobj:glue.us-east-1.amazonaws.com/awsdatacatalog.sales.orders");
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->properties.at("path"), "s3://lake-raw/orders/");
        // Twelve calls as in the scripted run, plus one table call for the single database, sales.
        // The logged command lines leave out the leading aws.
        EXPECT_EQ(moto->calls().size(), 13u);
        EXPECT_EQ(moto->calls().back(), "glue get-tables --region us-east-1 --output json --database-name sales");
    }
}

// Passes no runner, so import_aws starts the command it finds on PATH, here one whose server can't
// be reached. The single logged call shows that the run stops at the account step.
TEST(AwsSource, RealCliSignInFailureAgainstMoto) {
    std::string why;
    const auto moto = checks::MotoServer::start(&why);
    if (!moto) GTEST_SKIP() << why;
    const checks::PathFirst path(moto->unreachable_bin());
    const auto read = import_aws({.region = "us-east-1", .profile = "", .path = ""}, [](const std::string&) {});
    ASSERT_FALSE(read);
    EXPECT_TRUE(core::model::fmt_core_error(read.error()).starts_with("sign-in failed: AWS CLI: "))
        << read.error().detail;
    EXPECT_EQ(moto->calls().size(), 1u);
}

// A fake gcloud first on PATH: it refuses any command line but the one expected.
class FakeGcloud : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and counter together give each test its own folder, so no test sees the
        // script or the log of another.
        bin_ = fs::temp_directory_path() / fmt::format("quav-gcloud-{}-{}", ::getpid(), counter_++);
        fs::create_directories(bin_);
        path_ = std::make_unique<checks::PathFirst>(bin_);
    }
    void TearDown() override {
        // The PATH guard goes first, so PATH no longer names the folder when it is deleted.
        path_.reset();
        fs::remove_all(bin_);
    }
    // Writes the gcloud script anew. A second call replaces the body but leaves the log, so counts
    // add up over a test. The script logs its arguments first, then exits with 2 unless they match
    // the one expected search of acme-1, and only then runs the body. A command line it refuses is
    // therefore counted as well.
    void answer(const std::string& body) {
        std::ofstream script(bin_ / "gcloud");
        script << "#!/bin/sh\n"
                  "echo \"$*\" >> '" << (bin_ / "log").string() << "'\n"
                  "[ \"$*\" = \"asset search-all-resources --scope=projects/acme-1 --format=json --page-size=500\" ]"
                  " || { echo \"ERROR: unexpected arguments: $*\" >&2; exit 2; }\n"
               << body;
        // Closed before the script is run: the text must be flushed, and Linux refuses to execute
        // a file that is still open for writing.
        script.close();
        ::chmod((bin_ / "gcloud").c_str(), 0755);
    }
    // Each run of the script adds one line to the log. Before the first run there is no log, the
    // stream fails to open and the count is 0.
    std::size_t calls() const {
        std::ifstream in(bin_ / "log");
        std::size_t count = 0;
        for (std::string line; std::getline(in, line);) ++count;
        return count;
    }

    fs::path bin_;
    // Held by pointer so that TearDown can end the PATH change before it removes the folder.
    std::unique_ptr<checks::PathFirst> path_;
    static inline int counter_ = 0;
};

// Three assets come back but the IAM role is not mapped, hence 3 read and 2 mapped. The warning on
// stderr comes with exit code 0 and must neither spoil the JSON nor become a message. The project
// has to be trimmed, or the script would refuse the scope.
TEST_F(FakeGcloud, OneSearchOfTheProject) {
    answer("cat <<'END'\n[{\"name\":\"//storage.googleapis.com/projects/_/buckets/raw\",\"assetType\":"
           "\"storage.googleapis.com/Bucket\",\"location\":\"us\"},\n{\"name\":\"//iam.googleapis.com/x\",\"assetType\":"
           "\"iam.googleapis.com/Role\"},{\"name\":\"//pubsub.googleapis.com/projects/acme-1/topics/t\",\"assetType\":"
           "\"pubsub.googleapis.com/Topic\"}]\nEND\necho 'WARNING: quota project' >&2\n");
    std::vector<std::string> progress;
    const auto read = import_source(Source{.variant = Source::Gcp{.project = " acme-1 ", .path = ""}}, {},
                                    [&](const std::string& text) { progress.push_back(text); });
    ASSERT_TRUE(read) << core::model::fmt_core_error(read.error());
    EXPECT_EQ(read->messages, (std::vector<std::string>{"Read 3 Google Cloud assets; mapped 2."}));
    EXPECT_EQ(progress, (std::vector<std::string>{"Reading Cloud Asset Inventory for acme-1\u2026"}));
    EXPECT_NE(find(std::get<core::merge::ImportResult>(read->outcome), "gcp://storage.googleapis.com/projects/_/buckets/raw"),
              nullptr);
    EXPECT_EQ(calls(), 1u);
}

TEST_F(FakeGcloud, FailuresAndRefusedProjects) {
    struct Case {
        std::string body;
        std::string project;
        std::string error;
    };
    // Cases with an empty error are the successes. They must stay at the front, because summaries
    // is read with the same index. They cover both reply shapes, a bare array and an object with
    // "results". The last two fail the project check, so four of the six cases reach the script.
    const std::vector<Case> cases = {
        {"echo '[{\"assetType\":\"run.googleapis.com/Service\",\"name\":\"//run.googleapis.com/s\"}]'\n", "acme-1",
         ""},
        {"echo '{\"results\":[]}'\n", "acme-1", ""},
        {"echo 'ERROR: (gcloud.asset) PERMISSION_DENIED' >&2; exit 1\n", "acme-1",
         "gcloud: ERROR: (gcloud.asset) PERMISSION_DENIED. Install the Google Cloud CLI, run gcloud auth login, and "
         "enable the Cloud Asset API."},
        {"echo '[1,'\n", "acme-1", "unexpected response: "},
        {"echo '[]'\n", "--impersonate-service-account=x", "Project id may only use letters, digits and - _ . : / @"},
        {"echo '[]'\n", "acme 1", "Project id may only use letters, digits and - _ . : / @"},
    };
    const std::vector<std::string> summaries = {"Read 1 Google Cloud asset; mapped 1.",
                                                "Read 0 Google Cloud assets; mapped 0."};
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        answer(c.body);
        const auto read = import_gcp({.project = c.project, .path = ""}, [](const std::string&) {});
        if (c.error.empty()) {
            ASSERT_TRUE(read) << read.error().detail;
            EXPECT_EQ(read->messages.front(), summaries[index]);
            continue;
        }
        ASSERT_FALSE(read) << c.body;
        // Only the start is compared, because the end of a JSON parse error is the parser's own
        // wording.
        EXPECT_TRUE(core::model::fmt_core_error(read.error()).starts_with(c.error))
            << core::model::fmt_core_error(read.error());
    }
    // The refused projects never reached the tool.
    EXPECT_EQ(calls(), 4u);
}

// The two files use the two reply shapes and their assets are added together. Asset type "x" is
// not mapped but still counts as read, which gives 2 read and 1 mapped. The project would be
// refused in a live run.
TEST_F(FakeGcloud, SavedFilesIgnoreTheProject) {
    std::ofstream(bin_ / "a.json") << R"([{"name":"//run.googleapis.com/a","assetType":"run.googleapis.com/Service"}])";
    std::ofstream(bin_ / "b.json") << R"({"results":[{"name":"//run.googleapis.com/b","assetType":"x"}]})";
    const auto read = import_gcp({.project = "not valid!", .path = (bin_ / "a.json").string() + ";" +
                                                                   (bin_ / "b.json").string()},
                                 [](const std::string&) {});
    ASSERT_TRUE(read) << read.error().detail;
    EXPECT_EQ(read->messages.front(), "Read 2 Google Cloud assets; mapped 1.");
    EXPECT_EQ(calls(), 0u);
}

} // namespace
} // namespace quav::app::connectors::sources
