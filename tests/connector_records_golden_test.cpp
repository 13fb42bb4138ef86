// The shared case table of connector configuration arguments (tests/fixtures/connector_records/
// cases.json): each row read by our tagged reader gives its text, and the same rows read by a
// serde mirror of the records (tests/support/serde_oracle) give serde_json's messages, equal to
// ours but for what ours leaves out on purpose: values and unknown tags, since these records carry
// secrets, and the differences each such row names.
#include "base/child_process.hpp"
#include "support/connector_record_cases.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace json = quav::base::json;

fs::path source_dir() {
    const char* dir = std::getenv("QUAV_SOURCE_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path(QUAV_SOURCE_DIR);
}

fs::path table_path() { return source_dir() / "tests/fixtures/connector_records/cases.json"; }

const nlohmann::json& rows() {
    static const nlohmann::json table = [] {
        std::ifstream in(table_path());
        std::stringstream text;
        text << in.rdbuf();
        return nlohmann::json::parse(text.str());
    }();
    return table.at("rows");
}

std::string ours(const nlohmann::json& row) {
    auto request = json::parse(row.at("request").get<std::string>());
    if (!request) return "unparsed: " + request.error().text();
    return quav::testing::connector_cases::read_row(*request, row.at("record"), row.at("key"), row.at("command"));
}

// serde's message with every value it quotes told by kind, the way ours tells it.
std::string kind_only(std::string message) {
    static const std::pair<std::regex, const char*> kinds[] = {
        {std::regex(R"(string "(?:[^"\\]|\\.)*")"), "a string"},
        {std::regex("integer `-?[0-9]+`"), "an integer"},
        {std::regex("floating point `[^`]*`"), "a floating point number"},
        {std::regex("boolean `(true|false)`"), "a boolean"},
        {std::regex("unknown variant `[^`]*`, expected"), "unknown variant, expected"},
    };
    for (const auto& [pattern, kind] : kinds) message = std::regex_replace(message, pattern, kind);
    return message;
}

TEST(ConnectorRecordsGolden, EachRowReadsToItsText) {
    ASSERT_GT(rows().size(), 0u) << table_path();
    for (const auto& row : rows()) EXPECT_EQ(ours(row), row.at("text").get<std::string>()) << row.at("request");
}

// A row's serde text differs from ours only by the values ours does not repeat, unless the row
// says why.
TEST(ConnectorRecordsGolden, SerdeTextsDifferOnlyWhereTheRowSaysHow) {
    for (const auto& row : rows()) {
        if (!row.contains("oracle") || row.contains("why")) continue;
        EXPECT_EQ(kind_only(row.at("oracle")), row.at("text").get<std::string>()) << row.at("request");
    }
}

// Secrets pasted where they do not belong: a token in the wrong field or in the tag, a bearer
// token as a sign-in, a connection string as the whole connection.
TEST(ConnectorRecordsGolden, NoMessageHoldsASecret) {
    int checked = 0;
    for (const auto& row : rows()) {
        const std::string request = row.at("request");
        for (const char* secret : {"tok-9f", "eyJ-s", "hunter2"}) {
            if (request.find(secret) == std::string::npos) continue;
            ++checked;
            EXPECT_EQ(ours(row).find(secret), std::string::npos) << request;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(ConnectorRecordsGolden, SerdeAgreesRowByRow) {
    // The build compiles the oracle once (tests/CMakeLists.txt), beside the test program: found
    // from the program's own path, so a run from any folder finds it.
    const fs::path oracle =
        fs::read_symlink("/proc/self/exe").parent_path() / "serde_oracle/target/debug/connector-records-oracle";
    ASSERT_TRUE(fs::exists(oracle)) << oracle << " was not built: the build needs Debian's cargo (scripts/setup installs it)";
    const auto run = quav::base::run_child_process({.program = oracle.string(), .arguments = {table_path().string()}});
    ASSERT_TRUE(run.has_value());
    ASSERT_EQ(run->exit_code, 0) << run->error_output;
    const auto theirs = nlohmann::json::parse(run->output);
    ASSERT_EQ(theirs.size(), rows().size());
    for (std::size_t i = 0; i < rows().size(); ++i) {
        const auto& row = rows()[i];
        const std::string expected = row.contains("oracle") ? row.at("oracle") : row.at("text");
        EXPECT_EQ(theirs[i].get<std::string>(), expected) << row.at("request");
    }
}

} // namespace
