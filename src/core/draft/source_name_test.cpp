/*
 * Runs source_display_name over one table covering exact matches, the file prefix, the empty name
 * and the upper-casing fallback, including a multi-byte first letter; a failing case prints its
 * source to identify the row.
 */
#include "core/draft/source_name.hpp"

#include <gtest/gtest.h>

namespace quav::core::draft {
namespace {

TEST(SourceDisplayName, NamesKnownSourcesAndCapitalisesOthers) {
    const std::pair<const char*, const char*> cases[] = {
        {"powerbi", "Power BI"},
        {"snowflake", "Snowflake"},
        {"repo", "Code"},
        {"data-model", "Schema file"},
        {"data-model:budget.sql", "Schema file budget.sql"},
        {"", ""},
        {"tableau", "Tableau"},
        {"élan", "Élan"},
        {"Snowflake", "Snowflake"},
    };
    for (const auto& [source, display] : cases) EXPECT_EQ(source_display_name(source), display) << source;
}

} // namespace
} // namespace quav::core::draft
