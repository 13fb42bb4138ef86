// The wire layer against the shapes the providers document: bodies as the services take them,
// replies as they come back, and the Azure address rule.
#include "base/json/full_value.hpp"
#include "core/assist/llm_wire.hpp"

#include "base/json/parse.hpp"

#include <gtest/gtest.h>

namespace quav::core::assist {
namespace {

using base::json::Value;

// Unwraps the parse result at once, so a fixture passed here has to be valid JSON.
Value parse(std::string_view text) { return base::json::parse(text).value(); }

TEST(AzureEndpoint, AddressFormsAndRefusals) {
    struct Case {
        std::string endpoint, deployment, url, field;
        bool model_in_body;
    };
    // The rows cover blanks and trailing slashes being dropped, a missing api-version joined with
    // "?" or with "&" when a query is already there, and a given api-version left as typed. Of the
    // base addresses, the openai.azure.com ones get the deployment in the path, while the
    // services.ai.azure.com one gets it in the body and "max_tokens" as its token field.
    const Case cases[] = {
        {"  https://r.openai.azure.com/openai/deployments/d/chat/completions// ", "",
         "https://r.openai.azure.com/openai/deployments/d/chat/completions?api-version=2024-10-21",
         "max_completion_tokens", false},
        {"https://r.openai.azure.com/openai/deployments/d/chat/completions?x=1", "",
         "https://r.openai.azure.com/openai/deployments/d/chat/completions?x=1&api-version=2024-10-21",
         "max_completion_tokens", false},
        {"https://h/chat/completions?api-version=1", "", "https://h/chat/completions?api-version=1",
         "max_completion_tokens", false},
        {"https://r.openai.azure.com/openai/", " gpt-4.1 ",
         "https://r.openai.azure.com/openai/deployments/gpt-4.1/chat/completions?api-version=2024-10-21",
         "max_completion_tokens", false},
        {"https://hub.services.ai.azure.com/models", "gpt",
         "https://hub.services.ai.azure.com/models/chat/completions?api-version=2024-05-01-preview", "max_tokens",
         true},
        // A deployment name is one path segment, whatever it holds.
        {"https://r.openai.azure.com", "a/../../keys?x",
         "https://r.openai.azure.com/openai/deployments/a%2F..%2F..%2Fkeys%3Fx/chat/completions?api-version=2024-10-21",
         "max_completion_tokens", false},
    };
    for (const Case& c : cases) {
        const auto target = llm_check_azure_endpoint(c.endpoint, c.deployment);
        // The streamed error() is evaluated only when the assertion fails, which is the one case
        // with an error to read. ASSERT also ends the test before the dereference below could
        // touch a refused target.
        ASSERT_TRUE(target) << c.endpoint << ": " << target.error().text();
        EXPECT_EQ(*target, (AzureTarget{c.url, c.field, c.model_in_body})) << c.endpoint;
    }
    const std::pair<std::string, std::string> refused[] = {
        {"http://r.openai.azure.com", "d"},  {"HTTPS://r.openai.azure.com", "d"}, {"   ", "d"},
        {"https://r.openai.azure.com", " "}, {"https://r.openai.azure.com", ".."}, {"https://r.openai.azure.com", "."},
    };
    for (const auto& [endpoint, deployment] : refused) {
        const auto target = llm_check_azure_endpoint(endpoint, deployment);
        ASSERT_FALSE(target) << endpoint << " " << deployment;
        // Either message passes because the table mixes bad endpoints with bad deployments; the
        // check after the loop pins the message to the plain http case.
        EXPECT_TRUE(target.error().text() == "the Azure endpoint must be an https:// URL" ||
                    target.error().text() == "enter the deployment (model) name");
    }
    EXPECT_EQ(llm_check_azure_endpoint("http://x.openai.azure.com", "d").error().text(),
              "the Azure endpoint must be an https:// URL");
}

// A question, an assistant turn that calls a tool without any text, the tool's result, and a
// follow-up. The last two both travel as the user in the messages dialect, which is what makes the
// merge visible.
std::vector<ChatMessage> tool_turn() {
    return {UserMessage{"hi"},
            AssistantMessage{"", {ToolCall{"t1", "model_overview", Value::object()}}},
            ToolResultsMessage{{ToolResult{"t1", "Model: Retail"}}},
            UserMessage{"and now?"}};
}

TEST(RequestBody, MessagesDialectMergesUserTurnsAndSendsNoBlankText) {
    const std::vector<ToolSpec> tools{{"get_view", "Reads a view", parse(R"({"type":"object"})")}};
    auto conversation = tool_turn();
    // A blank reply stored from an earlier turn: the service refuses an empty text block, and an
    // assistant turn with no block at all, so neither is sent.
    conversation.push_back(AssistantMessage{"  \n", {}});
    // With the blank assistant turn left out, this message stands directly after "and now?", so
    // the tool result and both texts must end up in a single user message of three blocks.
    conversation.push_back(UserMessage{"again"});
    const Value body = llm_request_body(Dialect::messages, " claude-x ", "max_tokens", 16000, "sys", conversation, tools);
    // A lone user text stays a plain string ("hi"), while the merged turn becomes a block list.
    // The model name comes back without the blanks it was passed with.
    EXPECT_EQ(body, parse(R"({
        "model":"claude-x","max_tokens":16000,"stream":false,"system":"sys",
        "tools":[{"name":"get_view","description":"Reads a view","input_schema":{"type":"object"}}],
        "messages":[
          {"role":"user","content":"hi"},
          {"role":"assistant","content":[{"type":"tool_use","id":"t1","name":"model_overview","input":{}}]},
          {"role":"user","content":[{"type":"tool_result","tool_use_id":"t1","content":"Model: Retail"},
                                    {"type":"text","text":"and now?"},{"type":"text","text":"again"}]}]})"));
    // These two search the serialised body. The newline of the blank reply would appear there as a
    // backslash and an "n", hence the doubled backslash in the searched text.
    EXPECT_NE(body.dump().find("\"again\""), std::string::npos);
    EXPECT_EQ(body.dump().find("\"text\":\"  \\n\""), std::string::npos);
}

TEST(RequestBody, ChatDialectContentNullForToolOnlyTurnsAndOneToolMessagePerResult) {
    // One results message holding two results has to become two "tool" messages, each tied to its
    // call by id. The last turn is blank and has no calls.
    std::vector<ChatMessage> conversation{
        UserMessage{"q"},
        AssistantMessage{"", {ToolCall{"a", "x", parse(R"({"k":1})")}, ToolCall{"b", "y", Value::object()}}},
        ToolResultsMessage{{ToolResult{"a", "ra"}, ToolResult{"b", "rb"}}},
        AssistantMessage{" ", {}},
    };
    const Value body = llm_request_body(Dialect::chat_completions, std::nullopt, "max_completion_tokens", 8000, "",
                                        conversation, {});
    // Tool arguments travel as JSON text inside a string, so {"k":1} arrives escaped. Content is
    // null where tool calls stand beside it, but an empty string for the blank turn without calls.
    // The system message is sent even when its text is empty, and with no model and no tools
    // neither key appears.
    EXPECT_EQ(body, parse(R"({
        "max_completion_tokens":8000,"stream":false,
        "messages":[
          {"role":"system","content":""},
          {"role":"user","content":"q"},
          {"role":"assistant","content":null,"tool_calls":[
            {"id":"a","type":"function","function":{"name":"x","arguments":"{\"k\":1}"}},
            {"id":"b","type":"function","function":{"name":"y","arguments":"{}"}}]},
          {"role":"tool","tool_call_id":"a","content":"ra"},
          {"role":"tool","tool_call_id":"b","content":"rb"},
          {"role":"assistant","content":""}]})"));
    const std::vector<ToolSpec> tools{{"t", "d", parse(R"({"type":"object"})")}};
    // A model of blanks counts as no model, and "tool_choice" appears once there is a tool to
    // choose.
    const Value with_tools =
        llm_request_body(Dialect::chat_completions, "  ", "max_tokens", 1, "s", conversation, tools);
    EXPECT_FALSE(with_tools.contains("model"));
    EXPECT_EQ(with_tools["tool_choice"], "auto");
    EXPECT_EQ(with_tools["tools"][0], parse(R"({"type":"function","function":{"name":"t","description":"d","parameters":{"type":"object"}}})"));
}

TEST(ReadReply, MessagesDialect) {
    // Mixes usable blocks with ones to pass over: a "thinking" block, a text that is a number, and
    // a tool_use with none of its fields.
    const auto reply = llm_read_reply(Dialect::messages, parse(R"({
        "id":"msg_1","type":"message","role":"assistant","stop_reason":"max_tokens",
        "content":[{"type":"text","text":"one"},{"type":"thinking","thinking":"x"},{"type":"text","text":5},
                   {"type":"tool_use","id":"tu","name":"get_view","input":{"id":"v1"}},{"type":"text","text":"two"},
                   {"type":"tool_use"}]})"));
    ASSERT_TRUE(reply);
    // The two usable texts are joined by a newline, although other blocks stand between them.
    EXPECT_EQ(reply->text, "one\ntwo");
    ASSERT_EQ(reply->tool_calls.size(), 2U);
    EXPECT_EQ(reply->tool_calls[0], (ToolCall{"tu", "get_view", parse(R"({"id":"v1"})")}));
    // A tool call without fields is still reported, with empty strings and a null input, so the
    // count of calls matches the reply.
    EXPECT_EQ(reply->tool_calls[1], (ToolCall{"", "", Value(nullptr)}));
    EXPECT_TRUE(reply->truncated);

    // A refusal comes with a success-shaped body, so it is the stop reason that turns it into an
    // error.
    EXPECT_EQ(llm_read_reply(Dialect::messages, parse(R"({"stop_reason":"refusal","content":[]})")).error().text(),
              "the model declined this request");
    EXPECT_EQ(llm_read_reply(Dialect::messages,
                             parse(R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})"))
                  .error()
                  .text(),
              "Overloaded");
    // A body that was not JSON reads as null: an empty reply, not a failure.
    EXPECT_EQ(llm_read_reply(Dialect::messages, Value(nullptr)).value(), ModelReply{});
}

TEST(ReadReply, ChatDialect) {
    // The five calls take "arguments" through its forms: valid JSON text, broken text, empty text,
    // an object and an array. Only the first carries an id.
    const auto reply = llm_read_reply(Dialect::chat_completions, parse(R"({
        "message":"not an error when choices stand beside it",
        "choices":[{"index":0,"finish_reason":"length","message":{"role":"assistant","content":null,"tool_calls":[
          {"id":"c1","type":"function","function":{"name":"search_elements","arguments":"{\"query\":\"orders\"}"}},
          {"type":"function","function":{"name":"x","arguments":"{oops"}},
          {"function":{"name":"y","arguments":""}},
          {"function":{"name":"z","arguments":{}}},
          {"function":{"name":"w","arguments":[1]}}]}}]})"));
    ASSERT_TRUE(reply) << reply.error().text();
    EXPECT_EQ(reply->text, "");
    EXPECT_TRUE(reply->truncated);
    ASSERT_EQ(reply->tool_calls.size(), 5U);
    EXPECT_EQ(reply->tool_calls[0].input, parse(R"({"query":"orders"})"));
    // A missing id is made from the call's position counted from zero, so the second call becomes
    // "call_1".
    EXPECT_EQ(reply->tool_calls[1].id, "call_1");
    // Text that does not parse is kept under "_unparsed" instead of failing the whole reply; the
    // empty string is treated the same way.
    EXPECT_EQ(reply->tool_calls[1].input, parse(R"({"_unparsed":"{oops"})"));
    EXPECT_EQ(reply->tool_calls[2].id, "call_2");
    EXPECT_EQ(reply->tool_calls[2].input, parse(R"({"_unparsed":""})"));
    EXPECT_EQ(reply->tool_calls[3].input, Value::object());
    EXPECT_EQ(reply->tool_calls[4].input, parse("[1]"));

    // Content may also be a list of parts; the one without a text adds nothing, not even a blank
    // line.
    const auto parts = llm_read_reply(Dialect::chat_completions,
                                      parse(R"({"choices":[{"message":{"content":[{"text":"a"},{"x":1},{"text":"b"}]}}]})"));
    EXPECT_EQ(parts->text, "a\nb");
    EXPECT_EQ(llm_read_reply(Dialect::chat_completions, parse(R"({"choices":[]})")).error().text(),
              "no answer in the response: {\"choices\":[]}");
    EXPECT_EQ(
        llm_read_reply(
            Dialect::chat_completions,
            parse(
                R"({"error":{"code":"DeploymentNotFound","message":"The API deployment for this resource does not exist."}})"))
            .error()
            .text(),
        "The API deployment for this resource does not exist.");
    // A top-level "message" is read as the error here because no "choices" stand beside it, unlike
    // in the first reply of this test.
    EXPECT_EQ(llm_read_reply(Dialect::chat_completions, parse(R"({"message":"Bad request"})")).error().text(),
              "Bad request");
    // The body serialises to 408 characters, 400 of text and 8 of JSON around it, and the error
    // quotes the first 300.
    const std::string long_text(400, 'x');
    EXPECT_EQ(llm_read_reply(Dialect::chat_completions, Value{{"z", long_text}}).error().text().size(),
              std::string("no answer in the response: ").size() + 300);
}

TEST(ToolResultCut, KeepsCharactersWhole) {
    EXPECT_EQ(cut_tool_result(std::string(14000, 'a')), std::string(14000, 'a'));
    // The note is added on top of the 14000 bytes kept, so a cut result is longer than the limit
    // itself.
    EXPECT_EQ(cut_tool_result(std::string(14001, 'a')), std::string(14000, 'a') + "\n… (cut; narrow the request)");
    // In UTF-8 "é" takes two bytes, here the 14000th and the 14001st. The limit falls between
    // them, so the cut moves back to 13999 rather than leave half a character.
    const std::string straddling = std::string(13999, 'a') + "é" + "tail";
    EXPECT_EQ(cut_tool_result(straddling), std::string(13999, 'a') + "\n… (cut; narrow the request)");
}

} // namespace
} // namespace quav::core::assist
