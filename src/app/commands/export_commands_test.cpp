/*
 * Sends render_export and render_site through the app's dispatcher and checks what comes back.
 * Each test builds its App on one small model with a password in a table description, so a
 * finished text can be searched for it. A successful body is a JSON string and is parsed before
 * the search; a refused body is matched as plain words.
 */
#include "app/commands/export_commands.hpp"

#include "app/commands/dispatch_test_support.hpp"

#include <gtest/gtest.h>

namespace quav::app::commands {
namespace {

using testing::App;
using testing::call;

core::model::Model secret_model() {
    auto model = core::model::read_model_json(R"({
      "format_version": 1, "name": "Shop", "next_id": 10,
      "elements": [
        {"id": "o1", "kind": "table", "name": "Orders", "description": "jdbc:x;password=hunter2;",
         "columns": [{"name": "id", "data_type": "int", "key": "pk"}]},
        {"id": "r1", "kind": "report", "name": "Sales"}
      ],
      "relationships": [{"id": "rel-1", "kind": "data_flow", "source": "o1", "target": "r1"}],
      "views": [{"id": "v1", "name": "Main", "viewpoint": "data_flow", "nodes": [{"element": "o1", "x": 0, "y": 0}]}]
    })");
    EXPECT_TRUE(model.has_value());
    // EXPECT_TRUE records a failed read but does not stop the function, so the error case returns
    // an empty model instead of dereferencing it.
    return model ? std::move(*model) : core::model::Model{};
}

TEST(RenderExport, AnswersEachFormatMasked) {
    App app(secret_model());
    // One argument shape serves all five formats: render_export reads the view only for mermaid
    // and dbml.
    for (const char* format : {"markdown", "mermaid", "dbml", "dictionary", "dictionary_csv"}) {
        SCOPED_TRACE(format);
        const auto reply = call(app.dispatcher, "render_export", fmt::format(R"({{"format":"{}","view":"v1"}})", format));
        ASSERT_TRUE(reply.ok) << reply.body;
        const auto text = nlohmann::json::parse(reply.body).get<std::string>();
        // An empty text would pass the password search below without proving anything.
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    }
}

TEST(RenderExport, RefusesWhatItCannotWrite) {
    // The first two cases differ only in a null against an absent view; both must leave it unset.
    const struct {
        std::string args;
        std::string error;
    } cases[] = {
        {R"({"format":"mermaid","view":null})", "choose a view to export"},
        {R"({"format":"mermaid"})", "choose a view to export"},
        {R"({"format":"mermaid","view":"nope"})", "view 'nope' not found"},
        {R"({"format":"dbml","view":"nope"})", "view 'nope' not found"},
        {R"({"format":"pdf","view":null})", "unknown export format 'pdf'"},
    };
    App app(secret_model());
    for (const auto& c : cases) {
        const auto reply = call(app.dispatcher, "render_export", c.args);
        EXPECT_FALSE(reply.ok) << c.args;
        EXPECT_EQ(reply.body, c.error) << c.args;
    }
    // A null view is no error for DBML, unlike Mermaid: the writer gets no view and must still
    // succeed.
    const auto whole = call(app.dispatcher, "render_export", R"({"format":"dbml","view":null})");
    EXPECT_TRUE(whole.ok) << whole.body;
}

TEST(RenderSite, ReadsPublishedViewsInBothForms) {
    App app(secret_model());
    // The first view is an object with an extra key and no description; the second is an array in
    // the order name, description, svg.
    const auto page = call(app.dispatcher, "render_site",
                           R"({"views":[{"name":"A","svg":"<svg/>","id":"ignored"},["B","about B","<svg/>"]],"publishedAt":"now"})");
    ASSERT_TRUE(page.ok) << page.body;
    const auto html = nlohmann::json::parse(page.body).get<std::string>();
    // The absent description comes out as empty text, and the extra id is dropped.
    EXPECT_NE(html.find("\"views\":[{\"description\":\"\",\"name\":\"A\"},{\"description\":\"about B\",\"name\":\"B\"}]"),
              std::string::npos);
    EXPECT_EQ(html.find("hunter2"), std::string::npos);
}

TEST(RenderSite, RefusesMalformedViewsWithTheReadersWords) {
    // A description may be absent but not null. The one-item and two-item arrays both report
    // length 2, which is the zero-based position of the svg they lack.
    const struct {
        std::string views;
        std::string error;
    } cases[] = {
        {R"({})", "invalid type: map, expected a sequence"},
        {R"([7])", "invalid type: integer `7`, expected struct PublishedView"},
        {R"([{"svg":"<svg/>"}])", "missing field `name`"},
        {R"([{}])", "missing field `name`"},
        {R"([{"name":"A"}])", "missing field `svg`"},
        {R"([{"name":"A","svg":"<svg/>","description":null}])", "invalid type: null, expected a string"},
        {R"([["A"]])", "invalid length 2, expected struct PublishedView with 3 elements"},
        {R"([["A","d"]])", "invalid length 2, expected struct PublishedView with 3 elements"},
    };
    App app(secret_model());
    for (const auto& c : cases) {
        const auto reply = call(app.dispatcher, "render_site", fmt::format(R"({{"views":{},"publishedAt":"now"}})", c.views));
        EXPECT_FALSE(reply.ok) << c.views;
        // Searched for, not compared whole, so the reply may carry more words around the reader's
        // message.
        EXPECT_NE(reply.body.find(c.error), std::string::npos) << c.views << " -> " << reply.body;
    }
    // The views key is required, but its list may be empty.
    const auto empty = call(app.dispatcher, "render_site", R"({"views":[],"publishedAt":"now"})");
    EXPECT_TRUE(empty.ok);
}

} // namespace
} // namespace quav::app::commands
