// The reply form of an issue: keys in order, the three ids only when present, never null.
#include "core/validate/validation_issue.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quav::core::validate {
namespace {

TEST(ValidationIssue, WritesOnlyTheIdsItCarries) {
    struct Case {
        ValidationIssue issue;
        std::string json;
    };
    const Case cases[] = {
        {{Severity::error, "unique-id", "The id 'x' is used more than once.", {}, {}, {}},
         R"({"severity":"error","rule":"unique-id","message":"The id 'x' is used more than once."})"},
        {{Severity::warning, "nesting", "m", "e-1", {}, {}},
         R"({"severity":"warning","rule":"nesting","message":"m","element":"e-1"})"},
        {{Severity::warning, "self-relationship", "m", {}, "rel-1", {}},
         R"({"severity":"warning","rule":"self-relationship","message":"m","relationship":"rel-1"})"},
        {{Severity::info, "empty-view", "m", {}, {}, "view-1"},
         R"({"severity":"info","rule":"empty-view","message":"m","view":"view-1"})"},
        {{Severity::warning, "viewpoint", "A \"quoted\"\tname", "e-1", {}, "view-1"},
         R"({"severity":"warning","rule":"viewpoint","message":"A \"quoted\"\tname","element":"e-1","view":"view-1"})"},
        // An empty id is still an id and is written.
        {{Severity::error, "parent-exists", "m", "", {}, {}},
         R"({"severity":"error","rule":"parent-exists","message":"m","element":""})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(base::json::to_text(c.issue, base::json::Layout::compact), c.json);
        auto back = base::json::from_text<ValidationIssue>(c.json);
        ASSERT_TRUE(back.has_value()) << back.error().message;
        EXPECT_EQ(*back, c.issue);
    }
}

} // namespace
} // namespace quav::core::validate

namespace quav::core::validate {
namespace {

TEST(ValidationIssue, SeverityTextsForReports) {
    EXPECT_EQ(severity_text(Severity::error), "Error");
    EXPECT_EQ(severity_text(Severity::warning), "Warning");
    EXPECT_EQ(severity_text(Severity::info), "Info");
}

} // namespace
} // namespace quav::core::validate
