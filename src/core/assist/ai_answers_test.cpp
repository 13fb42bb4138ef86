// The one-shot AI commands' prompt texts and the reading of their answers.
#include "base/json/full_value.hpp"
#include "core/assist/ai_answers.hpp"

#include "base/json/parse.hpp"
#include "core/assist/assistant_prompt.hpp"
#include "core/assist/prompt_context.hpp"
#include "core/edit/edit_test_support.hpp"
#include "core/model/record_edit.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::core::assist {
namespace {

using edit::testing::add_element;
using edit::testing::add_line;
using edit::testing::add_view;
using edit::testing::bare_model;
using model::ElementKind;

// The small model most tests start from: a table inside a database, an API that uses the table,
// and a relationship from the table to itself. The second column has no data type and only it has
// a description, so both column forms appear in the printed text.
model::Model shop_model() {
    auto model = bare_model();
    model.name = "Retail Platform";
    add_element(model, "db", ElementKind::database, "Shop DB");
    add_element(model, "orders", ElementKind::table, "orders", "db");
    add_element(model, "api", ElementKind::api, "Orders API");
    model::edit_element(model, "orders", [](model::Element& e) {
        e.columns = {model::Column{.name = "customer_id", .data_type = "int", .key = model::ColumnKey::foreign},
                     model::Column{.name = "note", .description = "free text"}};
    }).value();
    add_line(model, "r1", "api", "orders");
    add_line(model, "r2", "orders", "orders");
    return model;
}

// An id that is not in the model gives no block and no error; with only such ids the text is
// empty.
TEST(ElementContext, BlocksWithPathConnectionsAndColumns) {
    const auto model = shop_model();
    const std::vector<std::string> ids{"nope", "orders"};
    // The relationship from the table to itself is printed once, as incoming. The two spaces after
    // "note" are the place of its missing data type.
    EXPECT_EQ(element_context_xml(model, ids), "<element id=\"orders\" kind=\"Table\" path=\"Shop DB\">\n"
                                               "name: orders\n"
                                               "connected: from Orders API, from orders\n"
                                               "column: customer_id int fk\n"
                                               "column: note  -- free text\n"
                                               "</element>\n");
    EXPECT_EQ(element_context_xml(model, std::vector<std::string>{"x"}), "");
}

// The API has one connection from the base model and gets 13 more, 14 in all, so the limit has two
// to cut.
TEST(ElementContext, TwelveConnectionsAtMost) {
    auto model = shop_model();
    for (int i = 0; i < 13; ++i) {
        add_element(model, fmt::format("s{}", i), ElementKind::service, fmt::format("S{}", i));
        add_line(model, fmt::format("l{}", i), fmt::format("s{}", i), "api");
    }
    const auto text = element_context_xml(model, std::vector<std::string>{"api"});
    EXPECT_NE(text.find("to orders, from S0, "), std::string::npos);
    // "to orders" and S0 to S10 make twelve; the line ends there, and S11 and S12 are left out.
    EXPECT_NE(text.find("from S10\n"), std::string::npos);
    EXPECT_EQ(text.find("S11"), std::string::npos);
}

// Covers the order of the element lines, the shortening of notes, the choice of properties and the
// limit on the number of elements.
TEST(ModelContext, ViewElementsFirstAndCaps) {
    auto model = shop_model();
    add_view(model, "v1", "Serving", {model::Node{.element = "api"}});
    model::edit_element(model, "db", [](model::Element& e) {
        // Longer than the context prints: the expected text below holds the first 160 characters.
        e.description = std::string(500, 'd');
        e.tags = {"pii", "gold"};
        e.properties = {{"owner", "Ana"}, {"adr.1", "Use it"}, {"other", "x"}};
    }).value();
    // The view shows only "api", so that line comes first and the other elements follow. Of the
    // three properties, `adr.1` and `owner` are printed and `other` is not.
    const auto text = model_context_text(model, std::string("v1"));
    EXPECT_TRUE(text.starts_with("Model: Retail Platform\n\n\n## Elements (3 total; id | kind | name | technology | "
                                 "parent | notes)\napi | api | Orders API |  |  | \ndb | database | Shop DB |  |  | " +
                                 std::string(160, 'd') + "; tags: pii,gold; adr.1=Use it; owner=Ana\n"))
        << text;
    EXPECT_NE(text.find("orders | table | orders |  | db | columns: customer_id fk, note\n"), std::string::npos);
    EXPECT_NE(text.find("\n## Relationships (2 total; source -kind-> target: label)\napi -uses-> orders: \n"),
              std::string::npos);
    // A view id that does not exist is treated like no view at all.
    EXPECT_EQ(model_context_text(model, std::string("missing")), model_context_text(model, std::nullopt));

    auto big = bare_model();
    // One element above the limit: e0 to e1499 are printed, and e1500 becomes the "1 more" of the
    // closing line.
    for (int i = 0; i < 1501; ++i) add_element(big, fmt::format("e{}", i), ElementKind::note, "n");
    const auto long_text = model_context_text(big, std::nullopt);
    EXPECT_NE(long_text.find("\n... 1 more elements omitted\n"), std::string::npos);
    EXPECT_EQ(long_text.find("e1500 |"), std::string::npos);
}

// Goes through the branches of chat_task_text() with one request that is changed step by step, so
// each check depends on the fields set before it.
TEST(ChatTask, PresetsAndInstructions) {
    auto model = shop_model();
    ChatRequest request;
    request.preset = ChatPreset::impact;
    request.element = "api";
    // The API has no technology, which leaves the empty place before the comma.
    EXPECT_TRUE(chat_task_text(model, request).starts_with("Impact analysis: what is affected if `Orders API` (, id api)"));
    // An id that is not in the model falls back to the general impact text.
    request.element = "gone";
    EXPECT_TRUE(chat_task_text(model, request).starts_with("Impact analysis: identify"));
    request.preset = ChatPreset::review;
    request.question = "focus on PII";
    EXPECT_TRUE(chat_task_text(model, request).ends_with("Rank findings by severity.\n\nAdditional instructions: focus on PII"));
    request.preset = ChatPreset::ask;
    // "ask" hands a blank question back unchanged; it is not trimmed to an empty string.
    request.question = "   ";
    EXPECT_EQ(chat_task_text(model, request), "   ");
    const auto prompt = chat_prompt(model, request, "task");
    EXPECT_TRUE(prompt.starts_with("<model>\nModel: Retail Platform\n"));
    // The context ends with a newline and chat_prompt() adds another, hence the empty line before
    // the closing tag.
    EXPECT_TRUE(prompt.ends_with("\n\n</model>\n\ntask"));

    // A preset can also be written as an object with its name as the key and null as the value;
    // names are compared with case, so "Review" is refused.
    EXPECT_EQ(base::json::from_text<ChatRequest>(R"({"preset":{"document":null}})").value().preset,
              ChatPreset::document);
    EXPECT_FALSE(base::json::from_text<ChatRequest>(R"({"preset":"Review"})"));
    // `extend` is missing from the text and keeps its initial value.
    EXPECT_TRUE(base::json::from_text<GenerateRequest>(R"({"prompt":"x"})").value().extend);
}

// One proposal for each way to fail: "api" was not sent, "gone" was sent but is not in the model.
// The two for "orders" pass.
TEST(Suggestions, OnlyAskedKnownElementsAndTheirColumns) {
    const auto model = shop_model();
    const std::vector<std::string> sent{"orders", "gone"};
    std::vector<Suggestion> proposed{
        {"api", "not asked", {}},
        {"gone", "asked but not in the model", {{"x", "", ""}}},
        {"orders",
         "Orders",
         {{"Customer_ID", "who", "name"}, {"Élan", "", ""}, {"missing", "", ""}, {"NOTE", "", ""}}},
        {"orders", "again", {}},
    };
    const auto kept = keep_requested_suggestions(model, sent, proposed);
    ASSERT_EQ(kept.size(), 2U);
    // "Customer_ID" and "NOTE" match without regard to case and keep the proposal's spelling,
    // because only a masked name is replaced by the model's. "Élan" and "missing" match no column.
    EXPECT_EQ(kept[0].columns, (std::vector<ColumnSuggestion>{{"Customer_ID", "who", "name"}, {"NOTE", "", ""}}));
    // The second proposal for the same element is kept beside the first, even without columns.
    EXPECT_EQ(kept[1].description, "again");
    EXPECT_FALSE(base::json::from_text<SuggestOut>("{}"));
    EXPECT_TRUE(base::json::from_text<SuggestOut>(R"({"suggestions":[]})").value().suggestions.empty());
}

// Reads the answer through the same record descriptions as real answers, so each test text must
// carry every required field.
GenOut generated(std::string_view text) { return base::json::from_text<GenOut>(text).value(); }

// Mixes new ids, an id of the model, a parent that is the element itself, a parent nobody knows,
// and relationships with unusable ends.
TEST(Generation, IdsParentsRelationshipsAndView) {
    auto model = shop_model();
    const auto answer = generated(R"j({"summary":"Two shops","view_name":"Order Platform (v2)",
      "elements":[
        {"id":"shop","kind":"software_system","name":"Shop","description":"","technology":"","parent":"","columns":[]},
        {"id":"orders","kind":"table","name":"Orders","description":"","technology":"pg","parent":"shop",
         "columns":[{"name":"id","data_type":"int","key":"pk"},{"name":"c","data_type":"int","key":"fk"}]},
        {"id":"lines","kind":"table","name":"Lines","description":"","technology":"","parent":"lines","columns":[]},
        {"id":"cart","kind":"table","name":"Cart","description":"","technology":"","parent":"nowhere","columns":[]}],
      "relationships":[
        {"source":"api","target":"cart","kind":"reads","label":"r"},
        {"source":"cart","target":"cart","kind":"uses","label":""},
        {"source":"cart","target":"nowhere","kind":"uses","label":""}]})j");
    const auto import = read_generate_output(model, answer);
    EXPECT_EQ(import.source, "ai");
    // None of the elements is dropped: a bad parent costs an element its parent, not its place in
    // the import.
    ASSERT_EQ(import.elements.size(), 4U);
    EXPECT_EQ(import.elements[0].id, "ai:shop");
    EXPECT_EQ(import.elements[0].tags, std::vector<std::string>{"ai"});
    // "orders" names a model element: updated in place, no tag, its description kept.
    EXPECT_EQ(import.elements[1].id, "orders");
    // The table moves from "db", its parent in the model, to the generated system.
    EXPECT_EQ(import.elements[1].parent, "ai:shop");
    EXPECT_TRUE(import.elements[1].tags.empty());
    // The column with the key "pk" is not nullable; the one with "fk" is.
    EXPECT_FALSE(import.elements[1].columns[0].nullable);
    EXPECT_TRUE(import.elements[1].columns[1].nullable);
    // "lines" names itself as its parent and "cart" names an unknown one, so both end up without.
    EXPECT_EQ(import.elements[2].parent, std::nullopt);
    EXPECT_EQ(import.elements[3].parent, std::nullopt);
    // The relationship from "cart" to itself and the one to "nowhere" are dropped.
    ASSERT_EQ(import.relationships.size(), 1U);
    EXPECT_EQ(import.relationships[0].source, "api");
    EXPECT_EQ(import.relationships[0].target, "ai:cart");
    ASSERT_EQ(import.views.size(), 1U);
    EXPECT_EQ(import.views[0].id, "ai:order-platform--v2-");
    EXPECT_EQ(import.views[0].description, "Two shops");
    // Generated elements come in answer order. "api" follows because it is only the end of a
    // relationship and not part of the answer's elements.
    EXPECT_EQ(import.views[0].element_ids, (std::vector<std::string>{"ai:shop", "orders", "ai:lines", "ai:cart", "api"}));
    // Three of the four elements are tables, which is more than half.
    EXPECT_EQ(import.views[0].viewpoint, vocabulary::Viewpoint::data_model);

    // An answer with nothing in it still gives one view, with the bare prefix as its id and a name
    // to show.
    const auto empty = read_generate_output(model, generated(R"({"summary":"","view_name":"","elements":[],"relationships":[]})"));
    EXPECT_EQ(empty.views[0].id, "ai:");
    EXPECT_EQ(empty.views[0].name, "AI draft");
    EXPECT_EQ(empty.views[0].viewpoint, vocabulary::Viewpoint::custom);
    // One unknown kind makes the whole answer unreadable; the element is not skipped on its own.
    EXPECT_FALSE(base::json::from_text<GenOut>(R"({"summary":"","view_name":"","elements":[{"id":"a","kind":"gizmo","name":"","description":"","technology":"","parent":"","columns":[]}],"relationships":[]})"));
}

// The model already holds "ai:crm" with a property and a description, while the answer says only
// "crm" and leaves the description empty.
TEST(Generation, EarlierAiElementsDuplicatesAndParentCycles) {
    auto model = shop_model();
    add_element(model, "ai:crm", ElementKind::software_system, "CRM");
    model::edit_element(model, "ai:crm", [](model::Element& e) {
        e.tags = {"ai"};
        e.properties = {{"owner", "Sales"}};
        e.description = "kept";
    }).value();
    const auto import = read_generate_output(model, generated(R"({"summary":"","view_name":"x",
      "elements":[
        {"id":"crm","kind":"software_system","name":"CRM 2","description":"","technology":"","parent":"","columns":[]},
        {"id":"a","kind":"container","name":"A","description":"","technology":"","parent":"b","columns":[]},
        {"id":"b","kind":"container","name":"B","description":"","technology":"","parent":"a","columns":[]},
        {"id":"a","kind":"container","name":"A again","description":"","technology":"","parent":"","columns":[]}],
      "relationships":[{"source":"crm","target":"a","kind":"uses","label":""}]})"));
    // Four entries but three elements, as the second "a" is skipped.
    ASSERT_EQ(import.elements.size(), 3U);
    // The earlier generation's element is updated, keeping what the user gave it since.
    EXPECT_EQ(import.elements[0].id, "ai:crm");
    EXPECT_EQ(import.elements[0].name, "CRM 2");
    // The answer's description is empty, so the stored text stays, while the name above is
    // replaced.
    EXPECT_EQ(import.elements[0].description, "kept");
    EXPECT_EQ(import.elements[0].properties.at("owner"), "Sales");
    EXPECT_EQ(import.elements[0].tags, std::vector<std::string>{"ai"});
    // The first entry for an id stands; the name and the empty parent of the second one are
    // ignored.
    EXPECT_EQ(import.elements[1].name, "A");
    // Accepted because "b" has no parent yet when "a" is handled; the cycle is found one element
    // later.
    EXPECT_EQ(import.elements[1].parent, "ai:b");
    EXPECT_EQ(import.elements[2].parent, std::nullopt); // would close a → b → a
    // Relationship ends go through the same mapping as element ids.
    EXPECT_EQ(import.relationships[0].source, "ai:crm");
}

// Covers the assistant's tool list, its system prompt, the note put before a message, the reading
// of proposed changes and the text forms of tool calls and rows.
TEST(AssistantPrompt, ToolsNotesAndProposals) {
    auto model = shop_model();
    add_view(model, "v1", "Serving");
    // A space name of blanks only counts as not set, so neither the tool list nor the prompt
    // mentions live data.
    Config config{.provider = "anthropic", .genie_space = " "};
    EXPECT_TRUE(assistant_tool_specs(config, true, false).empty());
    EXPECT_EQ(assistant_system_prompt(model, config, true, false).find("live data platform"), std::string::npos);
    config.genie_space = "g1";
    config.agent = "DB.S.A";
    const auto prompt = assistant_system_prompt(model, config, true, true);
    // With both the space and the agent set, the sentence names both tools joined by "or".
    EXPECT_NE(prompt.find("ask ask_genie or ask_cortex_agent. Say"), std::string::npos);
    EXPECT_TRUE(prompt.ends_with("\nThe open model is “Retail Platform”: 3 elements, 2 relationships, 1 views."));

    // `config` is moved from here, so it must not be used after this line. The selection starts
    // with an id the model does not have.
    Request request{.config = std::move(config), .message = " hi ", .view = "v1", .selection = {"x", "api", "db"}};
    const std::vector<std::string> notes{"note one"};
    // Notes come first, then the view, then the selection in the order selected and without the
    // unknown "x". The message follows with its blanks kept.
    EXPECT_EQ(view_context_note(model, request, notes),
              "[note one]\n[The user is looking at view “Serving” (v1).]\n[Selected: Orders API (api), Shop DB (db)]\n hi ");

    // The list of changes arrives as a JSON string inside the JSON and is accepted in that form;
    // the missing summary gets a default.
    const auto parsed = parse_proposed_changes(base::json::parse(R"({"changes":"[{\"action\":\"remove_element\",\"id\":\"db\"}]"})").value());
    ASSERT_TRUE(parsed) << parsed.error().text();
    EXPECT_EQ(parsed->summary, "Proposed changes");
    EXPECT_EQ(parsed->changes.size(), 1U);
    // An object is not taken as a list with nothing in it; it is reported as an error.
    EXPECT_TRUE(parse_proposed_changes(base::json::parse(R"({"changes":{}})").value())
                    .error()
                    .text()
                    .starts_with("`changes` is not a list of changes ("));
    // Input that could not be parsed is passed on under `_unparsed` and gives its own message, not
    // one about missing changes.
    EXPECT_TRUE(parse_proposed_changes(base::json::parse(R"({"_unparsed":"{nope"})").value())
                    .error()
                    .text()
                    .starts_with("the tool input was not valid JSON ("));
    // With both an id and a query in the input, the query becomes the label.
    EXPECT_EQ(tool_call_label(ToolCall{"", "", base::json::parse(R"({"id":"x","query":"q"})").value()}), "q");
    // A cell without a value is printed empty, so each row keeps its number of columns.
    EXPECT_EQ(format_rows_text(ContextAnswer{.columns = {"a", "b"}, .rows = {{std::nullopt, "2"}}}),
              "Result (1 rows shown):\n| a | b |\n|  | 2 |\n");
    // No text, no columns and no rows still give a sentence to show.
    EXPECT_EQ(format_rows_text(ContextAnswer{}), "No answer.");
}

} // namespace
} // namespace quav::core::assist
