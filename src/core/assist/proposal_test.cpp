/*
 * Takes change lists from JSON text through to a changed model and its preview, and checks the
 * result at each end. The lists are read by `read_change_list_text`, then run by `check_proposal`,
 * which edits the model it is given, or by `make_proposal`, which leaves it alone and reports a
 * failure inside the preview. Since `check_proposal` edits in place, table rows build a new model
 * each time instead of sharing one. Preview lines and most errors are compared word for word, so a
 * change of wording, quotes or spacing in them breaks these tests. The placing of boxes, the
 * answer text and the reader are also tested directly.
 */
#include "base/json/full_value.hpp"
#include "core/assist/proposal.hpp"

#include "base/json/parse.hpp"
#include "core/edit/edit_test_support.hpp"
#include "core/model/lookup.hpp"
#include "core/model/record_edit.hpp"
#include "core/secrets/mask_secrets.hpp"
#include "core/validate/validate_model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::assist {
namespace {

using edit::testing::add_element;
using edit::testing::add_view;
using edit::testing::bare_model;
using edit::testing::element;
using model::ElementKind;

// A list that cannot be read marks the test as failed but does not stop it: the caller goes on
// with an empty list, which `check_proposal` then refuses with "the proposal has no changes". When
// both failures show up, the reading error is the one to look at first.
std::vector<Change> changes(std::string_view text) {
    auto read = read_change_list_text(text);
    EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().text());
    return read.value_or(std::vector<Change>{});
}

// Orders API (a container of Shop) and a table with a customer_id column, on one view.
model::Model shop() {
    // Other tests rely on these ids and on the order of the boxes: `shop` is node 0 and `api` node
    // 1 of `v1`, so boxes added by a proposal start at node 2. `db` and `orders` are in the model
    // but have no box, which the hide case needs for an element that was never shown.
    auto model = bare_model();
    add_element(model, "shop", ElementKind::software_system, "Shop");
    add_element(model, "api", ElementKind::container, "Orders API", "shop");
    add_element(model, "db", ElementKind::database, "Orders DB");
    add_element(model, "orders", ElementKind::table, "orders");
    model::edit_element(model, "orders", [](model::Element& e) {
        model::Column column;
        column.name = "customer_id";
        column.data_type = "int";
        e.columns.push_back(column);
    }).value();
    add_view(model, "v1", "Overview", {{.element = "shop", .x = 0, .y = 40}, {.element = "api", .x = 200, .y = 100}});
    return model;
}

// A row expects either preview lines or an error, never both. A success row that forgets its lines
// is therefore taken as a failure row and stops at the first assertion.
struct Case {
    const char* what;
    std::string changes;
    std::vector<PreviewLine> lines; // empty: the check must fail with `error`
    const char* error = "";
};

// Runs each row's whole list on its own model and compares either all preview lines or the
// complete error text, including the position of the failing change, counted from 1.
TEST(CheckProposal, EachActionAppliesAndDescribesItself) {
    // Three failures look alike but come from different steps. "nope" is no id at all and is
    // refused while ids are resolved. "v1" as a target and "api" as a view are ids in the model,
    // so they pass that step and fail later, with an error naming the kind of record that was
    // wanted. Refs lose blanks and leading dollars on both sides, so " $orders_api" and
    // "$$orders_api" meet as the same name.
    const std::vector<Case> cases = {
        {"a new element gets its kind label, technology and the assistant tag",
         R"([{"action":"add_element","kind":" software_system ","name":" Payments ","technology":"Java"}])",
         {{"add", "Add software system “Payments” (Java)"}}},
        {"an action is matched exactly", R"([{"action":"Add_Element","kind":"table","name":"x"}])", {},
         "change 1 (Add_Element): unknown action “Add_Element”"},
        {"a blank before the action is no action", R"([{"action":" add_element","kind":"table","name":"x"}])", {},
         "change 1 ( add_element): unknown action “ add_element”"},
        {"the kind is read before the name", R"([{"action":"add_element"}])", {},
         "change 1 (add_element): “” is not a valid element kind"},
        {"kinds are wire names, letter case included", R"([{"action":"add_element","kind":"Table","name":"x"}])", {},
         "change 1 (add_element): “Table” is not a valid element kind"},
        {"a new element needs a name", R"([{"action":"add_element","kind":"table","name":"  "}])", {},
         "change 1 (add_element): add_element needs a name"},
        {"flow, empty and blank kinds are data flows",
         R"([{"action":"add_relationship","kind":"flow","source":"api","target":"db"},
             {"action":"add_relationship","kind":"  ","source":"api","target":"db","label":" nightly "}])",
         {{"add", "Orders API → Orders DB (data flow)"}, {"add", "Orders API → Orders DB (data flow: nightly)"}}},
        {"a ref names the new element, with any number of dollars",
         R"([{"action":"add_element","kind":"api","name":"Workday API","ref":" $orders_api"},
             {"action":"add_relationship","kind":"writes","source":"$$orders_api","target":"db","label":"order rows"}])",
         {{"add", "Add api “Workday API”"}, {"add", "Workday API → Orders DB (writes: order rows)"}}},
        {"an unknown id is neither ref nor id",
         R"([{"action":"delete_element","kind":"table","id":"nope"}])", {},
         "change 1 (delete_element): “nope” (not an id in the model nor a ref added earlier in this proposal) not found"},
        {"the second change fails and names its position",
         R"([{"action":"add_element","kind":"table","name":"t"},{"action":"add_relationship","source":"api","target":"v1"}])",
         {}, "change 2 (add_relationship): element 'v1' not found"},
        {"an unchanged name still makes a line with nothing after the colon",
         R"([{"action":"update_element","id":"api","name":"Orders API"}])", {{"change", "Edit “Orders API”: "}}},
        {"update lists every field given, in order",
         R"([{"action":"update_element","id":"api","name":"Order API","kind":"service","description":"","technology":"Go",
              "parent":"","tags":[],"lane":"gold"}])",
         {{"change", "Edit “Orders API”: rename to “Order API”, make it a service, description, technology, move it, "
                     "tags: none, properties: ref.lane=gold"}}},
        {"what an outside application sets is spelled out, values cut at 200 characters",
         R"([{"action":"update_element","id":"api","tags":["pii","gold"],"properties":{"owner":"","url":")" +
             std::string(250, 'u') + R"("}}])",
         {{"change", "Edit “Orders API”: tags: pii, gold, properties: owner removed, url=" + std::string(200, 'u')}}},
        {"columns differing only in letter case are no new columns",
         R"([{"action":"update_element","id":"orders","columns":[{"name":" Customer_ID "},{"name":"CUSTOMER_id"}]}])",
         {{"change", "Edit “orders”: 0 new column(s)"}}},
        {"relationships are named without quotes when missing", R"([{"action":"update_relationship","id":"api"}])", {},
         "change 1 (update_relationship): relationship api not found"},
        {"hide names elements that were not shown, too",
         R"([{"action":"hide_from_view","view":"v1","elements":["api","db"]}])",
         {{"view", "Hide Orders API, Orders DB from “Overview”"}}},
        {"a new view is laid out only with boxes",
         R"([{"action":"add_view","name":"Flows","elements":["api","db","orders"]},{"action":"add_view","name":"Empty"}])",
         {{"view", "New view “Flows” with 3 box(es)"}, {"view", "New view “Empty” with 0 box(es)"}}},
        {"show on a missing view", R"([{"action":"show_on_view","view":"api","elements":[]}])", {},
         "change 1 (show_on_view): view 'api' not found"},
        {"an empty proposal", "[]", {}, "the proposal has no changes"},
    };
    // The model must be built inside the loop: rows add elements, rename `api` and hide its box,
    // and a later row would otherwise start from those edits. A failed ASSERT leaves the whole
    // test, so rows after it are not run; the trace names the row that stopped it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = shop();
        const auto list = changes(c.changes);
        const auto checked = check_proposal(model, list);
        // An empty list of lines is what selects the failure branch; `error` is not looked at in
        // the other one.
        if (c.lines.empty()) {
            ASSERT_FALSE(checked.has_value());
            EXPECT_EQ(model::fmt_core_error(checked.error()), c.error);
        } else {
            ASSERT_TRUE(checked.has_value()) << model::fmt_core_error(checked.error());
            EXPECT_EQ(checked->lines, c.lines);
        }
    }
}

// The assistant and an outside application read the model masked, so their changes may quote
// "***" back: applied, such a field must leave the secret the model holds, and the preview names
// each field kept. A clean rewrite, or the stand-in over a text without a secret, is applied.
TEST(CheckProposal, AFieldQuotingTheStandInOverASecretKeepsTheRealValue) {
    const std::string secret = R"(Orders; db_password = "hunter2-canary-77")";
    const std::string quoted = secrets::mask_secrets(secret);
    // If masking left the text as it was, the quoted answer would equal the real value, and
    // keeping the secret could not be told apart from writing the answer.
    ASSERT_NE(quoted, secret);
    // `real` is put into every text field before the proposal, `answer` is what the proposal sends
    // for them, and `expected` is what they must hold afterwards. The property with the secret key
    // has its own pair, because its value "kept-pass" is hidden for its key and not for its text.
    struct Row {
        const char* what;
        std::string real, answer, expected;
        std::string entry_answer, entry_expected; // the "db_password" property, masked by its key
        bool noted;
    };
    // A field is kept or replaced as a whole, never merged: in the second row the answer starts
    // with "New ", and that word is dropped together with the rest. In the last row the real text
    // is plain "Orders", so there is nothing to protect and the three stars are stored as ordinary
    // text.
    const std::vector<Row> rows = {
        {"the stand-in quoted back", secret, quoted, secret, "***", "kept-pass", true},
        {"a rewrite around the stand-in", secret, "New " + quoted, secret, "x *** y", "kept-pass", true},
        {"a clean rewrite", secret, "Order rows", "Order rows", "rotated", "rotated", false},
        {"a stand-in over a text without a secret", "Orders", "Orders (see ***)", "Orders (see ***)", "rotated",
         "rotated", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto model = shop();
        // The secret is placed in each kind of field the update can reach: plain text, a tag, a
        // property with an ordinary key and one with a telling key. A field that skips the check
        // would show up as a lost secret below.
        model::edit_element(model, "db", [&](model::Element& e) {
            e.name = row.real;
            e.description = row.real;
            e.technology = row.real;
            e.tags = {row.real};
            e.properties.insert_or_assign("conn", row.real);
            e.properties.insert_or_assign("db_password", "kept-pass");
        }).value();
        edit::testing::add_line(model, "r1", "db", "api", {{"conn", row.real}});
        model::edit_relationship(model, "r1", [&](model::Relationship& r) {
            r.label = row.real;
            r.technology = row.real;
        }).value();
        // `dump` yields a finished JSON string with its own quotes and escapes. That is why the
        // placeholders below stand without quotes around them, also where the text itself contains
        // some.
        const base::json::Value answer = row.answer;
        const base::json::Value entry = row.entry_answer;
        // Doubled braces are literal braces to `fmt::format`. Placeholder 0 repeats the same
        // answer in every text field, and 1 fills only the `db_password` property.
        const auto applied = check_proposal(
            model, changes(fmt::format(R"([{{"action":"update_element","id":"db","name":{0},"description":{0},
                "technology":{0},"tags":[{0}],"properties":{{"conn":{0},"db_password":{1}}}}},
                {{"action":"update_relationship","id":"r1","label":{0},"technology":{0},"properties":{{"conn":{0}}}}}])",
                                       answer.dump(), entry.dump())));
        ASSERT_TRUE(applied) << applied.error().text();
        const model::Element& db = element(model, "db");
        EXPECT_EQ(db.name, row.expected);
        EXPECT_EQ(db.description, row.expected);
        EXPECT_EQ(db.technology, row.expected);
        EXPECT_EQ(db.tags, std::vector<std::string>{row.expected});
        EXPECT_EQ(db.properties.at("conn"), row.expected);
        EXPECT_EQ(db.properties.at("db_password"), row.entry_expected);
        const model::Relationship& line = *model::find_relationship(model, "r1");
        EXPECT_EQ(line.label, row.expected);
        EXPECT_EQ(line.technology, row.expected);
        EXPECT_EQ(line.properties.at("conn"), row.expected);
        // One line for each of the two changes: keeping a field adds a note to the line of its
        // change and does not make a line of its own.
        ASSERT_EQ(applied->lines.size(), 2U);
        // Comparing the search result with `noted` tests both directions: the note must be there
        // when something was kept, and must be absent when the answer was applied, on the
        // element's line and on the relationship's.
        for (const PreviewLine& line_shown : applied->lines)
            EXPECT_EQ(line_shown.text.find("(the proposal quoted the masked “***” over a secret)") != std::string::npos,
                      row.noted)
                << line_shown.text;
        // The kept properties come first, by key, and the plain fields after them. Only the
        // element's line is checked this way, since the relationship has other fields.
        if (row.noted) {
            EXPECT_NE(applied->lines[0].text.find(
                          ": conn, db_password, name, description, technology, tags kept as they stand"),
                      std::string::npos)
                << applied->lines[0].text;
        }
    }
}

// Covers what a new element takes from its change, with the fields cleaned on the way in, and that
// the "assistant" tag is added when it is missing but not doubled when the change already brings
// it.
TEST(CheckProposal, NewElementsCarryTheirFieldsAndOneAssistantTag) {
    auto model = shop();
    // The first element mixes both column forms, an array and an object, and gives the lane twice:
    // once as the property `ref.lane` and once as `lane`.
    const auto list = changes(R"([{"action":"add_element","kind":"table","name":"t","parent":"db",
        "tags":["x","assistant"],"properties":{"owner":"","team":"data","ref.lane":"silver"},"lane":" gold ",
        "columns":[["id","BIGINT","PK"],{"name":" k ","data_type":" int ","key":"pk"}],"views":["v1"]},
        {"action":"add_element","kind":"table","name":"u","tags":["x"]}])");
    const auto checked = check_proposal(model, list);
    ASSERT_TRUE(checked.has_value()) << model::fmt_core_error(checked.error());
    // New elements are appended, so after two additions `t` is the last but one and `u` is the
    // last.
    const auto& t = *model.elements[model.elements.size() - 2];
    EXPECT_EQ(t.parent, "db");
    EXPECT_EQ(t.tags, (std::vector<std::string>{"x", "assistant"}));
    // `owner` has an empty value and is left out, and `lane` wins over the `ref.lane` property: "
    // gold " is trimmed and replaces "silver".
    EXPECT_EQ(t.properties, (base::json::TextMap{{"ref.lane", "gold"}, {"team", "data"}}));
    ASSERT_EQ(t.columns.size(), 2u);
    // A key in capitals is no key, and the column stays nullable.
    EXPECT_EQ(t.columns[0].key, "");
    EXPECT_TRUE(t.columns[0].nullable);
    EXPECT_EQ(t.columns[1].name, "k");
    EXPECT_EQ(t.columns[1].data_type, "int");
    // The lower-case key "pk" is recognised, and a primary key column cannot be null, although the
    // change says nothing about `nullable`.
    EXPECT_FALSE(t.columns[1].nullable);
    EXPECT_EQ(model.elements.back()->tags, (std::vector<std::string>{"x", "assistant"}));
    // The view is reported as touched although no separate change shows the element there; the
    // `views` field of the new element is enough.
    EXPECT_EQ(checked->views, (std::vector<std::string>{"v1"}));
}

// Places two new boxes by the lines that are added after them, one inside a group and one outside.
TEST(CheckProposal, BoxesShownOnAViewGoBesideTheirNeighbourOnFreeSpace) {
    // Shop's group holds Orders API (200, 100); a new container of Shop goes right of the API it
    // calls, inside the group, and a new system the shop uses right of the grown group, outside it.
    auto model = shop();
    // The order matters here: both boxes are put on the view before the relationships that decide
    // their neighbours exist. Placing them at once would miss those lines, so the final positions
    // can only be settled after the last change.
    const auto list = changes(R"([
        {"action":"add_element","kind":"container","name":"Payments API","parent":"shop","views":["v1"],"ref":"pay"},
        {"action":"add_element","kind":"software_system","name":"Card network","ref":"cards"},
        {"action":"show_on_view","view":"v1","elements":["$cards"]},
        {"action":"add_relationship","kind":"calls","source":"api","target":"$pay"},
        {"action":"add_relationship","kind":"uses","source":"$cards","target":"shop"}])");
    const auto checked = check_proposal(model, list);
    ASSERT_TRUE(checked.has_value()) << model::fmt_core_error(checked.error());
    const auto& nodes = model::find_view(model, "v1")->nodes;
    ASSERT_EQ(nodes.size(), 4u);
    // The API stands at (200, 100), so its new neighbour keeps y 100 and moves 260 to the right,
    // to x 460.
    EXPECT_EQ((std::pair{nodes[2].x, nodes[2].y}), (std::pair{460.0, 100.0}));
    EXPECT_EQ((std::pair{nodes[3].x, nodes[3].y}), (std::pair{744.0, 56.0}));
}

// Checks the plain column layout, which does not look at relationships, by calling
// `show_elements_on_view` without a proposal.
TEST(ShowElementsOnView, PlacesColumnsOfEightRightOfTheBoxes) {
    auto model = bare_model();
    std::vector<std::string> ids;
    for (int i = 0; i < 11; ++i) {
        ids.push_back(fmt::format("e{}", i));
        add_element(model, ids.back(), ElementKind::table, ids.back());
    }
    add_view(model, "v", "V", {{.element = "e0", .x = 0, .y = 40}, {.element = "e1", .x = 200, .y = 60}});
    // Ten ids are passed, `e1` to `e10`, but `e1` already has a box and is skipped without an
    // error. Nine boxes are added to the two present, which gives the eleven nodes expected below.
    ASSERT_TRUE(show_elements_on_view(model, "v", std::span(ids).subspan(1)).has_value());
    const auto& nodes = model::find_view(model, "v")->nodes;
    ASSERT_EQ(nodes.size(), 11u);
    // The first column takes `e2` to `e9` as nodes 2 to 9. It starts at y 40, the top of the
    // highest box already there, and goes down in steps of 130, so the eighth box stands at 40 + 7
    // * 130 = 950.
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(nodes[2 + k].x, 520);
        EXPECT_EQ(nodes[2 + k].y, 40 + 130.0 * static_cast<double>(k));
    }
    // `e10` is the ninth box placed and opens the second column, 260 further right and back at the
    // top.
    EXPECT_EQ(nodes[10].x, 780);
    EXPECT_EQ(nodes[10].y, 40);
    // The element exists; it is the view id that is unknown, and the error names the view.
    const std::string missing[] = {"e1"};
    EXPECT_EQ(model::fmt_core_error(show_elements_on_view(model, "nope", missing).error()), "view 'nope' not found");
}

// Checks a successful preview in its three forms, as a record, as written JSON and as a JSON
// value, and then a failed one.
TEST(MakeProposal, PreviewsOnACopyWithTheNewIssuesOnly) {
    const auto model = shop();
    const auto preview = make_proposal(model, changes(R"([{"action":"add_element","kind":"pipeline","name":"Load orders"},
        {"action":"add_relationship","source":"api","target":"db"}])"));
    EXPECT_TRUE(preview.error.empty()) << preview.error;
    // The size is compared with a newly built shop, which shows that the pipeline was added to the
    // copy only.
    EXPECT_EQ(model.elements.size(), shop().elements.size());
    EXPECT_EQ(preview.diff.added.size(), 1u);
    EXPECT_EQ(preview.diff.relationships_added, 1u);
    EXPECT_FALSE(preview.new_issues.empty());
    // Issues the model had before the proposal must not be listed. They are matched by message,
    // the only part of an issue the preview keeps.
    for (const auto& issue : preview.new_issues) {
        bool old = false;
        for (const auto& before : validate::validate_model(model)) old = old || before.message == issue;
        EXPECT_FALSE(old) << issue;
    }
    base::json::Writer writer;
    write_proposal_preview(writer, preview);
    // A missing `error` key is how a reader of the JSON sees that the changes apply, so it must
    // not be written as an empty string.
    EXPECT_EQ(writer.text().find("\"error\""), std::string::npos);
    EXPECT_TRUE(writer.text().starts_with("{\"lines\":[[\"add\",\"Add pipeline “Load orders”\"]"));
    const auto value = proposal_preview_value(preview);
    // The writer keeps the record's order and starts with `lines`, while the value sorts its keys
    // by bytes, where `diff` comes before `lines`, `new_issues` and `views`.
    EXPECT_EQ(value.begin().key(), "diff");

    // `make_proposal` has no error result to check: the failure arrives in `error`, the lines stay
    // empty, and the answer text has to say clearly that the user saw nothing.
    const auto failed = make_proposal(model, changes(R"([{"action":"layout_view","view":"nope"}])"));
    EXPECT_EQ(failed.error, "change 1 (layout_view): “nope” (not an id in the model nor a ref added earlier in this "
                            "proposal) not found");
    EXPECT_TRUE(failed.lines.empty());
    EXPECT_EQ(describe_proposal("", failed),
              "The proposal could not be applied and was NOT shown to the user: " + failed.error +
                  ". Fix it and call propose_changes again.");
}

// Uses 25 pipelines, more than the limit of 20, because a pipeline on its own already raises a new
// issue in the test above.
TEST(MakeProposal, ReportsTwentyNewIssuesAtMost) {
    auto model = shop();
    std::string list = "[";
    // The comma goes before each entry but the first, since JSON allows none after the last.
    for (int i = 0; i < 25; ++i) list += std::string(i ? "," : "") + R"({"action":"add_element","kind":"pipeline","name":"p)" + std::to_string(i) + "\"}";
    list += "]";
    const auto preview = make_proposal(model, changes(list));
    EXPECT_EQ(preview.new_issues.size(), kMostNewIssues);
}

// The preview is filled by hand, so the wording is tested without a model or the edit engine.
TEST(DescribeProposal, ListsEachLineAndEndsWithoutALineBreak) {
    ProposalPreview preview;
    preview.lines = {{"add", "Add table “t”"}, {"view", "Show t on “V”"}};
    EXPECT_EQ(describe_proposal("m3", preview),
              "Proposal m3 is shown to the user for review (not applied yet). It would:\n- Add table “t”\n- Show t on "
              "“V”\nTell the user briefly what you proposed; do not say it is done until they accept.");
    // Issues are joined with "; " on one line ending in a line break, so that the closing
    // instruction to the model still starts on its own line.
    preview.new_issues = {"a", "b"};
    EXPECT_NE(describe_proposal("m3", preview).find("New validation issues it would cause: a; b\n"), std::string::npos);
}

// Tests the reader alone. An action such as "x" is accepted here, because names of actions are
// only judged when the change is applied.
TEST(ChangeRecords, ReadBothFormsWithTheirDefaultsAndRefusals) {
    const auto only_action = read_change_list_text(R"([{"action":"x"}])");
    ASSERT_TRUE(only_action.has_value());
    const Change& c = only_action->front();
    // These fields are empty when left out, while those on the next line are optional. The
    // difference counts for updates: a description given as "" is an edit, a missing one is not.
    EXPECT_TRUE(c.ref.empty() && c.id.empty() && c.kind.empty() && c.lane.empty() && c.view.empty());
    EXPECT_FALSE(c.name || c.description || c.technology || c.parent || c.label || c.tags || c.properties);
    EXPECT_TRUE(c.columns.empty() && c.views.empty() && c.elements.empty());

    // The `name` of a change may be null, as it is optional, but its `kind` may not. For columns,
    // `name` is required and null is refused for `data_type`.
    const struct {
        const char* text;
        const char* error; // empty: read
    } cases[] = {
        {R"([{"action":"a","columns":[{"name":"n","nullable":false}]}])", ""},
        {R"([{"action":"a","columns":[["id","BIGINT","pk"]]}])", ""},
        {R"([{"action":"a","columns":[{"data_type":"int"}]}])", "missing field `name`"},
        {R"([{"action":"a","columns":[{"name":"n","data_type":null}]}])", "expected a string"},
        {R"([{"action":"a","columns":[[]]}])", "invalid length 0, expected struct NewColumn with 4 elements"},
        {R"([{"action":"a","columns":["id"]}])", "expected struct NewColumn"},
        {R"([{"action":"a","columns":[{"name":"a","name":"b"}]}])", "duplicate field `name`"},
        {R"([{"action":"a","name":null,"kind":"k"}])", ""},
        {R"([{"action":"a","kind":null}])", "expected a string"},
        {R"([{"kind":"table"}])", "missing field `action`"},
        {R"({"action":"a"})", "expected a sequence"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        const auto read = read_change_list_text(k.text);
        if (std::string_view(k.error).empty()) {
            EXPECT_TRUE(read.has_value()) << read.error().text();
        } else {
            ASSERT_FALSE(read.has_value());
            // Only a part of the message is compared, so the reader may add where in the text the
            // error was found.
            EXPECT_NE(read.error().text().find(k.error), std::string::npos) << read.error().text();
        }
    }
    // A parsed value keeps one entry per key: the later one.
    const auto parsed = read_change_list(base::json::parse(R"([{"action":"a","columns":[{"name":"a","name":"b"}]}])").value());
    // The same column is refused as a duplicate when read from text, as in the table above; a
    // parsed value no longer shows that the key came twice.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->front().columns.front().name, "b");
}

} // namespace
} // namespace quav::core::assist
