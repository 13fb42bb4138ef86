// The two kind tables of the validation rules, checked over every pair of kinds against copies
// kept as fixtures (tests/fixtures/validate/*.tsv): which target kinds each relationship kind
// accepts, with its text, and where each element kind is usually nested, in message order.
#include "core/validate/expected_target.hpp"
#include "core/validate/usual_parents.hpp"
#include "base/test_source_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quav::core::validate {
namespace {

using vocabulary::ElementKind;
using vocabulary::RelKind;

// An empty part in the middle is kept, but one at the end is dropped: "a,,b" gives three parts and
// "a,b," gives two. A fixture row with an empty last column thus comes out one column short and
// fails the size checks below.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// The rows of a TSV fixture, comment lines skipped.
std::vector<std::vector<std::string>> rows(const std::string& file) {
    const std::string path = fmt::format("{}/tests/fixtures/validate/{}", QUAV_SOURCE_DIR, file);
    std::ifstream in(path);
    // ASSERT works only in functions that return void, so a file that does not open is recorded as
    // a failure and the function goes on to return no rows.
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    std::vector<std::vector<std::string>> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.starts_with('#')) continue;
        out.push_back(split(line, '\t'));
    }
    return out;
}

// An unknown name fails the test but is left out of the result, so the remaining names are still
// read.
std::vector<ElementKind> element_kinds(const std::string& names) {
    std::vector<ElementKind> kinds;
    for (const std::string& name : split(names, ',')) {
        const auto kind = vocabulary::find_element_kind(name);
        EXPECT_TRUE(kind.has_value()) << name;
        if (kind) kinds.push_back(*kind);
    }
    return kinds;
}

TEST(ExpectedTarget, EveryRelationshipKindAgainstEveryTargetKind) {
    struct Rule {
        std::vector<ElementKind> accepted;
        std::string text;
    };
    std::map<RelKind, Rule> rules;
    for (const auto& row : rows("expected_targets.tsv")) {
        ASSERT_EQ(row.size(), 3u);
        // The first column may list several kinds separated by commas, and each gets the same
        // rule. If a kind appears again in a later row, that row replaces the earlier one.
        for (const std::string& name : split(row[0], ',')) {
            const auto kind = vocabulary::find_rel_kind(name);
            ASSERT_TRUE(kind.has_value()) << name;
            rules[*kind] = Rule{element_kinds(row[1]), row[2]};
        }
    }
    for (RelKind rel : vocabulary::all_rel_kinds()) {
        for (ElementKind target : vocabulary::all_element_kinds()) {
            // Stays empty both for a kind without a rule and for an accepted target, the two cases
            // in which `expected_target` answers none.
            std::optional<std::string_view> expected;
            if (const auto rule = rules.find(rel); rule != rules.end()) {
                const auto& accepted = rule->second.accepted;
                if (std::find(accepted.begin(), accepted.end(), target) == accepted.end()) {
                    expected = rule->second.text;
                }
            }
            // An empty optional equals only another empty one, and two texts are compared by
            // content, so wording is checked along with acceptance.
            EXPECT_EQ(expected_target(rel, target), expected)
                << vocabulary::name(rel) << " -> " << vocabulary::name(target);
        }
    }
}

TEST(UsualParentKinds, EveryElementKindInMessageOrder) {
    std::map<ElementKind, std::vector<ElementKind>> usual;
    for (const auto& row : rows("usual_parents.tsv")) {
        ASSERT_EQ(row.size(), 2u);
        for (ElementKind kind : element_kinds(row[0])) usual[kind] = element_kinds(row[1]);
    }
    for (ElementKind kind : vocabulary::all_element_kinds()) {
        const auto span = usual_parent_kinds(kind);
        // Copied into a vector so that the comparison goes element by element: the same parents in
        // another order fail.
        const std::vector<ElementKind> actual(span.begin(), span.end());
        const auto found = usual.find(kind);
        // A kind the fixture does not list must have no usual parents, so an entry added only to
        // the code's table fails here too.
        EXPECT_EQ(actual, found == usual.end() ? std::vector<ElementKind>{} : found->second) << vocabulary::name(kind);
    }
}

} // namespace
} // namespace quav::core::validate
