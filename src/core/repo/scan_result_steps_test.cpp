/*
 * Pins the ordering, overwrite and replacement rules of the scan steps with links and findings
 * built by hand, so no folder is walked.
 */
#include "core/repo/scan_result_steps.hpp"

#include <gtest/gtest.h>

namespace quav::core::repo {
namespace {

using vocabulary::RelKind;

TEST(CodeLineageRelationships, OnePerLinkWithItsNotesInByteOrder) {
    CollectedLinks links;
    // The notes are given out of order to show that the set sorts them. The two keys differ only
    // in kind, so the expected order also rests on reads comparing below writes.
    links[{"a", "b", RelKind::reads}] = {"b.py", "a.sql"};
    links[{"a", "b", RelKind::writes}] = {};
    const auto relationships = code_lineage_relationships(std::move(links));
    ASSERT_EQ(relationships.size(), 2U);
    EXPECT_EQ(relationships[0].kind, RelKind::reads);
    EXPECT_EQ(relationships[0].properties,
              (base::json::TextMap{{"lineage.evidence", "a.sql; b.py"}, {"lineage.source", "code"}}));
    // A link without notes still carries the evidence key, with empty text.
    EXPECT_EQ(relationships[1].kind, RelKind::writes);
    EXPECT_EQ(relationships[1].properties, (base::json::TextMap{{"lineage.evidence", ""}, {"lineage.source", "code"}}));
    EXPECT_TRUE(relationships[0].label.empty() && relationships[0].technology.empty());
}

TEST(SqlServerDatabases, TheLastDatabaseNamedForAServerWins) {
    // Snippet, path and line are fixed because the function under test does not read them.
    const auto finding = [](std::string host, std::optional<std::string> database, scan::EndpointKind kind) {
        return scan::EndpointFinding{.host = std::move(host), .snippet = {}, .database = std::move(database),
                                     .path = {}, .line = 1, .kind = kind};
    };
    RepoFile first{.path = "a.cs"};
    // Only db1 gets through here: pg is dropped for its kind, db2 because it names no database.
    first.findings.endpoints = {finding("db1", "sales", scan::EndpointKind::sql_server),
                                finding("pg", "app", scan::EndpointKind::postgresql),
                                finding("db2", std::nullopt, scan::EndpointKind::sql_server)};
    RepoFile second{.path = "b.cs"};
    // db1 comes up again in the later file, so hr replaces sales.
    second.findings.endpoints = {finding("db1", "hr", scan::EndpointKind::sql_server),
                                 finding("db0", "ops", scan::EndpointKind::sql_server)};
    EXPECT_EQ(sql_server_databases({first, second}),
              (std::map<std::string, std::string>{{"db0", "ops"}, {"db1", "hr"}}));
}

TEST(SafeFolderChars, ReplacesEachUnsafeCharacterOnce) {
    struct Case {
        std::string text;
        std::string safe;
    };
    // The two bytes of "é" give one underscore and "日本" gives two, one per character. The lone
    // 0xFF is not valid UTF-8 and still gives exactly one.
    const std::vector<Case> cases{
        {"Azure DevOps-acme-Data Platform", "Azure_DevOps-acme-Data_Platform"},
        {"café", "caf_"},
        {"v1.2-rc", "v1.2-rc"},
        {"a/b\\c_d", "a_b_c_d"},
        {"日本", "__"},
        {"x\xff", "x_"},
    };
    for (const Case& c : cases) EXPECT_EQ(safe_folder_chars(c.text), c.safe) << c.text;
}

} // namespace
} // namespace quav::core::repo
