/*
 * Tests the BigQuery reader end to end against a shell script that stands in for the bq tool, and
 * then the dispatch that picks a reader for each source. The fixture puts the script first on
 * PATH, the reader starts it through its default runner, and the script logs the SQL it receives.
 * The tests then compare that log, the progress texts and the messages with what they expect. PATH
 * belongs to the whole process, so the fixture has to restore it after each test.
 */
#include "app/connectors/sources/bigquery_source.hpp"
#include "app/connectors/sources/source_import.hpp"
#include "base/test_source_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace quav::app::connectors::sources {
namespace {

namespace fs = std::filesystem;
using core::sources::Source;

// A fake `bq` first on PATH: it refuses any command line but the one expected, logs the SQL it
// was given on standard input, and answers by the view the SQL reads.
class FakeBq : public ::testing::Test {
protected:
    // The process id and a counter name the directory, so neither a parallel test process nor the
    // next test in this one shares a script or a log.
    void SetUp() override {
        bin_ = fs::temp_directory_path() / fmt::format("quav-bq-{}-{}", ::getpid(), counter_++);
        fs::create_directories(bin_);
        std::ofstream script(bin_ / "bq");
        // The shell takes the first case pattern that matches: the tables view answers one row,
        // the constraints view fails with two lines on standard error, the columns view answers
        // one column, and other queries get an empty array. The SQL is logged before the case, so
        // a query that fails is logged too.
        script << "#!/bin/sh\n"
                  "[ \"$*\" = \"query --nouse_legacy_sql --format=json --max_rows=500000 --quiet --project_id=acme-dw\" ]"
                  " || { echo \"unexpected arguments: $*\" >&2; exit 2; }\n"
                  "sql=$(cat)\n"
                  "printf '%s\\n---\\n' \"$sql\" >> \"" << (bin_ / "log").string() << "\"\n"
                  "case \"$sql\" in\n"
                  "  *'`acme-dw`.`region-us`.INFORMATION_SCHEMA.TABLES'*) echo '[{\"table_catalog\":\"acme-dw\","
                  "\"table_schema\":\"sales\",\"table_name\":\"orders\",\"table_type\":\"BASE TABLE\"}]' ;;\n"
                  "  *TABLE_CONSTRAINTS*) echo 'Access Denied: keys' >&2; echo 'second line' >&2; exit 1 ;;\n"
                  "  *.COLUMNS*) echo '[{\"table_catalog\":\"acme-dw\",\"table_schema\":\"sales\",\"table_name\":"
                  "\"orders\",\"column_name\":\"id\",\"data_type\":\"INT64\",\"is_nullable\":\"NO\","
                  "\"ordinal_position\":\"1\"}]' ;;\n"
                  "  *) echo '[]' ;;\n"
                  "esac\n";
        // Closing writes out the buffered script and gives up the write handle before a test tries
        // to run it.
        script.close();
        ::chmod((bin_ / "bq").c_str(), 0755);
        // getenv returns null when PATH is not set, and a std::string must not be built from null.
        if (const char* path = std::getenv("PATH")) old_path_ = path;
        ::setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);
    }
    // PATH is put back before the directory it pointed to is removed.
    void TearDown() override {
        ::setenv("PATH", old_path_.c_str(), 1);
        fs::remove_all(bin_);
    }
    // Splits the log at the separator the script writes after each statement. With no log file the
    // text is empty and so is the result, which is how a test sees that nothing ran.
    std::vector<std::string> statements() const {
        std::ifstream in(bin_ / "log");
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::string> out;
        std::string all = text.str();
        // The separator is five characters long, so erasing up to at + 5 leaves the next statement
        // at the start of the text.
        for (std::size_t at = all.find("\n---\n"); at != std::string::npos; at = all.find("\n---\n")) {
            out.push_back(all.substr(0, at));
            all.erase(0, at + 5);
        }
        return out;
    }

    fs::path bin_;
    std::string old_path_;
    static inline int counter_ = 0;
};

// Covers the untidy but valid input: spaces around the project, a doubled region prefix in mixed
// case, and 0 days. The script accepts only the cleaned project id, and its tables pattern matches
// only the cleaned region.
TEST_F(FakeBq, SixQueriesOnStandardInputAndTheKeysFailureSkipped) {
    std::vector<std::string> progress;
    const auto read = import_bigquery({.project = " acme-dw ", .region = " REGION-region-US ", .days = std::nullopt}, 0,
                                      [&](const std::string& text) { progress.push_back(text); });
    ASSERT_TRUE(read) << core::model::fmt_core_error(read.error());
    const auto sql = statements();
    // Six statements are logged although the keys query failed, so the reader went on after it.
    ASSERT_EQ(sql.size(), 6u);
    // The days argument of 0 is raised to 1, which shows in the fifth statement.
    EXPECT_NE(sql[4].find("interval 1 day"), std::string::npos) << sql[4];
    EXPECT_EQ(progress.front(), "Reading BigQuery tables\u2026");
    EXPECT_EQ(progress.back(), "Reading BigQuery lineage from query history\u2026");
    ASSERT_EQ(read->messages.size(), 2u);
    EXPECT_EQ(read->messages[0], "Read 1 BigQuery table and view, 0 key columns.");
    // The script wrote two error lines; only the first reaches the message.
    EXPECT_EQ(read->messages[1], "Skipped keys: Access Denied: keys");
    // The single column shows that the row of the columns query was joined to the table from the
    // tables query.
    EXPECT_TRUE(std::ranges::any_of(read->import.elements, [](const auto& e) {
        return e.id == "sqlobj:bigquery.googleapis.com/acme-dw.sales.orders" && e.columns.size() == 1;
    }));
}

TEST_F(FakeBq, RefusedValuesRunNothingAndARequiredFailureEndsTheRun) {
    std::vector<std::string> progress;
    const auto sink = [&](const std::string& text) { progress.push_back(text); };
    const auto blank = import_bigquery({.project = " ", .region = "us", .days = 30}, 30, sink);
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error().detail, "Project id may only use letters, digits and - _ . : / @");
    const auto spaced = import_bigquery({.project = "acme dw", .region = "us", .days = 30}, 30, sink);
    EXPECT_FALSE(spaced);
    // These checks must come before the failing run below, which reports its progress to the same
    // sink.
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(statements().empty());

    // This runner replaces the script and fails at once. The tables query comes first and is
    // required, so its error is the one returned, with the sign-in hint added.
    const auto failing = import_bigquery(
        {.project = "acme-dw", .region = "eu", .days = 30}, 30, sink, [](const std::vector<std::string>&, std::string) {
            return core::model::CoreResult<std::string>(
                std::unexpect, core::model::CoreError::io("bq is not installed or not on PATH (No such file)"));
        });
    ASSERT_FALSE(failing);
    EXPECT_EQ(core::model::fmt_core_error(failing.error()),
              "bq tables: bq is not installed or not on PATH (No such file). Install the Google Cloud CLI and run "
              "gcloud auth login.");
}

// The dispatch puts in the defaults and hands every source to its reader.
TEST_F(FakeBq, DispatchDefaultsAndMissingReaders) {
    Source bigquery{.variant = Source::Bigquery{.project = "acme-dw", .region = "us", .days = std::nullopt}};
    const auto read = import_source(bigquery, {}, [](const std::string&) {});
    ASSERT_TRUE(read);
    const auto sql = statements();
    ASSERT_EQ(sql.size(), 6u);
    // The source names no days, and the SQL shows that the dispatch filled in 30.
    EXPECT_NE(sql[4].find("interval 30 day"), std::string::npos) << sql[4];

    const auto devops = import_source(Source{.variant = Source::AzureDevops{}}, {}, [](const std::string&) {});
    ASSERT_FALSE(devops);
    EXPECT_EQ(devops.error().detail, "enter the Azure DevOps organisation, e.g. acme or https://dev.azure.com/acme");
    EXPECT_EQ(source_variant_info(0).tool, "purview");
    EXPECT_EQ(source_variant_info(20).tool, "azure_devops");

    // The infrastructure readers answer through the same dispatch, their notes as its messages.
    const std::string quickstart = fmt::format("{}/tests/fixtures/iac/quickstart-sql-database", QUAV_SOURCE_DIR);
    const auto bicep = import_source(Source{.variant = Source::Bicep{.path = quickstart + "/azuredeploy.json"}}, {},
                                     [](const std::string&) {});
    ASSERT_TRUE(bicep) << bicep.error().detail;
    EXPECT_EQ(bicep->messages.front(), "Read 1 template: 2 of 2 resources mapped.");
    // std::get throws if the outcome holds another alternative, so this line also checks which
    // kind of outcome the reader gave.
    EXPECT_EQ(std::get<core::merge::ImportResult>(bicep->outcome).elements.size(), 2u);
    const std::string state = fmt::format("{}/tests/fixtures/iac/terraform/terraform.tfstate", QUAV_SOURCE_DIR);
    const auto terraform =
        import_source(Source{.variant = Source::Terraform{.path = state}}, {}, [](const std::string&) {});
    ASSERT_TRUE(terraform) << terraform.error().detail;
    EXPECT_FALSE(std::get<core::merge::ImportResult>(terraform->outcome).elements.empty());
    // A state file that does not exist must give an error, not an empty import.
    const auto missing_state =
        import_source(Source{.variant = Source::Terraform{.path = state + ".gone"}}, {}, [](const std::string&) {});
    EXPECT_FALSE(missing_state);
}

} // namespace
} // namespace quav::app::connectors::sources
