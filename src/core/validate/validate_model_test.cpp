// The validation rules checked on five small fixture models, each with an issue list written by
// hand, and on one table of the corner cases each rule has to get right.
#include "core/validate/validate_model.hpp"

#include "base/json/record.hpp"
#include "base/test_source_dir.hpp"
#include "core/model/document.hpp"
#include "core/validate/resolved_ids.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace quav::core::validate {

// GoogleTest finds this printer through the namespace of its argument, so it has to stand in
// quav::core::validate itself. Moved into the unnamed namespace below, it would no longer be
// picked up, and a failed comparison would show issues in the framework's default form. The
// compact layout keeps a list of several issues short in the failure text.
void PrintTo(const ValidationIssue& issue, std::ostream* out) {
    *out << base::json::to_text(issue, base::json::Layout::compact);
}

namespace {

// Builds the path from QUAV_SOURCE_DIR rather than from the working directory, so the tests don't
// depend on where they are started. A file that can't be opened is reported by EXPECT, because the
// ASSERT macros can't be used in a function that returns a value; the text then comes back empty
// and the caller goes on with it.
std::string read_fixture(const std::string& name) {
    const std::string path = std::string(QUAV_SOURCE_DIR) + "/tests/fixtures/validate/" + name;
    // Binary mode hands the parser the bytes as they are on disk, with no line-end translation on
    // platforms that do one.
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parses a model document and reports the reader's own message when that fails. It then returns a
// default-built model instead of stopping, so the calling test runs on and may add follow-up
// failures; the parse message is the one to read first. The large tests assert the element or line
// count afterwards for that reason.
model::Model model_from(const std::string& text) {
    auto model = model::read_model_text(text);
    EXPECT_TRUE(model.has_value()) << (model ? "" : model.error().message);
    return model ? *model : model::Model{};
}

// Gathers the fields of an expected issue in the order element, relationship, view. All three are
// optional strings, so an id passed in the wrong place still compiles and shows up only as a
// failed comparison.
ValidationIssue issue(Severity severity, std::string rule, std::string message,
                      std::optional<std::string> element = std::nullopt,
                      std::optional<std::string> relationship = std::nullopt,
                      std::optional<std::string> view = std::nullopt) {
    // Positional initialisation: the values must stay in the order in which ValidationIssue
    // declares its fields. Swapping two of the last three there would compile here and silently
    // change what the expectations mean.
    return {severity,           std::move(rule),         std::move(message),
            std::move(element), std::move(relationship), std::move(view)};
}

// This helper and the two after it fix the severity by name, so an expectation states the severity
// by hand instead of taking it from the code under test. A rule whose severity changes therefore
// fails its cases even when its text stays the same.
ValidationIssue error(std::string rule, std::string message, std::optional<std::string> element = std::nullopt,
                      std::optional<std::string> relationship = std::nullopt,
                      std::optional<std::string> view = std::nullopt) {
    return issue(Severity::error, std::move(rule), std::move(message), std::move(element), std::move(relationship),
                 std::move(view));
}

// Warnings mostly carry one id, though some carry two: the viewpoint cases pass an element, skip
// the relationship and pass a view, as in "t", none, "v".
ValidationIssue warning(std::string rule, std::string message, std::optional<std::string> element = std::nullopt,
                        std::optional<std::string> relationship = std::nullopt,
                        std::optional<std::string> view = std::nullopt) {
    return issue(Severity::warning, std::move(rule), std::move(message), std::move(element), std::move(relationship),
                 std::move(view));
}

// The table uses this for orphan and c4-technology, which carry an element, and for empty-view,
// which carries a view. Since infos sort last, these entries stand at the end of their expected
// lists.
ValidationIssue info(std::string rule, std::string message, std::optional<std::string> element = std::nullopt,
                     std::optional<std::string> relationship = std::nullopt,
                     std::optional<std::string> view = std::nullopt) {
    return issue(Severity::info, std::move(rule), std::move(message), std::move(element), std::move(relationship),
                 std::move(view));
}

// Fills a skipped position in the calls below: none, "r" sets the relationship alone, and none,
// none, "v" sets the view alone. An empty string would not do, because an optional that holds ""
// differs from one that holds nothing.
constexpr auto none = std::nullopt;

// Compares whole lists, so a changed message, a moved id, an extra issue or a different order
// fails. Adding a rule that fires on one of these models means extending its expected file.
TEST(ValidateModel, FixtureModelsGiveTheirIssueListsInOrder) {
    // Each name stands for two files, the model in name.json and its issues in name.expected.json.
    // Two tests further down repeat this list, so a new fixture has to be added there as well to
    // be counted and to contribute to the rule coverage.
    for (const char* name :
         {"ids_and_nesting", "names_technology_orphans", "relationship_rules", "data_flow_roles", "views"}) {
        // The loop runs the same assertions for each fixture; without the trace, a failure would
        // not say which model it came from.
        SCOPED_TRACE(name);
        const model::Model model = model_from(read_fixture(std::string(name) + ".json"));
        // The expected list is read by the JSON reader for the issue type, so the comparison below
        // is between typed values, and spacing in the expected file doesn't matter.
        auto expected =
            base::json::from_text<std::vector<ValidationIssue>>(read_fixture(std::string(name) + ".expected.json"));
        // Has to be ASSERT: the next line dereferences the result, which is undefined when parsing
        // failed. It leaves the whole test, so the fixtures after a broken expected file are not
        // checked in that run.
        ASSERT_TRUE(expected.has_value()) << expected.error().message;
        EXPECT_EQ(validate_model(model), *expected);
    }
}

// One row of the corner-case table, which three tests walk. In the array form, trailing slots may
// be left out, and that is not the same as writing them empty: ["a", "note", "N"] has no parent,
// while ["b", "note", "N", "", "", "", ""] names a parent whose id is the empty text and gets
// parent-exists.
struct Case {
    // Says what the case proves and doubles as the trace text in a failure, so it should be
    // recognisable on its own.
    const char* name;
    // Points at a string literal, which lives as long as the program, so the table can keep a bare
    // pointer.
    const char* model; // a model document
    // The complete list for the model, including issues of rules the case isn't about. Several
    // models therefore carry a line such as ["r", "uses", "a", "b"] merely to keep orphan infos
    // out. The order is that of the result, by severity first: on view 'Two' the duplicate-node
    // warning comes before the orphan info, although elements are checked before views.
    std::vector<ValidationIssue> expected;
};

// Elements, relationships and views are written in the array form of the document to keep the
// table short: element [id, kind, name, description, technology, icon, parent], relationship
// [id, kind, source, target], view [id, name, viewpoint, description, nodes], node [element, x, y].
const std::vector<Case>& cases() {
    // Built on the first call and shared by reference afterwards, so the tests see the same rows
    // whichever of them runs first. The partition case uses the delimiter J for its raw string
    // because its text contains a closing parenthesis followed by a quote, in "FOR VALUES IN
    // (2026)", which would end a plain raw string early. Any new case with that pair of characters
    // needs a delimiter too.
    static const std::vector<Case> kCases{
        {"an empty model gives no issues", R"({"name": "m"})", {}},

        {"an element, a relationship and a view sharing one id give two unique-id issues without ids",
         R"({"name": "m",
             "elements": [["x", "person", "A"], ["y", "person", "B"]],
             "relationships": [["x", "uses", "x", "y"]],
             "views": [["x", "V", "custom", "", [["x", 0, 0]]]]})",
         {error("unique-id", "The id 'x' is used more than once."),
          error("unique-id", "The id 'x' is used more than once.")}},

        {"an id used three times gives two unique-id issues",
         R"({"name": "m", "elements": [["a", "note", "A"], ["a", "note", "B"], ["a", "note", "C"]]})",
         {error("unique-id", "The id 'a' is used more than once."),
          error("unique-id", "The id 'a' is used more than once.")}},

        {"two elements nested in each other each get nesting-cycle and neither gets nesting",
         R"({"name": "m", "elements": [["a", "table", "A", "", "", "", "b"], ["b", "team", "B", "", "", "", "a"]]})",
         {error("nesting-cycle", "'A' is nested inside itself.", "a"),
          error("nesting-cycle", "'B' is nested inside itself.", "b")}},

        {"an element nested in itself gets one nesting-cycle",
         R"({"name": "m", "elements": [["a", "table", "A", "", "", "", "a"]]})",
         {error("nesting-cycle", "'A' is nested inside itself.", "a")}},

        {"an element below a cycle it is not part of gets the nesting check, not nesting-cycle",
         R"({"name": "m", "elements": [["c", "table", "C", "", "", "", "a"],
                                       ["a", "team", "A", "", "", "", "b"],
                                       ["b", "team", "B", "", "", "", "a"]]})",
         {error("nesting-cycle", "'A' is nested inside itself.", "a"),
          error("nesting-cycle", "'B' is nested inside itself.", "b"),
          warning("nesting",
                  "A Table is usually nested in a Schema / Database / Data warehouse / Data lake / Dataset / Data "
                  "product, not a Team.",
                  "c")}},

        {"a partition its import nested in its table gets no nesting warning; another table there does",
         R"J({"name": "m", "elements": [["s", "schema", "S"], ["t", "table", "T", "", "", "", "s"],
                                       {"id": "p", "kind": "table", "name": "T_2026", "parent": "t",
                                        "properties": {"sql.partition_bound": "FOR VALUES IN (2026)"}},
                                       ["l", "table", "L", "", "", "", "t"]]})J",
         {warning("nesting",
                  "A Table is usually nested in a Schema / Database / Data warehouse / Data lake / Dataset / Data "
                  "product, not a Table.",
                  "l")}},

        {"a missing parent gives parent-exists quoting the parent text as written, and no nesting check",
         R"({"name": "m", "elements": [["t", "table", "T", "", "", "", " Schema 1 "]]})",
         {error("parent-exists", "'T' is nested in ' Schema 1 ', which does not exist.", "t")}},

        {"parent ids are compared with letter case",
         R"({"name": "m", "elements": [["s1", "schema", "S"], ["t", "table", "T", "", "", "", "S1"]]})",
         {error("parent-exists", "'T' is nested in 'S1', which does not exist.", "t"),
          info("orphan", "'S' is not connected to anything.", "s1")}},

        {"a table nested in a team gets nesting with the usual parents in order",
         R"({"name": "m", "elements": [["team", "team", "Team A"], ["t", "table", "T", "", "", "", "team"]]})",
         {warning("nesting",
                  "A Table is usually nested in a Schema / Database / Data warehouse / Data lake / Dataset / Data "
                  "product, not a Team.",
                  "t")}},

        {"the article before each label follows its sound",
         R"({"name": "m", "elements": [["s", "server", "Box"], ["a", "api", "Orders API", "", "", "", "s"],
                                       ["u", "user_interface", "Portal", "", "", "", "s"]]})",
         {warning("nesting",
                  "An API is usually nested in an Application / Service / Container / API gateway, not a Server.", "a"),
          warning("nesting", "A User interface is usually nested in an Application / Container, not a Server.", "u")}},

        {"a table nested in a group gets nothing",
         R"({"name": "m", "elements": [["g", "group", "Zone"], ["t", "table", "T", "", "", "", "g"]]})",
         {}},

        {"a kind without usual parents may be nested anywhere",
         R"({"name": "m", "elements": [["t", "table", "T"], ["p", "person", "P", "", "", "", "t"]]})",
         {}},

        {"a column name given twice gets unique-column once, one given thrice once, and one again in another case too",
         R"({"name": "m", "elements": [{"id": "t", "kind": "table", "name": "Orders", "columns": [
               {"name": "id"}, {"name": "Id"}, {"name": "total"}, {"name": "id"}, {"name": "total"},
               {"name": "total"}]}]})",
         {warning("unique-column", "'Orders' has more than one column called 'id'.", "t"),
          warning("unique-column", "'Orders' has more than one column called 'total'.", "t"),
          info("orphan", "'Orders' is not connected to anything.", "t")}},

        {"names that differ only in case are one column to a database",
         R"({"name": "m", "elements": [{"id": "t", "kind": "table", "name": "Orders", "columns": [
               {"name": "id", "key": "pk"}, {"name": "ID", "key": "pk"}, {"name": "Total"}, {"name": "total"}]}]})",
         {warning("unique-column",
                  "'Orders' has more than one column called 'id': 'ID' differs only in case, which a database does "
                  "not tell apart.",
                  "t"),
          warning("unique-column",
                  "'Orders' has more than one column called 'Total': 'total' differs only in case, which a database "
                  "does not tell apart.",
                  "t"),
          info("orphan", "'Orders' is not connected to anything.", "t")}},

        {"two top-level containers Web and web both get unique-name",
         R"({"name": "m", "elements": [["a", "container", "Web", "", "Go"], ["b", "container", "web", "", "Go"]],
             "relationships": [["r", "uses", "a", "b"]]})",
         {warning("unique-name", "More than one Container here is called 'Web'.", "a"),
          warning("unique-name", "More than one Container here is called 'web'.", "b")}},

        {"Web and Web with a trailing space do not collide",
         R"({"name": "m", "elements": [["a", "container", "Web", "", "Go"], ["b", "container", "Web ", "", "Go"]],
             "relationships": [["r", "uses", "a", "b"]]})",
         {}},

        {"the same name of different kinds or under different parents does not collide",
         R"({"name": "m", "elements": [["s", "schema", "S"], ["t1", "table", "Orders", "", "", "", "s"],
                                       ["t2", "table", "Orders"], ["d", "dataset", "Orders", "", "", "", "s"]],
             "relationships": [["r", "uses", "t2", "s"]]})",
         {}},

        {"no parent and the empty parent id are different places",
         R"({"name": "m", "elements": [["a", "note", "N"], ["b", "note", "N", "", "", "", ""]]})",
         {error("parent-exists", "'N' is nested in '', which does not exist.", "b")}},

        {"names equal after full lower-casing collide beyond ASCII",
         R"({"name": "m", "elements": [["a", "note", "ĞÜNEŞ"], ["b", "note", "ğüneş"]]})",
         {warning("unique-name", "More than one Note here is called 'ĞÜNEŞ'.", "a"),
          warning("unique-name", "More than one Note here is called 'ğüneş'.", "b")}},

        {"two functions with one name in one class get nothing",
         R"({"name": "m", "elements": [["c", "code_class", "C"], ["f1", "code_function", "run", "", "", "", "c"],
                                       ["f2", "code_function", "run", "", "", "", "c"]]})",
         {}},

        {"a container with an empty technology gets c4-technology, a software system gets nothing",
         R"({"name": "m", "elements": [["c", "container", "Api"], ["s", "software_system", "Shop"]],
             "relationships": [["r", "uses", "c", "s"]]})",
         {info("c4-technology", "Document the technology of Container 'Api'.", "c")}},

        {"a technology of spaces is not empty",
         R"({"name": "m", "elements": [["c", "component", "Core", "", " "], ["s", "container", "App", "", "Go"]],
             "relationships": [["r", "uses", "c", "s"]]})",
         {}},

        {"a note nothing points at is no orphan",
         R"({"name": "m", "elements": [["n", "note", "Remember"], ["l", "text_label", "Heading"]]})",
         {}},

        {"an element whose only line points at a missing element is no orphan, the line gets relationship-ends",
         R"({"name": "m", "elements": [["a", "person", "A"]], "relationships": [["r", "uses", "a", "gone"]]})",
         {error("relationship-ends", "Relationship 'r' points at an element that does not exist.", none, "r")}},

        {"a reads line from a service to itself gets self-relationship then relationship-target",
         R"({"name": "m", "elements": [["a", "service", "A"]], "relationships": [["r", "reads", "a", "a"]]})",
         {warning("self-relationship", "'A' has a relationship to itself.", none, "r"),
          warning("relationship-target",
                  "'A' reads from 'A', but 'Reads' should point at a data store, queue or storage.", none, "r")}},

        {"two writes lines from P to T give one duplicate-relationship, at the second",
         R"({"name": "m", "elements": [["p", "service", "P"], ["t", "table", "T"]],
             "relationships": [["r1", "writes", "p", "t"], ["r2", "writes", "p", "t"]]})",
         {warning("duplicate-relationship", "'P' writes to 'T' is modelled twice.", none, "r2")}},

        {"a key to its own table, and two keys between two tables with their own pairs, get nothing",
         R"({"name": "m", "elements": [["f", "table", "Film"], ["l", "table", "Language"]],
             "relationships": [{"id": "r1", "kind": "references", "source": "f", "target": "f"},
                               {"id": "r2", "kind": "references", "source": "f", "target": "l",
                                "properties": {"columns": "language_id>id"}},
                               {"id": "r3", "kind": "references", "source": "f", "target": "l",
                                "properties": {"columns": "original_language_id>id"}}]})",
         {}},

        {"a diagram's messages between one pair, each with its own text, are no duplicates; a repeated one is",
         R"({"name": "m", "elements": [["p", "service", "P"], ["t", "table", "T"]],
             "relationships": [{"id": "r1", "kind": "writes", "source": "p", "target": "t",
                                "properties": {"message": "Write"}},
                               {"id": "r2", "kind": "writes", "source": "p", "target": "t",
                                "properties": {"message": "Update"}},
                               {"id": "r3", "kind": "writes", "source": "p", "target": "t",
                                "properties": {"message": "Update"}}]})",
         {warning("duplicate-relationship", "'P' writes to 'T' is modelled twice.", none, "r3")}},

        {"a reads and a writes line between the same two elements are no duplicates",
         R"({"name": "m", "elements": [["p", "service", "P"], ["t", "table", "T"]],
             "relationships": [["r1", "reads", "p", "t"], ["r2", "writes", "p", "t"]]})",
         {}},

        {"lines with a missing end do not enter the duplicate check",
         R"({"name": "m", "elements": [["p", "person", "P"]],
             "relationships": [["r1", "uses", "p", "x"], ["r2", "uses", "p", "x"]]})",
         {error("relationship-ends", "Relationship 'r1' points at an element that does not exist.", none, "r1"),
          error("relationship-ends", "Relationship 'r2' points at an element that does not exist.", none, "r2")}},

        {"of two elements with one id the later one is the one looked up",
         R"({"name": "m", "elements": [["s", "service", "S"], ["t", "table", "Old"], ["t", "service", "New"]],
             "relationships": [["r", "reads", "s", "t"]]})",
         {error("unique-id", "The id 't' is used more than once."),
          warning("relationship-target",
                  "'S' reads from 'New', but 'Reads' should point at a data store, queue or storage.", none, "r")}},

        {"a line whose end names a relationship or a view is a line to nothing",
         R"({"name": "m", "elements": [["a", "person", "A"]],
             "relationships": [["r1", "uses", "a", "r2"], ["r2", "uses", "a", "v"]],
             "views": [["v", "V", "custom", "", [["a", 0, 0], ["r1", 0, 0]]]]})",
         {error("relationship-ends", "Relationship 'r1' points at an element that does not exist.", none, "r1"),
          error("relationship-ends", "Relationship 'r2' points at an element that does not exist.", none, "r2"),
          error("view-element", "View 'V' shows 'r1', which does not exist.", none, none, "v")}},

        {"an element keeps its id when a relationship repeats it",
         R"({"name": "m", "elements": [["a", "person", "A"], ["b", "person", "B"]],
             "relationships": [["a", "uses", "b", "a"]]})",
         {error("unique-id", "The id 'a' is used more than once.")}},

        {"one element on two views is no repeat; twice on one view is",
         R"({"name": "m", "elements": [["a", "person", "A"]],
             "views": [["v1", "One", "custom", "", [["a", 0, 0]]],
                       ["v2", "Two", "custom", "", [["a", 0, 0], ["a", 10, 0]]]]})",
         {warning("duplicate-node", "'a' appears twice on view 'Two'.", none, none, "v2"),
          info("orphan", "'A' is not connected to anything.", "a")}},

        {"a pipeline with only a reads line to a table has an input and an output",
         R"({"name": "m", "elements": [["p", "pipeline", "Load"], ["t", "table", "T"]],
             "relationships": [["r", "reads", "p", "t"]]})",
         {}},

        {"a pipeline nothing touches gets pipeline-input and not pipeline-output",
         R"({"name": "m", "elements": [["p", "pipeline", "Idle"]]})",
         {warning("pipeline-input", "Pipeline 'Idle' has no data source.", "p"),
          info("orphan", "'Idle' is not connected to anything.", "p")}},

        {"a pipeline fed by a line from a missing element has its input",
         R"({"name": "m", "elements": [["p", "pipeline", "Load"]],
             "relationships": [["r1", "data_flow", "gone", "p"], ["r2", "writes", "p", "lost"]]})",
         {error("relationship-ends", "Relationship 'r1' points at an element that does not exist.", none, "r1"),
          error("relationship-ends", "Relationship 'r2' points at an element that does not exist.", none, "r2")}},

        {"a view with no nodes gets empty-view and nothing else",
         R"({"name": "m", "views": [["v", "Nothing", "container", "", []]]})",
         {info("empty-view", "View 'Nothing' is empty.", none, none, "v")}},

        {"two nodes showing one missing id give view-element for each and duplicate-node for the second",
         R"({"name": "m", "views": [["v", "Broken", "custom", "", [["gone", 0, 0], ["gone", 10, 0]]]]})",
         {error("view-element", "View 'Broken' shows 'gone', which does not exist.", none, none, "v"),
          error("view-element", "View 'Broken' shows 'gone', which does not exist.", none, none, "v"),
          warning("duplicate-node", "'gone' appears twice on view 'Broken'.", none, none, "v")}},

        {"a table on a container view gets viewpoint carrying the element and the view",
         R"({"name": "m", "elements": [["t", "table", "T"], ["s", "schema", "S"]],
             "relationships": [["r", "uses", "t", "s"]],
             "views": [["v", "Apps", "container", "", [["t", 0, 0]]]]})",
         {warning("viewpoint", "A Table does not belong on a Containers (C4 L2) view ('Apps').", "t", none, "v")}},

        {"a table on a custom or a sequence view gets nothing",
         R"({"name": "m", "elements": [["t", "table", "T"], ["s", "schema", "S"]],
             "relationships": [["r", "uses", "t", "s"]],
             "views": [["v1", "Any", "custom", "", [["t", 0, 0]]], ["v2", "Steps", "sequence", "", [["t", 0, 0]]]]})",
         {}},

        {"a group, a note or a text label never gets viewpoint",
         R"({"name": "m", "elements": [["g", "group", "G"], ["n", "note", "N"], ["l", "text_label", "L"],
                                       ["c", "person", "C", "", "", "", "g"]],
             "views": [["v", "Code", "code_structure", "", [["g", 0, 0], ["n", 0, 0], ["l", 0, 0]]]]})",
         {}},

        {"whatever the order of raising, errors come first, then warnings, then infos",
         R"({"name": "m", "elements": [["o", "person", "Lonely"], ["a", "person", "A"], ["t", "table", "T"]],
             "relationships": [["r1", "uses", "a", "gone"], ["r2", "uses", "a", "t"]],
             "views": [["v", "People", "system_context", "", [["t", 0, 0]]], ["e", "Blank", "custom", "", []]]})",
         {error("relationship-ends", "Relationship 'r1' points at an element that does not exist.", none, "r1"),
          warning("viewpoint", "A Table does not belong on a System context (C4 L1) view ('People').", "t", none, "v"),
          info("orphan", "'Lonely' is not connected to anything.", "o"),
          info("empty-view", "View 'Blank' is empty.", none, none, "e")}},

        {"a naming finding with a suggested name gives the long message",
         R"({"name": "m", "properties": {"naming.tables": "snake"},
             "elements": [["t", "table", "CustomerOrders"], ["u", "table", "customer_orders"]],
             "relationships": [["r", "references", "t", "u"]]})",
         {warning("naming", "Naming: CustomerOrders is not snake_case (suggested: customer_orders)", "t")}},

        {"a naming finding without a suggested name gives the short message",
         R"({"name": "m", "properties": {"naming.prefixes": "dim_,fct_"},
             "elements": [["t", "table", "customer"], ["u", "table", "DIM_Customer"]],
             "relationships": [["r", "references", "t", "u"]]})",
         {warning("naming", "Naming: customer does not start with dim_, fct_", "t")}},
    };
    // The reference stays valid until the program ends because the vector is a static local;
    // callers loop over it without copying the models or the expected lists.
    return kCases;
}

// Runs every row even after one fails, since the check is an EXPECT, so one change to a rule shows
// all the cases it affects in a single run.
TEST(ValidateModel, EdgeCases) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The model is a temporary that is gone after this statement. That is enough, because the
        // issues hold their own text, which the next test checks separately.
        EXPECT_EQ(validate_model(model_from(c.model)), c.expected);
    }
}

// Guards the ownership of the result: issues must own their ids and messages rather than refer to
// the model's strings. The id and the name are longer than the buffers in which common standard
// libraries keep short strings inside the object, so their text sits on the heap and is really
// released with the model.
TEST(ValidateModel, IssuesOutliveTheModel) {
    // Declared outside the inner block so that it survives the model, which is destroyed at the
    // closing brace before anything is read from the list.
    std::vector<ValidationIssue> issues;
    {
        const model::Model model = model_from(
            R"({"name": "m", "elements": [["a-rather-long-element-id-0001", "pipeline", "A pipeline with a long name"]]})");
        issues = validate_model(model);
    }
    // ASSERT, because the lines below index the list. A lone pipeline raises exactly two issues:
    // pipeline-input for the missing source and orphan for the missing connection; pipeline-output
    // stays quiet when nothing touches it.
    ASSERT_EQ(issues.size(), 2u);
    // Index 0 is the pipeline-input warning, which sorts ahead of the orphan info. Comparing the
    // optional directly with the text also fails cleanly when no element is set, with no need to
    // unwrap it.
    EXPECT_EQ(issues[0].element, "a-rather-long-element-id-0001");
    EXPECT_EQ(issues[1].message, "'A pipeline with a long name' is not connected to anything.");
}

// Tallies a full list by severity, as the reference value for the counting run. The switch has no
// default, so a compiler that warns about unhandled enum values will point here when a severity is
// added; without a case of its own, such an issue would be left out of the tally. Nothing here
// sets the counters to zero, so IssueCounts has to start that way.
IssueCounts counts_of(const std::vector<ValidationIssue>& issues) {
    IssueCounts counts;
    for (const ValidationIssue& issue : issues) {
        switch (issue.severity) {
        case Severity::error: ++counts.errors; break;
        case Severity::warning: ++counts.warnings; break;
        case Severity::info: ++counts.infos; break;
        }
    }
    return counts;
}

// The counting run formats no message and copies no id; an issue it counts but the full run does
// not list, or the reverse, shows here. Between them the fixtures and the corner cases make every
// rule fire (checked below).
TEST(ValidateModel, CountingRunCountsTheIssuesTheFullRunLists) {
    // Both runs get the same parsed model, so a difference can only come from the two ways of
    // validating. The three counters are compared one by one, so that a failure names the severity
    // that is off.
    auto check = [](const char* name, const std::string& text) {
        SCOPED_TRACE(name);
        const model::Model model = model_from(text);
        const IssueCounts expected = counts_of(validate_model(model));
        // A fresh object for each model keeps one check from depending on what an earlier one left
        // behind. Its contents are not looked at here; the next test covers them.
        ResolvedIds ids;
        const IssueCounts counted = count_validation_issues(model, ids);
        EXPECT_EQ(counted.errors, expected.errors);
        EXPECT_EQ(counted.warnings, expected.warnings);
        EXPECT_EQ(counted.infos, expected.infos);
    };
    for (const char* name :
         {"ids_and_nesting", "names_technology_orphans", "relationship_rules", "data_flow_roles", "views"}) {
        check(name, read_fixture(std::string(name) + ".json"));
    }
    // The corner cases go through the counting run too, including those with an empty expected
    // list, where the count has to stay at zero.
    for (const Case& c : cases()) check(c.name, c.model);
}

// Checks the second result of the counting run, the positions that ids resolve to. Elements are at
// positions 0 for 'First', 1 for 'B' and 2 for 'Second'. An id that belongs to a relationship or a
// view must resolve to no element, just like an id that nothing has.
TEST(ValidateModel, HandsOnTheElementEachIdResolvesTo) {
    // "a" is given twice, "r1" names a relationship, "v" a view and "gone" nothing.
    const model::Model model = model_from(
        R"({"name": "m", "elements": [["a", "service", "First"], ["b", "service", "B"], ["a", "service", "Second"]],
            "relationships": [["r1", "uses", "b", "a"], ["r2", "reads", "r1", "gone"], ["r3", "calls", "v", "b"]],
            "views": [["v", "V", "custom", "", [["b", 0, 0]]]]})");
    ResolvedIds ids;
    EXPECT_EQ(count_validation_issues(model, ids), counts_of(validate_model(model)));
    // The marker for an end that leads to no element. It needs to be a value no real position can
    // take, since position 0 is a valid answer.
    constexpr std::uint32_t no = ResolvedIds::kNoElement;
    // One entry for each element, in model order, giving the position its id leads to. Positions 0
    // and 2 share the id "a", and the later one wins, so both entries are 2; "b" leads to itself
    // at 1.
    EXPECT_EQ(ids.element, (std::vector<std::uint32_t>{2, 1, 2}));
    // One entry for each line: r1 starts at "b", position 1; r2 starts at "r1", which is a
    // relationship; r3 starts at "v", which is a view.
    EXPECT_EQ(ids.source, (std::vector<std::uint32_t>{1, no, no}));
    // r1 ends at "a", which gives the later element, 2, and not 0; r2 ends at "gone"; r3 ends at
    // "b", position 1. A line can thus have one end resolved and the other not.
    EXPECT_EQ(ids.target, (std::vector<std::uint32_t>{2, no, 1}));
    using vocabulary::RelKind;
    // The kind is recorded for lines with a missing end as well, so this list stays in step with
    // source and target and one index serves all three.
    EXPECT_EQ(ids.line_kind, (std::vector<RelKind>{RelKind::uses, RelKind::reads, RelKind::calls}));
}

// Past some tens of thousands of ids they are hashed in shares on several threads and stored in
// their order after: a repeat in any part (elements, lines, views), across the parts and across
// the shares still gives its issue in the model's order, and a repeated element id still names the
// last element that has it.
TEST(ValidateModel, ALargeModelsRepeatedIdsGiveTheirIssuesInOrder) {
    // Together with the lines this gives about 60,000 ids, enough to reach the shared hashing.
    // Lowering either number could leave the test passing while it checks just the small-model
    // path.
    constexpr int kElements = 40'000;
    constexpr int kLines = 20'000;
    // Element 25,000 takes the id "e7", far from element 7, which has it already. As a result no
    // element is called "e25000"; that does no harm, since the lines below reach no further than
    // e20000.
    const auto element_id = [](int i) { return i == 25'000 ? std::string("e7") : "e" + std::to_string(i); };
    const auto line_id = [](int i) {
        if (i == 12'345) return std::string("e39999");
        if (i == kLines - 1) return std::string("l0");
        return "l" + std::to_string(i);
    };
    std::string text = R"({"name": "m", "elements": [)";
    for (int i = 0; i < kElements; ++i) text += (i ? ",[\"" : "[\"") + element_id(i) + R"(", "service", "S"])";
    text += R"(], "relationships": [)";
    for (int i = 0; i < kLines; ++i) {
        // Line i runs from e(i) to e(i + 1), so the positions its ends resolve to can be worked
        // out from i. The exception is e7, which now leads to element 25,000.
        text += (i ? ",[\"" : "[\"") + line_id(i) + R"(", "uses", "e)" + std::to_string(i) + R"(", "e)" +
                std::to_string(i + 1) + "\"]";
    }
    text += R"(], "views": [["l19998", "V", "custom", "", []]]})";
    const model::Model model = model_from(text);
    // Stops here if the generated text failed to parse, as model_from would then have returned an
    // empty model and the indexing further down would run past the end of the lists.
    ASSERT_EQ(model.elements.size(), std::size_t{kElements});

    std::vector<std::string> repeated;
    for (const ValidationIssue& found : validate_model(model)) {
        // Filtering is needed because all the elements share the name "S" and kind and have no
        // parent, so the full list also holds a unique-name warning for each of them, besides
        // orphan infos.
        if (found.rule == "unique-id") repeated.push_back(found.message);
    }
    EXPECT_EQ(repeated, (std::vector<std::string>{"The id 'e7' is used more than once.",
                                                  "The id 'e39999' is used more than once.",
                                                  "The id 'l0' is used more than once.",
                                                  "The id 'l19998' is used more than once."}));
    ResolvedIds ids;
    EXPECT_EQ(count_validation_issues(model, ids), counts_of(validate_model(model)));
    // The earlier holder of "e7" is told that its id leads to position 25,000, so the last element
    // with an id wins even when the two were hashed far apart.
    EXPECT_EQ(ids.element[7], 25'000u);
    EXPECT_EQ(ids.element[25'000], 25'000u);
    EXPECT_EQ(ids.element[39'999], 39'999u);
    // A line's ends find the elements past every share: the last line's target is the last element.
    EXPECT_EQ(ids.source[kLines - 1], std::uint32_t{kLines - 1});
    EXPECT_EQ(ids.target[kLines - 1], std::uint32_t{kLines});
}

// Past some tens of thousands of lines they are gathered, their ids copied into the validation's
// text and their keys hashed a share on each core: each line's issue still names its own id, in
// the lines' order, for a line repeating one in another share, a line to itself (a reference may
// point at its own element, a use may not) and a line whose end is missing.
TEST(ValidateModel, ALargeModelsLinesGiveTheirIssuesUnderTheirOwnIds) {
    // 1,000 elements serve as sources and the remaining 60 as targets, which with 60,000 lines is
    // exactly enough for each line to get a pair of its own.
    constexpr int kElements = 1'060;
    constexpr int kLines = 60'000;
    const auto line = [](int i) {
        const auto end = [](int e) { return "e" + std::to_string(e); };
        std::string kind = "uses";
        std::string source = end(i % 1'000);
        std::string target = end(1'000 + i / 1'000);
        if (i == 30'000 || i == 30'001) target = source;
        if (i == 30'001) kind = "references";
        if (i == 55'010) {
            source = end(10);
            target = end(1'000);
        }
        // The missing end is on the very last line, so its error also has to travel from the end
        // of the lines to the front of the result.
        if (i == kLines - 1) target = "gone";
        // Ids of every length, so that a line's id copied to another's place would show.
        const std::string id = "l" + std::string(static_cast<std::size_t>(i % 5), '-') + std::to_string(i);
        // The doubled quotes and brackets belong to the raw string; the four braces take the id,
        // kind, source and target in the array form of a relationship.
        return fmt::format(R"(["{}", "{}", "{}", "{}"])", id, kind, source, target);
    };
    std::string text = R"({"name": "m", "elements": [)";
    for (int i = 0; i < kElements; ++i) text += fmt::format(R"({}["e{}", "service", "S{}"])", i ? "," : "", i, i);
    text += R"(], "relationships": [)";
    for (int i = 0; i < kLines; ++i) text += (i ? "," : "") + line(i);
    text += "]}";
    const model::Model model = model_from(text);
    // Without this, a parse failure would show up as an empty list of findings, which looks like
    // rules that don't fire.
    ASSERT_EQ(model.relationships.size(), std::size_t{kLines});

    std::vector<std::pair<std::string, std::string>> found;
    for (const ValidationIssue& issue : validate_model(model)) {
        // Keeps the three rules that name a line; whatever the elements raise is not the subject
        // here. An issue without a relationship id is recorded with an empty text and so fails the
        // comparison instead of being dropped.
        if (issue.rule == "relationship-ends" || issue.rule == "self-relationship" ||
            issue.rule == "duplicate-relationship")
            found.emplace_back(issue.rule, issue.relationship.value_or(""));
    }
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{{"relationship-ends", "l----59999"},
                                                                        {"self-relationship", "l30000"},
                                                                        {"duplicate-relationship", "l55010"}}));
}

// Past some tens of thousands of elements their names are hashed in shares and counted in order:
// a name given twice in one place, in another share or the same one, in another case, still
// warns on each of its elements, and the same name under another parent or kind does not.
TEST(ValidateModel, ALargeModelsRepeatedNamesWarnOnEachOfTheirElements) {
    // High enough for the names to be hashed in shares; a smaller number might not reach that
    // path, and the test would then prove nothing about it.
    constexpr int kElements = 60'000;
    // Elements 5 and 59,000 share one spelling at a great distance, and 7 and 8 are neighbours
    // whose names differ in case alone. The rest are called N followed by their number, so they
    // can't collide by accident.
    const auto name_of = [](int i) {
        if (i == 5 || i == 59'000) return std::string("Twice far apart");
        if (i == 7 || i == 8) return std::string(i == 7 ? "Twice Near" : "twice near");
        return "N" + std::to_string(i);
    };
    std::string text = R"({"name": "m", "elements": [)";
    for (int i = 0; i < kElements; ++i)
        text += fmt::format(R"({}["e{}", "service", "{}"])", i ? "," : "", i, name_of(i));
    // The name of elements 7 and 8 again, but of a database: another kind, no warning.
    text += R"(,["e-db", "database", "Twice near"]]})";
    const model::Model model = model_from(text);
    // The extra one is the database added after the loop. The check keeps a failed parse from
    // passing for a model without repeated names.
    ASSERT_EQ(model.elements.size(), std::size_t{kElements + 1});
    std::vector<std::string> warned;
    for (const ValidationIssue& issue : validate_model(model))
        if (issue.rule == "unique-name") warned.push_back(issue.element.value_or(""));
    // All elements of a repeated name are warned about, the first one included, unlike repeated
    // ids, where the first use stays silent. The order is that of the elements, so the far pair is
    // split around the near one rather than listed together. The missing "e-db" shows that kind is
    // part of the comparison.
    EXPECT_EQ(warned, (std::vector<std::string>{"e5", "e7", "e8", "e59000"}));
}

// A wide table is checked by sorting its names rather than pair by pair: the same answer.
TEST(ValidateModel, AWideTableWithOneNameGivenTwiceGetsOneUniqueColumn) {
    // The run without a repeat matters as much as the other: it shows that sorting names of mixed
    // case doesn't report neighbours that merely look alike.
    for (const bool repeated : {false, true}) {
        std::string columns;
        // Even columns are written C0, C2 and so on, odd ones c1, c3 and so on, which mixes the
        // cases while the numbers keep the names apart. The doubled braces are how the format
        // string writes a literal brace.
        for (int i = 0; i < 40; ++i) columns += fmt::format(R"({}{{"name": "{}{}"}})", i ? ", " : "", i % 2 ? "c" : "C", i);
        // Repeats column 7 in its exact spelling, away from the first. Braces are single here
        // because this text is not a format string, and when it is inserted below as an argument,
        // its braces are not read as placeholders.
        if (repeated) columns += R"(, {"name": "c7"})";
        const auto issues = validate_model(model_from(fmt::format(
            R"({{"name": "m", "elements": [{{"id": "t", "kind": "table", "name": "Wide", "columns": [{}]}}]}})",
            columns)));
        // Counted by rule because the table is connected to nothing and so also raises an orphan
        // info in both runs.
        const auto found = std::count_if(issues.begin(), issues.end(),
                                         [](const ValidationIssue& issue) { return issue.rule == "unique-column"; });
        EXPECT_EQ(found, repeated ? 1 : 0);
        if (repeated) {
            // The unique-column warning sorts ahead of the orphan info, so it is at the front. The
            // spellings match, so the message must be the short one, without the part about names
            // that differ in case.
            EXPECT_EQ(issues.front().message, "'Wide' has more than one column called 'c7'.");
        }
    }
}

// Ties kRuleIds to the rules in both directions, so an id misspelt or forgotten on either side
// fails. A new rule therefore needs its entry in the array and at least one fixture or corner case
// that makes it fire. Membership is all that is compared; the order of the array is not checked
// here.
TEST(ValidateModel, RuleIdsAreTheIdsTheRulesRaise) {
    std::vector<std::string> raised;
    auto collect = [&](const std::string& text) {
        // Copies each rule id, since the issues are gone once the loop ends. Repeats are kept, as
        // the searches below need no more than one match.
        for (const auto& i : validate_model(model_from(text))) raised.push_back(i.rule);
    };
    for (const char* name :
         {"ids_and_nesting", "names_technology_orphans", "relationship_rules", "data_flow_roles", "views"}) {
        collect(read_fixture(std::string(name) + ".json"));
    }
    for (const Case& c : cases()) collect(c.model);
    for (const std::string& rule : raised) {
        // The first direction: an id that a rule raises but the array lacks. The id is added to
        // the message because the failed iterator comparison says nothing useful by itself.
        EXPECT_NE(std::find(kRuleIds.begin(), kRuleIds.end(), rule), kRuleIds.end()) << rule;
    }
    // Every rule is shown at work somewhere above.
    for (std::string_view id : kRuleIds) {
        // The second direction: a listed id that nothing raised. Removing the last case that
        // triggers a rule fails here, which also keeps the counting test above from losing its
        // coverage unnoticed.
        EXPECT_NE(std::find(raised.begin(), raised.end(), id), raised.end()) << id;
    }
}

} // namespace
} // namespace quav::core::validate
