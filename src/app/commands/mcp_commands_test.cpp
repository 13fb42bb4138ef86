#include "app/mcp/mcp_endpoint.hpp"
#include "base/json/full_value.hpp"

#include "app/app_test_support.hpp"
#include "app/commands/dispatch_test_support.hpp"
#include "app/connectors/llm/assistant_state.hpp"
#include "base/json/parse.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace quav::app::mcp {
namespace {

using commands::testing::App;
using commands::testing::call;
using commands::testing::call_ok;
using Value = base::json::Value;

// Sends one message as the endpoint would and answers the reply's compact text ("" for none).
std::string send(App& app, std::string_view message) {
    const auto reply = mcp_dispatch(app.states, app.app, base::json::parse(message).value());
    return reply ? base::json::to_text(*reply) : std::string();
}

Value tool_call(App& app, std::string_view name, std::string_view arguments) {
    const std::string message = R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":")" + std::string(name) +
                                R"(","arguments":)" + std::string(arguments) + "}}";
    return base::json::parse(send(app, message)).value()["result"];
}

std::string text_of(const Value& result) { return result["content"][0]["text"].get<std::string>(); }

TEST(McpDispatch, AnswersTheServedMethodsAndRefusesTheRest) {
    App app;
    const struct {
        const char* message;
        const char* reply;
    } cases[] = {
        {R"({"id":1,"method":"ping"})", R"({"id":1,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
        {R"({"method":"ping"})", ""},
        {R"({"method":"nothing"})", ""},
        {R"([1])", ""},
        {R"({"id":"a","method":"Ping"})", R"({"error":{"code":-32601,"message":"method not found: Ping"},"id":"a","jsonrpc":"2.0"})"},
        {R"({"id":2})", R"({"error":{"code":-32601,"message":"method not found: "},"id":2,"jsonrpc":"2.0"})"},
        {R"({"id":3,"method":"prompts/list"})", R"({"id":3,"jsonrpc":"2.0","result":{"prompts":[]}})"},
        {R"({"id":4,"method":"resources/list"})", R"({"id":4,"jsonrpc":"2.0","result":{"resources":[]}})"},
        {R"({"id":5,"method":"tools/call","params":{"name":"get_elements"}})",
         R"({"error":{"code":-32602,"message":"unknown tool get_elements"},"id":5,"jsonrpc":"2.0"})"},
        {R"({"id":6,"method":"tools/call"})", R"({"error":{"code":-32602,"message":"unknown tool "},"id":6,"jsonrpc":"2.0"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(send(app, c.message), c.reply) << c.message;
}

TEST(McpDispatch, InitializeSpeaksTheAskedVersionWhenItKnowsIt) {
    App app;
    const struct {
        const char* params;
        const char* version;
    } cases[] = {
        {R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
        {R"({"protocolVersion":"2025-03-26"})", "2025-03-26"},
        {R"({"protocolVersion":"1999-01-01"})", "2025-06-18"},
        {R"({"protocolVersion":7})", "2025-06-18"},
        {"null", "2025-06-18"},
    };
    for (const auto& c : cases) {
        const auto reply = base::json::parse(send(app, std::string(R"({"id":1,"method":"initialize","params":)") + c.params + "}")).value();
        EXPECT_EQ(reply["result"]["protocolVersion"], c.version) << c.params;
        EXPECT_EQ(reply["result"]["serverInfo"].dump(), R"({"name":"ruvek","title":"Ruvek","version":"1.0.1"})");
        EXPECT_EQ(reply["result"]["capabilities"].dump(), R"({"tools":{"listChanged":false}})");
    }
}

TEST(McpDispatch, ListsEightToolsWithItsOwnProposalText) {
    const auto tools = mcp_tool_list();
    ASSERT_EQ(tools.size(), 8u);
    EXPECT_EQ(tools[6]["name"], "propose_changes");
    EXPECT_TRUE(tools[6]["description"].get<std::string>().starts_with("Proposes changes to the model open in Ruvek."));
    EXPECT_EQ(tools[7]["name"], "proposal_status");
    EXPECT_EQ(tools[7]["inputSchema"].dump(), R"({"properties":{"id":{"type":"string"}},"required":["id"],"type":"object"})");
}

// An application reading the model over MCP sees what the exports show: the secrets masked.
TEST(McpDispatch, ReadToolsReturnNoSecretTheExportsMask) {
    auto model = core::model::empty_model();
    auto element = core::model::new_element("e1", core::model::ElementKind::database, "Orders");
    element.description = "reached with password=pw-mcp-secret-1";
    element.properties.emplace("connection", "Server=db;Password=pw-mcp-secret-2;");
    element.properties.emplace("aws", "aws_secret_access_key = pw-mcp-secret-3");
    model.elements.push_back(core::model::share(std::move(element)));
    App app(std::move(model));
    for (const auto& [tool, arguments] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"model_overview", "{}"},
             {"search_elements", R"({"query":"orders"})"},
             {"search_elements", R"({"query":"pw-mcp-secret-1"})"},
             {"get_element", R"({"id":"e1"})"},
             {"list_views", "{}"},
             {"validation_issues", "{}"}}) {
        const std::string text = text_of(tool_call(app, tool, arguments));
        EXPECT_EQ(text.find("pw-mcp"), std::string::npos) << tool << ":\n" << text;
    }
    EXPECT_NE(text_of(tool_call(app, "get_element", R"({"id":"e1"})")).find("password=***"), std::string::npos);
}

// Each family of secret, in a description, a property, a column's note and its default: no text
// that leaves the program shows its secret part, whichever door or format it leaves by.
TEST(SecretFamilies, NoTextThatLeavesShowsOne) {
    struct Family {
        const char* name;
        std::string text;   // as a user would paste it
        std::string secret; // the part that must not leave
    };
    const Family families[] = {
        {"private key block", "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----",
         "MIIEvQIBADANBgkqhkiG9w0BAQEFAASC"},
        {"Azure account key", "DefaultEndpointsProtocol=https;AccountName=acct;AccountKey=c2VjcmV0LWF6dXJlLWtleQ==;",
         "c2VjcmV0LWF6dXJlLWtleQ"},
        {"sk- key", "sk-proj-Ab12Cd34Ef56Gh78Ij90Kl12Mn34", "Ab12Cd34Ef56Gh78Ij90Kl12Mn34"},
        {"AWS access key id", "AKIAQWERTYUIOP123456", "QWERTYUIOP123456"},
        {"AWS secret beside its id", "AKIAIOSFODNN7EXAMPLE wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY",
         "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY"},
        {"JSON web token", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJhbm4ifQ.c2lnbmF0dXJlLXBhcnQ", "eyJzdWIiOiJhbm4ifQ"},
    };
    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        auto model = core::model::empty_model();
        model.name = "Shop";
        auto table = core::model::new_element("t1", core::model::ElementKind::table, "orders");
        table.description = "reached with " + family.text;
        table.properties.emplace("connection", family.text);
        core::model::Column key{.name = "id", .data_type = "integer", .key = core::model::ColumnKey::primary,
                                .description = "key " + family.text};
        core::model::Column note{.name = "note", .data_type = "text", .description = family.text};
        std::string quoted;
        for (const char c : family.text) quoted += c == '\n' ? std::string(" ") : std::string(1, c);
        note.details.emplace("default", "'" + quoted + "'");
        table.columns = {key, note};
        model.elements.push_back(core::model::share(std::move(table)));
        core::model::View view;
        view.id = "v1";
        view.name = "Main";
        view.nodes.push_back({.element = "t1"});
        model.views.push_back(core::model::share(std::move(view)));
        App app(std::move(model));

        std::vector<std::pair<std::string, std::string>> texts; // where, what left
        for (const char* format : {"markdown", "mermaid", "dbml", "dictionary", "dictionary_csv"}) {
            const auto reply = call(app.dispatcher, "render_export", fmt::format(R"({{"format":"{}","view":"v1"}})", format));
            ASSERT_TRUE(reply.ok) << format << ": " << reply.body;
            texts.emplace_back(format, base::json::parse(reply.body).value().get<std::string>());
        }
        for (const char* dialect : {"postgres", "sql_server", "snowflake", "databricks", "my_sql"}) {
            const auto reply = call(app.dispatcher, "export_ddl", fmt::format(R"({{"dialect":"{}"}})", dialect));
            ASSERT_TRUE(reply.ok) << dialect << ": " << reply.body;
            texts.emplace_back(fmt::format("DDL {}", dialect), base::json::parse(reply.body).value().get<std::string>());
        }
        const nlohmann::json site_views = nlohmann::json::array(
            {{{"name", "Main"}, {"svg", "<svg><text>" + quoted + "</text></svg>"}}});
        const auto site = call(app.dispatcher, "render_site",
                               nlohmann::json{{"views", site_views}, {"publishedAt", "now"}}.dump());
        ASSERT_TRUE(site.ok) << site.body;
        texts.emplace_back("site", base::json::parse(site.body).value().get<std::string>());
        for (const auto& [tool, arguments] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
                 {"model_overview", "{}"},
                 {"search_elements", R"({"query":"orders"})"},
                 {"get_element", R"({"id":"t1"})"},
                 {"get_view", R"({"id":"v1"})"}})
            texts.emplace_back(std::string(tool), text_of(tool_call(app, tool, arguments)));
        for (const auto& [where, text] : texts) EXPECT_EQ(text.find(family.secret), std::string::npos) << where << ":\n" << text;
    }
}

TEST(McpProposals, AProposalWaitsForTheUserAndIsAppliedAsOneStep) {
    testing::RecordingDoor door;
    App app;
    app.app.attach(door);
    EXPECT_TRUE(text_of(tool_call(app, "model_overview", "{}")).starts_with("Model: Shop (2 elements, 1 relationships, 1 views)\n"));
    const auto status = tool_call(app, "proposal_status", "null");
    EXPECT_EQ(text_of(status), "No proposal  (the conversation may have been cleared in Ruvek).");
    EXPECT_TRUE(status["isError"].get<bool>());

    const auto proposed = tool_call(app, "propose_changes", R"({"summary":"Add a table",
        "changes":"[{\"action\":\"add_element\",\"kind\":\"table\",\"name\":\"Invoices\",\"views\":[\"view-4\"]}]"})");
    EXPECT_FALSE(proposed["isError"].get<bool>());
    EXPECT_EQ(text_of(proposed),
              "Proposal m1 is shown to the user for review (not applied yet). It would:\n- Add table “Invoices”\n"
              "New validation issues it would cause: 'Invoices' is not connected to anything.\n\n"
              "The user reviews it in Ruvek's AI panel. Call proposal_status with id \"m1\" to see their decision.");
    const auto log = door.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with(R"(event mcp-proposal {"id":"m1","preview":{"diff":)")) << log[0];
    EXPECT_EQ(text_of(tool_call(app, "proposal_status", R"({"id":"m1"})")), "Proposal m1: pending.");
    EXPECT_EQ(app.states.document.lock()->model.elements.size(), 2u);

    const auto accepted = call_ok(app.dispatcher, "assistant_accept", R"({"id":"m1"})");
    EXPECT_EQ(commands::testing::keys_of(accepted), (std::vector<std::string>{"snapshot", "views"}));
    EXPECT_EQ(accepted["views"].dump(), R"(["view-4"])");
    EXPECT_EQ(accepted["snapshot"]["history"]["undo"][0], "Assistant: Add a table");
    EXPECT_EQ(text_of(tool_call(app, "proposal_status", R"({"id":"m1"})")), "Proposal m1: accepted.");
    // Outside proposals leave no note for the conversation.
    EXPECT_TRUE(connectors::llm::assistant_state(app.states).lock()->notes.empty());
    const auto again = call(app.dispatcher, "assistant_accept", R"({"id":"m1"})");
    EXPECT_EQ(again.body, "that proposal was already accepted");
    call_ok(app.dispatcher, "assistant_reject", R"({"id":"m1"})");
    EXPECT_EQ(text_of(tool_call(app, "proposal_status", R"({"id":"m1"})")), "Proposal m1: accepted.");
    call_ok(app.dispatcher, "undo");
    EXPECT_EQ(app.states.document.lock()->model.elements.size(), 2u);
    app.app.detach();
}

TEST(McpProposals, NumbersShareOneCounterAndFailuresUseNone) {
    App app;
    const std::string good = R"({"changes":[{"action":"update_element","id":"tbl-1","name":"Orders"}]})";
    EXPECT_FALSE(tool_call(app, "propose_changes", good)["isError"].get<bool>());
    connectors::llm::assistant_state(app.states).lock()->proposal_counter += 1; // an assistant proposal, p2
    const auto bad = tool_call(app, "propose_changes", R"({"changes":[{"action":"delete_element","id":"gone"}]})");
    EXPECT_TRUE(bad["isError"].get<bool>());
    EXPECT_TRUE(text_of(bad).starts_with("The proposal could not be applied and was NOT shown to the user: change 1 (delete_element): "));
    const struct {
        const char* arguments;
        const char* starts;
    } refused[] = {{"{}", "`changes` is not a list of changes: "},
                   {R"({"changes":null})", "`changes` is not a list of changes: "},
                   {R"({"changes":{"action":"x"}})", "`changes` is not a list of changes: "},
                   {R"({"changes":"[{]"})", "`changes` is not a list of changes: "}};
    for (const auto& r : refused) {
        const auto result = tool_call(app, "propose_changes", r.arguments);
        EXPECT_TRUE(result["isError"].get<bool>()) << r.arguments;
        EXPECT_TRUE(text_of(result).starts_with(r.starts)) << text_of(result);
    }
    EXPECT_TRUE(text_of(tool_call(app, "propose_changes", good)).starts_with("Proposal m3 "));
    {
        auto assistant = connectors::llm::assistant_state(app.states).lock();
        EXPECT_EQ(assistant->proposals.at("m1").summary, "Proposed changes");
    }
    // The name is unchanged: accepted, yet no step is recorded.
    const auto revision = app.states.document.lock()->revision;
    call_ok(app.dispatcher, "assistant_accept", R"({"id":"m1"})");
    EXPECT_EQ(app.states.document.lock()->revision, revision);
    EXPECT_TRUE(app.states.document.lock()->undo.empty());

    call_ok(app.dispatcher, "assistant_reset");
    EXPECT_EQ(call(app.dispatcher, "assistant_accept", R"({"id":"m3"})").body, "that proposal is no longer available");
    EXPECT_TRUE(text_of(tool_call(app, "propose_changes", good)).starts_with("Proposal m1 "));
}

TEST(McpProposals, AcceptingWhatNoLongerAppliesChangesNothing) {
    App app;
    tool_call(app, "propose_changes", R"({"summary":"","changes":[{"action":"update_element","id":"tbl-2","name":"Clients"},
        {"action":"add_relationship","kind":"references","source":"tbl-1","target":"tbl-2"}]})");
    call_ok(app.dispatcher, "apply", R"({"op":{"op":"delete_element","id":"tbl-2"}})");
    const auto before = app.states.document.lock()->model;
    const auto failed = call(app.dispatcher, "assistant_accept", R"({"id":"m1"})");
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.body.starts_with("could not apply it to the model as it is now: change 1 (update_element): ")) << failed.body;
    EXPECT_TRUE(app.states.document.lock()->model == before);
    EXPECT_EQ(connectors::llm::assistant_state(app.states).lock()->proposals.at("m1").status, "pending");
    EXPECT_EQ(connectors::llm::assistant_state(app.states).lock()->proposals.at("m1").summary, "");
}

TEST(McpProposals, AHundredPendingProposalsAreEnough) {
    App app;
    const std::string good = R"({"changes":[{"action":"layout_view","view":"view-4"}]})";
    for (std::size_t i = 0; i < kMostPendingProposals; ++i) ASSERT_FALSE(tool_call(app, "propose_changes", good)["isError"].get<bool>());
    const auto refused = tool_call(app, "propose_changes", good);
    EXPECT_TRUE(refused["isError"].get<bool>());
    EXPECT_EQ(connectors::llm::assistant_state(app.states).lock()->proposal_counter, kMostPendingProposals);
    call_ok(app.dispatcher, "assistant_reject", R"({"id":"m5"})");
    EXPECT_FALSE(tool_call(app, "propose_changes", good)["isError"].get<bool>());
}

// A page that opens after proposals arrived asks for them: those still waiting, in the order
// they came (m2 before m10), each with the preview it was made with.
TEST(McpProposals, PendingOnesAreListedInTheOrderTheyCame) {
    App app;
    for (int i = 0; i < 10; ++i) {
        const std::string arguments = R"({"summary":"Rename )" + std::to_string(i + 1) +
                                      R"(","changes":[{"action":"update_element","id":"tbl-1","name":"Orders )" +
                                      std::to_string(i + 1) + R"("}]})";
        ASSERT_FALSE(tool_call(app, "propose_changes", arguments)["isError"].get<bool>());
    }
    call_ok(app.dispatcher, "assistant_reject", R"({"id":"m1"})");
    call_ok(app.dispatcher, "assistant_accept", R"({"id":"m3"})");
    connectors::llm::assistant_state(app.states).lock()->proposals.insert_or_assign("p11", core::assist::Proposal{"The assistant's", {}, "pending"});

    const Value pending = base::json::parse(call_ok(app.dispatcher, "assistant_pending").dump()).value();
    std::vector<std::string> ids;
    for (const auto& proposal : pending) ids.push_back(proposal["id"].get<std::string>());
    EXPECT_EQ(ids, (std::vector<std::string>{"m2", "m4", "m5", "m6", "m7", "m8", "m9", "m10", "p11"}));
    EXPECT_EQ(pending[0]["summary"], "Rename 2");
    EXPECT_EQ(pending[0]["source"], "mcp");
    EXPECT_EQ(pending[8]["source"], "assistant");
    // As it was made, before m3 renamed the table.
    EXPECT_EQ(pending[0]["preview"]["lines"][0][1], "Edit “Orders”: rename to “Orders 2”");
    EXPECT_EQ(pending[8]["preview"], Value::object()); // stored here without one
}

TEST(McpCommands, StatusStartAndStopKeepOneServerAndANewTokenEachRun) {
    App app;
    EXPECT_EQ(call(app.dispatcher, "mcp_status").body, R"({"running":false,"url":"","token":"","port":39217})");
    const auto first = call_ok(app.dispatcher, "mcp_start", R"({"port":0})");
    EXPECT_TRUE(first["running"].get<bool>());
    const auto port = first["port"].get<std::uint16_t>();
    EXPECT_NE(port, 0);
    EXPECT_EQ(first["url"], "http://127.0.0.1:" + std::to_string(port) + "/mcp");
    const std::string token = first["token"];
    EXPECT_EQ(token.size(), 48u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(call_ok(app.dispatcher, "mcp_start", R"({"port":40000})"), first);
    // Another server cannot take the port while it is held.
    App other;
    const auto taken = call(other.dispatcher, "mcp_start", R"({"port":)" + std::to_string(port) + "}");
    EXPECT_FALSE(taken.ok);
    EXPECT_TRUE(taken.body.starts_with("could not listen on 127.0.0.1:" + std::to_string(port) + " (")) << taken.body;
    EXPECT_TRUE(taken.body.ends_with("); choose another port"));
    EXPECT_EQ(call(other.dispatcher, "mcp_status").body, R"({"running":false,"url":"","token":"","port":39217})");
    call_ok(app.dispatcher, "mcp_stop");
    EXPECT_FALSE(call_ok(app.dispatcher, "mcp_status")["running"].get<bool>());
    // The listener is closed once the stop has answered, so the same port starts again at once.
    const auto second = call_ok(app.dispatcher, "mcp_start", R"({"port":)" + std::to_string(port) + "}");
    EXPECT_NE(second["token"], token);
    call_ok(app.dispatcher, "mcp_stop");
    EXPECT_FALSE(call(app.dispatcher, "mcp_start", R"({"port":70000})").ok);
}

} // namespace
} // namespace quav::app::mcp
