// The reply form of an issue: keys in order, the three ids only when present, never null.
#include "core/validate/validation_issue.hpp"

#include "base/test_source_dir.hpp"
#include "core/model/document.hpp"
#include "core/validate/validate_model.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quav::core::validate {
namespace {

// Each case runs both ways: writing must give the exact text, and reading that text must give an
// equal issue back. A key left out therefore has to come back as an empty optional, not as an
// empty string.
TEST(ValidationIssue, WritesOnlyTheIdsItCarries) {
    struct Case {
        ValidationIssue issue;
        std::string json;
    };
    // The last three initialisers are element, relationship and view, in that order: `{}` leaves
    // an id absent, a literal sets it.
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
        // Stops the test here when reading fails, because the next line dereferences `back`.
        ASSERT_TRUE(back.has_value()) << back.error().message;
        EXPECT_EQ(*back, c.issue);
    }
}

} // namespace
} // namespace quav::core::validate

namespace quav::core::validate {
namespace {

// Reports use capitalised words where the JSON form uses lowercase names, so these texts are
// pinned apart from the cases above.
TEST(ValidationIssue, SeverityTextsForReports) {
    EXPECT_EQ(severity_text(Severity::error), "Error");
    EXPECT_EQ(severity_text(Severity::warning), "Warning");
    EXPECT_EQ(severity_text(Severity::info), "Info");
}

} // namespace
} // namespace quav::core::validate

namespace quav::core::validate {
namespace {

// The reference route: the vector goes through the general JSON writing, and its output is what
// the direct writer is measured against.
std::string list_through_record(const std::vector<ValidationIssue>& issues, base::json::Layout layout) {
    base::json::Writer writer(layout);
    base::json::write(writer, issues);
    return writer.take();
}

// Takes the same arguments and starts from a fresh writer as well, so a difference in the text can
// come only from `write_issues`.
std::string list_through_write_issues(const std::vector<ValidationIssue>& issues, base::json::Layout layout) {
    base::json::Writer writer(layout);
    write_issues(writer, issues);
    return writer.take();
}

// Reads a model from the source tree and runs the validation on it, so the comparisons below also
// see the messages and id combinations that the rules really produce.
std::vector<ValidationIssue> issues_of_fixture(const std::string& name) {
    // Binary mode keeps the file's bytes as they are, with no line-end translation on Windows.
    std::ifstream in(std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/validate/" + name + ".json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto model = model::read_model_text(text.str());
    // `EXPECT_TRUE`, since the `ASSERT` macros return without a value and so cannot be used in a
    // function that returns one. The empty list below lets the caller go on after the failure is
    // recorded.
    EXPECT_TRUE(model.has_value()) << name;
    return model ? validate_model(*model) : std::vector<ValidationIssue>{};
}

// The replies after an edit write their issues straight; the text must be the record's, byte
// for byte, in both layouts, texts that need escapes or are not valid UTF-8 included.
TEST(ValidationIssue, ListWrittenStraightIsTheRecordsText) {
    struct Case {
        std::string name;
        std::vector<ValidationIssue> issues;
    };
    // The first odd message mixes quotes, a tab, a backslash, the control byte 0x01, a two-byte
    // UTF-8 letter and the byte 0xff, which no valid UTF-8 contains. The space after `\x01` is
    // needed: a hex escape takes every hex digit that follows, so `\x01caf` would be read as one
    // escape.
    std::vector<Case> cases = {
        {"no issues", {}},
        {"odd texts",
         {{Severity::warning, "viewpoint", "A \"quoted\"\tname\\ \x01 caf\xc3\xa9 \xff", "e-\n1", {}, "v\"1"},
          {Severity::error, "parent-exists", "", "", {}, {}},
          {Severity::info, "self-relationship", "m", {}, "rel-1", {}}}},
    };
    for (const char* name :
         {"ids_and_nesting", "names_technology_orphans", "relationship_rules", "data_flow_roles", "views"}) {
        cases.push_back({name, issues_of_fixture(name)});
        // A fixture without issues would only compare two empty lists, which the first case
        // already does, and so would prove nothing about its rules.
        EXPECT_FALSE(cases.back().issues.empty()) << name;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pretty layout is compared as well because its spacing depends on the writer's
        // nesting, which the compact text would not show.
        for (const auto layout : {base::json::Layout::compact, base::json::Layout::pretty}) {
            EXPECT_EQ(list_through_write_issues(c.issues, layout), list_through_record(c.issues, layout));
        }
    }
}

// Beside other members of a reply: the separators before and after the list are the writer's.
TEST(ValidationIssue, ListWrittenStraightAmongOtherMembers) {
    const std::vector<ValidationIssue> issues = issues_of_fixture("views");
    for (const auto layout : {base::json::Layout::compact, base::json::Layout::pretty}) {
        base::json::Writer straight(layout);
        base::json::Writer through_record(layout);
        // Both writers get identical calls up to the key, which leaves each waiting for a value.
        // The list is that value, so the two routes start from the same state.
        for (base::json::Writer* writer : {&straight, &through_record}) {
            writer->begin_object();
            writer->member("dirty", true);
            writer->key("issues");
        }
        write_issues(straight, issues);
        base::json::write(through_record, issues);
        // Writing one more member shows that `write_issues` leaves the writer as the general route
        // does: its array closed and the next separator due.
        for (base::json::Writer* writer : {&straight, &through_record}) {
            writer->member("after", 1);
            writer->end_object();
        }
        EXPECT_EQ(straight.take(), through_record.take());
    }
}

} // namespace
} // namespace quav::core::validate
