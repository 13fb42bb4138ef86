/*
 * Sends a prompt to a hosted language model and turns the answer into a parsed reply or plain
 * text. call_model picks one of four services by config.provider, has the request body built in
 * that service's dialect and hands the JSON answer to llm_read_reply. Claude and Azure go through
 * post_json and judge the HTTP status here, while Databricks and Snowflake go through their own
 * connectors, whose failures end the call at TRY. claude_ask stands apart: one question to Claude,
 * optionally bound to a JSON schema, with the text blocks joined into a string. Missing keys or
 * connections are reported before the model request goes out.
 */
#include "app/connectors/llm/llm_call.hpp"

#include "app/connectors/connector_http_client.hpp"
#include "app/connectors/entra/entra_token.hpp"
#include "app/connectors/send_for_json.hpp"
#include "app/connectors/snowflake/snowflake_statements.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/assist/llm_wire.hpp"
#include "core/databricks/databricks_state.hpp"
#include "platform/http_client.hpp"

#include <fmt/format.h>

namespace quav::app::connectors::llm {

namespace {

using base::json::Value;
using core::assist::Dialect;
using core::model::CoreError;
using core::model::CoreResult;

// Both Claude requests, from call_model and from claude_ask, send this value, so changing it moves
// the two together.
constexpr std::string_view kAnthropicVersion = "2023-06-01";
// The resource the Entra token is requested for. Azure checks a token's audience, so one issued
// for another resource is refused.
constexpr std::string_view kCognitiveServicesResource = "https://cognitiveservices.azure.com";

// An answer with any HTTP status, errors included. Getting an Exchange back means the service
// replied, not that it agreed, so callers must look at status first.
struct Exchange {
    std::uint16_t status = 0;
    Value reply; // null when the body was not JSON
    // Needed beside reply because the valid JSON text "null" also gives a null Value.
    bool was_json = false;
};

// Fails only when the client cannot be set up or the exchange itself breaks; a 401 or 500 comes
// back as a normal Exchange. Headers are taken by value so that this function can extend the
// caller's list.
CoreResult<Exchange> post_json(const LlmAddresses& addresses, std::string url, platform::HttpHeaders headers,
                               const Value& body) {
    // The connect limit is separate from the overall one, so an unreachable host is given up after
    // ten seconds even where a slow model is allowed much longer.
    auto client = platform::HttpClient::create(
        {.timeout = addresses.timeout, .connect_timeout = std::chrono::seconds(10), .extra_ca_file = addresses.extra_ca_file});
    if (!client) return std::unexpected(CoreError::http(client.error().text()));
    // Added here, so callers pass only the headers that identify them or the API version.
    headers.emplace_back("Content-Type", "application/json");
    platform::HttpRequest request{.method = platform::HttpMethod::post,
                                  .url = std::move(url),
                                  .headers = std::move(headers),
                                  .body = body.dump(),
                                  .max_body = kMostReplyBytes};
    // A broken exchange leaves at this line as the error send_failure makes of it; past it there
    // is always a status to report.
    auto answer = TRY_MAP(client->send(request), send_failure);
    Exchange exchange{.status = answer.status};
    // A body that does not parse is no error at this level. A gateway's HTML page with status 502
    // gives status 502, a null reply and was_json false, and the caller still has the status for
    // its message.
    if (auto parsed = base::json::parse(answer.body)) {
        exchange.reply = std::move(*parsed);
        exchange.was_json = true;
    }
    return exchange;
}

// Takes any Value, null included, because an error body may have any shape.
// {"error":{"message":"bad key"}} gives "bad key"; {"error":"bad key"} gives "request failed",
// since error must be an object.
std::string service_message(const Value& reply) {
    if (reply.is_object()) {
        const auto error = reply.find("error");
        if (error != reply.end() && error->is_object()) {
            const auto message = error->find("message");
            if (message != error->end() && message->is_string()) return message->get<std::string>();
        }
    }
    return "request failed";
}

// Redirects count as failures too: 299 passes, 300 does not.
bool success(std::uint16_t status) { return status >= 200 && status < 300; }

std::string trimmed(std::string_view text) { return std::string(base::trim_white_space(text)); }

// One assistant turn over the Claude Messages dialect. The body is built before the key is
// checked, but nothing is sent without a key.
CoreResult<core::assist::ModelReply> anthropic(const core::assist::Config& config, const ModelAccess& access,
                                               std::string_view system,
                                               std::span<const core::assist::ChatMessage> conversation,
                                               std::span<const core::assist::ToolSpec> tools,
                                               const LlmAddresses& addresses) {
    std::string model = trimmed(config.model);
    // Tested after trimming, so a model name of blanks also falls back to the default.
    if (model.empty()) model = kDefaultClaudeModel;
    // The name of the token limit field is an argument because the services differ: "max_tokens"
    // here, "max_completion_tokens" for Snowflake, and whatever the endpoint check returns for
    // Azure.
    const Value body = core::assist::llm_request_body(Dialect::messages, model, "max_tokens", 16000, system,
                                                      conversation, tools);
    // A key pasted with a trailing newline would otherwise carry it into the header value.
    const std::string key = trimmed(access.ai_key);
    if (key.empty())
        return std::unexpected(CoreError::sign_in("add a Claude API key in the AI copilot (or set ANTHROPIC_API_KEY)"));
    const auto exchange =
        TRY(post_json(addresses, addresses.anthropic + "/v1/messages",
                      {{"x-api-key", key}, {"anthropic-version", std::string(kAnthropicVersion)}}, body));
    // was_json is not consulted here: a 2xx body that did not parse reaches llm_read_reply as a
    // null Value, and judging it is left to that function.
    if (success(exchange.status)) return core::assist::llm_read_reply(Dialect::messages, exchange.reply);
    const std::string message = service_message(exchange.reply);
    // A rejected key gets the sign_in kind, so callers can tell it from other refusals, which are
    // invalid.
    if (exchange.status == 401 || exchange.status == 403)
        return std::unexpected(CoreError::sign_in(fmt::format("the Claude API rejected the key ({})", message)));
    return std::unexpected(CoreError::invalid(fmt::format("Claude API {}: {}", status_text(exchange.status), message)));
}

CoreResult<core::assist::ModelReply> azure(const core::assist::Config& config, const ModelAccess& access,
                                           std::string_view system,
                                           std::span<const core::assist::ChatMessage> conversation,
                                           std::span<const core::assist::ToolSpec> tools,
                                           const LlmAddresses& addresses) {
    // Yields the URL, the token field's name and whether the body must name the model. A bad
    // endpoint or deployment ends the call here, before any token is requested.
    auto target = TRY(core::assist::llm_check_azure_endpoint(config.azure_endpoint, config.azure_deployment));
    // Entra sign-in needs no key. Without it this check guarantees that azure_key holds a value,
    // which the dereference further down relies on.
    if (!config.azure_entra && !access.azure_key)
        return std::unexpected(CoreError::invalid("enter the Azure OpenAI key, or choose Entra ID sign-in"));
    // When the body does not need the deployment's name, nullopt keeps the model out of it.
    const std::optional<std::string> model =
        target.model_in_body ? std::optional<std::string>(config.azure_deployment) : std::nullopt;
    const Value body = core::assist::llm_request_body(Dialect::chat_completions, model, target.token_field, 8000,
                                                      system, conversation, tools);
    platform::HttpHeaders headers;
    // Entra wins when both are configured; a stored key is then not sent.
    if (config.azure_entra) {
        auto token = TRY(entra_access_token(*config.azure_entra, kCognitiveServicesResource));
        headers.emplace_back("Authorization", "Bearer " + std::string(token.reveal()));
    } else {
        // A key made of blanks passes the earlier presence check and is caught here, once trimmed.
        const std::string key = trimmed(*access.azure_key);
        if (key.empty())
            return std::unexpected(CoreError::sign_in("enter the Azure OpenAI key, or sign in with Entra ID"));
        headers.emplace_back("api-key", key);
    }
    const auto exchange = TRY(post_json(addresses, target.url, std::move(headers), body));
    if (success(exchange.status)) return core::assist::llm_read_reply(Dialect::chat_completions, exchange.reply);
    const std::string message = service_message(exchange.reply);
    if (exchange.status == 401 || exchange.status == 403)
        return std::unexpected(CoreError::sign_in(fmt::format("Azure refused the request ({})", message)));
    // Told apart from other failures because a mistyped deployment name is something the user can
    // correct in the settings.
    if (exchange.status == 404)
        return std::unexpected(CoreError::invalid(fmt::format("no such deployment or endpoint ({})", message)));
    return std::unexpected(
        CoreError::invalid(fmt::format("Azure OpenAI {}: {}", status_text(exchange.status), message)));
}

// The endpoint decides the model, so the body names none.
CoreResult<core::assist::ModelReply> serving_endpoint(const core::assist::Config& config, const ModelAccess& access,
                                                      std::string_view system,
                                                      std::span<const core::assist::ChatMessage> conversation,
                                                      std::span<const core::assist::ToolSpec> tools,
                                                      const LlmAddresses& addresses) {
    if (!access.databricks)
        return std::unexpected(CoreError::invalid(std::string(core::databricks::kConnectDatabricksFirst)));
    const Value body = core::assist::llm_request_body(Dialect::chat_completions, std::nullopt, "max_tokens", 8000,
                                                      system, conversation, tools);
    // Trimmed before the test, so blanks count as no choice. Unlike the Claude model there is no
    // default endpoint to fall back on.
    const std::string endpoint = trimmed(config.endpoint);
    if (endpoint.empty()) return std::unexpected(CoreError::invalid("choose a serving endpoint"));
    // The name goes in as one path segment: a typed "../" or "?" cannot reach another path.
    const auto answer = TRY(databricks::dbx_post(
        *access.databricks, fmt::format("/serving-endpoints/{}/invocations", databricks::path_segment(endpoint)), body,
        addresses.timeout));
    // There is no status to examine: dbx_post hands back the JSON itself, and its failures have
    // already returned through TRY.
    return core::assist::llm_read_reply(Dialect::chat_completions, answer);
}

} // namespace

// Sets the Claude base URL alone; the time limit and the extra CA file keep the defaults
// LlmAddresses gives them.
LlmAddresses llm_addresses() { return {platform::service_base_url("ANTHROPIC", "https://api.anthropic.com")}; }

// Provider names are compared exactly, so "Anthropic" with a capital is unknown and ends in the
// last error. The conversation and tools are borrowed spans and must stay alive until the call
// returns.
CoreResult<core::assist::ModelReply> call_model(const core::assist::Config& config, const ModelAccess& access,
                                                std::string_view system,
                                                std::span<const core::assist::ChatMessage> conversation,
                                                std::span<const core::assist::ToolSpec> tools,
                                                const LlmAddresses& addresses) {
    if (config.provider == "anthropic") return anthropic(config, access, system, conversation, tools, addresses);
    if (config.provider == "azure_openai") return azure(config, access, system, conversation, tools, addresses);
    if (config.provider == "databricks") return serving_endpoint(config, access, system, conversation, tools, addresses);
    if (config.provider == "snowflake") {
        if (!access.snowflake)
            return std::unexpected(
                CoreError::invalid("connect to Snowflake first (Connect → Snowflake, then list databases)"));
        const std::string model = trimmed(config.model);
        // No default model here either: an empty name is an error instead of a guess.
        if (model.empty()) return std::unexpected(CoreError::invalid("choose a Cortex model"));
        const Value body = core::assist::llm_request_body(Dialect::chat_completions, model, "max_completion_tokens",
                                                          8000, system, conversation, tools);
        // Failures return through TRY, as with Databricks, so only the body is left to read.
        const auto answer = TRY(snowflake::snowflake_post_json(*access.snowflake, "/api/v2/cortex/v1/chat/completions",
                                                               body, addresses.timeout));
        return core::assist::llm_read_reply(Dialect::chat_completions, answer.body);
    }
    // An empty provider lands here as well and shows as empty quotes in the message.
    return std::unexpected(
        CoreError::invalid(fmt::format("choose where the assistant runs (unknown provider “{}”)", config.provider)));
}

// Asks one question without history or tools and returns Claude's text. With a schema that text is
// meant to be JSON, but it is returned unparsed.
CoreResult<std::string> claude_ask(std::string_view key, const std::optional<std::string>& model,
                                   std::string_view system, std::string_view user, const std::optional<Value>& schema,
                                   const LlmAddresses& addresses) {
    const std::string sent_key = trimmed(key);
    if (sent_key.empty())
        return std::unexpected(CoreError::sign_in("add a Claude API key in AI settings (or set ANTHROPIC_API_KEY)"));
    Value output_config{{"effort", "high"}};
    // Without a schema the format key is left out entirely, and the model answers in free text.
    if (schema) output_config["format"] = Value{{"type", "json_schema"}, {"schema", *schema}};
    // The model name goes into the request as one word: blanks typed around it would make the
    // service refuse a name it knows.
    std::string model_name = model ? trimmed(*model) : std::string();
    if (model_name.empty()) model_name = kDefaultClaudeModel;
    const Value body{{"model", model_name},
                     {"fallbacks", "default"},
                     {"max_tokens", 16000},
                     {"system", system},
                     {"messages", Value::array({Value{{"role", "user"}, {"content", user}}})},
                     {"output_config", std::move(output_config)}};
    // Differs from the call_model request by the anthropic-beta header, which goes with the
    // fallbacks field in the body.
    auto exchange = TRY(post_json(addresses, addresses.anthropic + "/v1/messages",
                                  {{"x-api-key", sent_key},
                                   {"anthropic-version", std::string(kAnthropicVersion)},
                                   {"anthropic-beta", "server-side-fallback-2026-07-01"}},
                                  body));
    // Comes before the status check, so a 503 with an HTML page is reported as not JSON, with its
    // status, and service_message is not asked.
    if (!exchange.was_json)
        return std::unexpected(
            CoreError::api(fmt::format("the answer ({}) was not JSON", status_text(exchange.status))));
    const Value& reply = exchange.reply;
    if (!success(exchange.status)) {
        const std::string detail = service_message(reply);
        if (exchange.status == 401 || exchange.status == 403)
            return std::unexpected(CoreError::sign_in(fmt::format("the Claude API rejected the key ({})", detail)));
        // Rate limiting passes with time, so the user is told to retry instead of being sent to
        // the key or the settings.
        if (exchange.status == 429)
            return std::unexpected(CoreError::api(fmt::format("rate limited, try again shortly ({})", detail)));
        return std::unexpected(
            CoreError::api(fmt::format("Claude API {}: {}", status_text(exchange.status), detail)));
    }
    // A 2xx reply may still be an array or a bare null. find runs only on an object; otherwise
    // end() stands in and the next test skips the block.
    const auto stop = reply.is_object() ? reply.find("stop_reason") : reply.end();
    if (reply.is_object() && stop != reply.end() && stop->is_string()) {
        // Refusals and cut-off answers arrive with a 2xx status, so stop_reason is what reveals
        // them. Text cut at the token limit would be half a JSON document when a schema was given.
        if (*stop == "refusal") return std::unexpected(CoreError::api("Claude declined this request"));
        if (*stop == "max_tokens")
            return std::unexpected(CoreError::api("the answer was cut off; try a narrower request"));
    }
    std::string answer;
    // A flag instead of answer.empty(), so an empty first block still counts: "" then "b" gives
    // "\nb".
    bool first = true;
    if (reply.is_object()) {
        const auto content = reply.find("content");
        if (content != reply.end() && content->is_array()) {
            for (const Value& block : *content) {
                // Blocks of other types are passed over: text "a", a thinking block, then text "b"
                // gives "a\nb". A block without a type compares as null and is skipped too.
                if (!block.is_object() || block.value("type", Value()) != "text") continue;
                const auto text = block.find("text");
                if (text == block.end() || !text->is_string()) continue;
                if (!first) answer += '\n';
                answer += text->get<std::string>();
                first = false;
            }
        }
    }
    // Trimming serves this test alone; the answer goes back with its own white space.
    if (base::trim_white_space(answer).empty()) return std::unexpected(CoreError::api("empty response"));
    return answer;
}

} // namespace quav::app::connectors::llm
