// Every shape of secret a user may paste, in every text a user types, through every writer and
// door a text leaves by: the text exports, the DDL of each dialect, the diagram files, the
// published site and the read tools an outside application calls. Each shape has a canary of its
// own, the part that must never leave; names that only look like secrets leave as typed.
#include "app/commands/dialog_test_support.hpp"
#include "app/mcp/mcp_endpoint.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::app::commands {
namespace {

using testing::App;
using testing::call;
using testing::chosen;
using testing::OrderedJson;
using SecretShapes = testing::DialogScriptTest;

struct Shape {
    const char* name;
    std::string text;   // as a user would type or paste it; empty for a value set under `key`
    std::string canary; // the part that must not leave
    std::string key;    // when set, the canary is the value of properties and details of this key
    std::string kept;   // when set, a part beside the secret that must leave whole where the text is written
};

std::string one_line(std::string_view text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? ' ' : c;
    return out;
}

core::model::Model model_holding(const Shape& shape) {
    auto model = core::model::empty_model();
    model.name = "Shop";
    auto table = core::model::new_element("t1", core::model::ElementKind::table, "orders");
    auto service = core::model::new_element("s1", core::model::ElementKind::service, "billing");
    core::model::Column id{.name = "id", .data_type = "integer", .key = core::model::ColumnKey::primary};
    core::model::Column note{.name = "note", .data_type = "text"};
    core::model::Relationship line{.id = "r1", .source = "s1", .target = "t1", .label = "writes"};
    core::model::View view;
    view.id = "v1";
    view.name = "Main";
    if (shape.key.empty()) {
        model.description = shape.text;
        table.description = "reached with " + shape.text;
        table.technology = one_line(shape.text);
        table.tags = {"Application", one_line(shape.text)};
        table.properties.emplace("connection", shape.text);
        service.name = one_line(shape.text);
        service.description = shape.text;
        service.tags = {one_line(shape.text)};
        id.description = "key " + shape.text;
        note.description = shape.text;
        note.details.emplace("default", "'" + one_line(shape.text) + "'");
        line.label = one_line(shape.text);
        line.technology = one_line(shape.text);
        line.properties.emplace("tags", "Async," + one_line(shape.text));
        view.description = shape.text;
    } else {
        model.properties.emplace(shape.key, shape.canary);
        table.properties.emplace(shape.key, shape.canary);
        service.properties.emplace(shape.key, shape.canary);
        note.details.emplace(shape.key, shape.canary);
        line.properties.emplace(shape.key, shape.canary);
        view.properties.emplace(shape.key, shape.canary);
    }
    table.columns = {id, note};
    // Names that only look like secrets, beside them.
    auto near_misses = core::model::new_element("t2", core::model::ElementKind::table, "password_policy");
    near_misses.description = "tokenizer settings; the secretary: Ana";
    near_misses.properties.emplace("password_policy", "strict");
    near_misses.columns = {core::model::Column{.name = "tokenizer", .data_type = "text"}};
    model.elements.push_back(core::model::share(std::move(table)));
    model.elements.push_back(core::model::share(std::move(service)));
    model.elements.push_back(core::model::share(std::move(near_misses)));
    model.relationships.push_back(core::model::share(std::move(line)));
    for (const char* element : {"t1", "s1", "t2"}) view.nodes.push_back({.element = element});
    model.views.push_back(core::model::share(std::move(view)));
    return model;
}

std::string tool_text(App& app, std::string_view name, std::string_view arguments) {
    const std::string message = fmt::format(
        R"({{"jsonrpc":"2.0","id":7,"method":"tools/call","params":{{"name":"{}","arguments":{}}}}})", name, arguments);
    const auto reply = mcp::mcp_dispatch(app.states, app.app, base::json::parse(message).value());
    if (!reply) return {};
    return (*reply)["result"]["content"][0]["text"].get<std::string>();
}

std::string reply_text(const platform::CommandReply& reply) { return base::json::parse(reply.body).value().get<std::string>(); }

TEST_F(SecretShapes, NoCanaryLeavesByAnyWriterOrDoorAndNearMissesStay) {
    const Shape shapes[] = {
        {"snake_case name", R"(db_password = "CanaryDbPw01")", "CanaryDbPw01", ""},
        {"camelCase name", "adminPassword: CanaryAdmin02", "CanaryAdmin02", ""},
        {"camelCase name of three words", "sqlAdminPassword=CanarySqlPw03", "CanarySqlPw03", ""},
        {"SCREAMING_CASE name", "AZURE_CLIENT_SECRET=CanaryAzure04", "CanaryAzure04", ""},
        {"passphrase after a longer name", "private_key_passphrase: CanaryPhrase05", "CanaryPhrase05", ""},
        {"npm registry token", "//npm.example.test/:_authToken=CanaryNpm06", "CanaryNpm06", ""},
        {"kebab-case name", "x-api-key: CanaryKebab07", "CanaryKebab07", ""},
        {"property keyed by a longer name", "", "CanaryProp08", "db_password"},
        {"property keyed in camelCase", "", "CanaryProp09", "clientSecret"},
        {"Terraform variable default",
         "variable \"admin_password\" {\n  type = string\n  default = \"CanaryTf10\"\n}", "CanaryTf10", ""},
        {"Slack app token", "xapp-1-A0123456789-1234567890123-CanarySlack11abcdef", "CanarySlack11", ""},
        {"Slack webhook", "https://hooks.slack.com/services/T0CANARY12/B0CANARY12/CanaryHook12abcdef",
         "CanaryHook12", ""},
        {"hash rocket", "password => 'CanaryRuby13'", "CanaryRuby13", ""},
        {"URL password with an at sign", "postgresql://app:p@CanaryAt14@db.example.test/app", "CanaryAt14", ""},
        {"URL password with a slash", "postgres://app:Canary/Slash15@db.example.test/app", "Slash15", ""},
        {"URL password with an at sign, the host bare", "postgresql://app:p@CanaryAt19@db", "CanaryAt19", ""},
        {"URL password with a slash, the host bare", "postgres://app:SEC/Canary20@db", "Canary20", ""},
        {"URL password before a path with an at sign", "http://u:CanaryPw21@db/a@b", "CanaryPw21", "", "@db/a@b"},
        {"JSON web token after a line break",
         "first line\neyJhbGciOiJIUzI1NiJ9.eyJDYW5hcnlKd3QxNiI6MX0.c2lnbmF0dXJl", "eyJDYW5hcnlKd3QxNiI6MX0", ""},
        {"sk- key after a line break", "note\nsk-proj-CanarySkProj17abcdef0123456", "CanarySkProj17", ""},
        {"GitHub token", "ghp_CanaryGhp18abcdefghijklmnopqrstuv", "CanaryGhp18", ""},
        {"name after Basic", "Basic admin_password: CanaryBasic22", "CanaryBasic22", ""},
        {"PEM block cut short before a name", "-----BEGIN PRIVATE KEY-----\nMIIEvQ\npassword: CanaryPem23",
         "CanaryPem23", ""},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        App app(model_holding(shape));
        std::vector<std::pair<std::string, std::string>> texts; // where, what left
        for (const char* format : {"markdown", "mermaid", "dbml", "dictionary", "dictionary_csv", "governance"}) {
            const auto reply =
                call(app.dispatcher, "render_export", fmt::format(R"({{"format":"{}","view":"v1"}})", format));
            ASSERT_TRUE(reply.ok) << format << ": " << reply.body;
            texts.emplace_back(format, reply_text(reply));
        }
        const auto whole_dbml = call(app.dispatcher, "render_export", R"({"format":"dbml","view":null})");
        ASSERT_TRUE(whole_dbml.ok) << whole_dbml.body;
        texts.emplace_back("dbml of the model", reply_text(whole_dbml));
        for (const char* dialect : {"postgres", "sql_server", "snowflake", "databricks", "my_sql"}) {
            const auto reply = call(app.dispatcher, "export_ddl", fmt::format(R"({{"dialect":"{}"}})", dialect));
            ASSERT_TRUE(reply.ok) << dialect << ": " << reply.body;
            texts.emplace_back(fmt::format("DDL {}", dialect), reply_text(reply));
        }
        for (const std::string format : {"drawio", "vsdx", "structurizr", "plantuml"}) {
            const auto target = path("views." + format);
            script({chosen({target.string()})});
            const auto saved = call(app.dispatcher, "export_diagram",
                                    OrderedJson({{"format", format}, {"views", OrderedJson::array()}, {"fileName", "x"}})
                                        .dump());
            ASSERT_TRUE(saved.ok) << format << ": " << saved.body;
            texts.emplace_back(format, testing::diagram_file_text(target, format));
        }
        const nlohmann::json site_views = nlohmann::json::array(
            {{{"name", "Main"}, {"svg", "<svg><text>" + one_line(shape.text) + "</text></svg>"}}});
        const auto site =
            call(app.dispatcher, "render_site", nlohmann::json{{"views", site_views}, {"publishedAt", "now"}}.dump());
        ASSERT_TRUE(site.ok) << site.body;
        texts.emplace_back("site", reply_text(site));
        for (const auto& [tool, arguments] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
                 {"model_overview", "{}"},
                 {"search_elements", R"({"query":"orders"})"},
                 {"get_element", R"({"id":"t1"})"},
                 {"get_element", R"({"id":"s1"})"},
                 {"list_views", "{}"},
                 {"get_view", R"({"id":"v1"})"},
                 {"validation_issues", "{}"}})
            texts.emplace_back(fmt::format("{} {}", tool, arguments), tool_text(app, tool, arguments));
        for (const auto& [where, text] : texts)
            EXPECT_EQ(text.find(shape.canary), std::string::npos) << where << ":\n" << text;
        if (!shape.kept.empty()) {
            for (const char* where : {"markdown", "site", R"(get_element {"id":"t1"})"})
                EXPECT_NE(std::ranges::find(texts, where, &std::pair<std::string, std::string>::first)->second.find(shape.kept),
                          std::string::npos)
                    << where;
        }
        // The look-alikes leave as typed wherever their texts are written.
        const auto text_of = [&](std::string_view where) -> const std::string& {
            return std::ranges::find(texts, where, &std::pair<std::string, std::string>::first)->second;
        };
        for (const char* where : {"markdown", "dictionary", "dictionary_csv", "dbml of the model", "DDL postgres",
                                  "drawio", "vsdx", "structurizr", "plantuml", "site", R"(get_view {"id":"v1"})"})
            EXPECT_NE(text_of(where).find("password_policy"), std::string::npos) << where << ":\n" << text_of(where);
        for (const char* where : {"markdown", "site"})
            EXPECT_NE(text_of(where).find("tokenizer settings; the secretary: Ana"), std::string::npos) << where;
        const std::string near_misses = tool_text(app, "get_element", R"({"id":"t2"})");
        EXPECT_NE(near_misses.find("password_policy = strict"), std::string::npos) << near_misses;
        EXPECT_NE(near_misses.find("tokenizer"), std::string::npos) << near_misses;
    }
}

} // namespace
} // namespace quav::app::commands
