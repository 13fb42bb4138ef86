/*
 * Answers the commands that put questions to language models and data services, list Databricks
 * spaces and endpoints, store keys and report what is connected. Bodies that take arguments read
 * them first, and TRY and TRY_MAP turn any failure into the text the caller gets. The ai_suggest,
 * ai_chat and ai_generate commands only unpack their request; the run_ai_* functions take the key,
 * copy the model, build a masked prompt, ask Claude and shape the answer. Keys, connections and
 * the Genie conversation live in the connector states of AppStates, and the code here releases its
 * locks before it goes to the network.
 */
#include "app/commands/ai_commands.hpp"

#include "app/commands/assistant_turn.hpp"
#include "app/commands/import_tail.hpp"
#include "app/connectors/databricks/databricks_state.hpp"
#include "app/connectors/databricks/genie.hpp"
#include "app/connectors/llm/assistant_state.hpp"
#include "app/connectors/snowflake/cortex.hpp"
#include "app/connectors/snowflake/snowflake_send.hpp"
#include "app/connectors/snowflake/snowflake_state.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/assist/prompt_context.hpp"
#include "core/assist/workspace_choices.hpp"
#include "core/connectors/api_records.hpp"
#include "core/connectors/json_texts.hpp"
#include "core/connectors/page_guard.hpp"
#include "core/model/core_error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace quav::app::commands {

namespace json = base::json;
namespace assist = core::assist;
using core::model::CoreError;
using core::model::CoreResult;
using core::model::fmt_core_error;

namespace {

struct SendArgs {
    assist::Request request;
};
// The pointer only selects the overload for the type and is never read. The description is built
// on the first call and shared by later ones.
const json::RecordDesc& json_record(const SendArgs*) {
    static const json::RecordDesc desc =
        json::make_record("SendArgs", {json::field<&SendArgs::request>("request", json::Need::required)});
    return desc;
}

// A request without `key` still reads, and the setters take it as a wish to clear the stored key.
struct KeyArgs {
    std::optional<std::string> key;
};
const json::RecordDesc& json_record(const KeyArgs*) {
    static const json::RecordDesc desc =
        json::make_record("KeyArgs", {json::field<&KeyArgs::key>("key", json::Need::defaulted)});
    return desc;
}

// Serves the commands whose single argument is `request`, whatever record it holds.
template <class R>
struct RequestArgs {
    R request;
};
template <class R>
const json::RecordDesc& json_record(const RequestArgs<R>*) {
    // The function is a template, so each R has a static description of its own although all carry
    // the same record name.
    static const json::RecordDesc desc =
        json::make_record("RequestArgs", {json::field<&RequestArgs<R>::request>("request", json::Need::required)});
    return desc;
}

// White space alone counts as blank, for keys as well as for questions.
bool is_blank(std::string_view text) { return base::trim_white_space(text).empty(); }

// `source` decides which part of `config` is used, and `fresh` matters to Genie alone, where
// leaving it out means false.
struct ContextAskArgs {
    std::string source;
    assist::Config config;
    std::string question;
    std::optional<bool> fresh;
};
const json::RecordDesc& json_record(const ContextAskArgs*) {
    static const json::RecordDesc desc =
        json::make_record("ContextAskArgs", {json::field<&ContextAskArgs::source>("source", json::Need::required),
                                             json::field<&ContextAskArgs::config>("config", json::Need::required),
                                             json::field<&ContextAskArgs::question>("question", json::Need::required),
                                             json::field<&ContextAskArgs::fresh>("fresh", json::Need::defaulted)});
    return desc;
}

// Genie for `context_ask`: the kept conversation goes on unless a fresh one is asked for, and
// the one Genie answers in is kept for the next question, here or from the assistant's tool.
CoreResult<assist::ContextAnswer> ask_genie_directly(AppStates& states, const ContextAskArgs& args) {
    // Stays empty without a connection, or with one that has no client, and is passed on like
    // that, so genie_ask decides what to say then. Otherwise it is a copy, independent of the
    // stored connection while the question runs.
    std::optional<connectors::databricks::DbxClient> client;
    if (auto connection = connectors::databricks::databricks_state(states).copy(); connection && connection->client)
        client = *connection->client;
    std::optional<std::string> conversation;
    // The lock ends with this statement, so the assistant's state is free while Genie answers.
    // With `fresh` true the kept id isn't read, and the question goes out without a conversation.
    if (!args.fresh.value_or(false)) conversation = connectors::llm::assistant_state(states).lock()->genie_conversation;
    auto reply = TRY(connectors::databricks::genie_ask(client, args.config.genie_space, args.question, conversation));
    // Reached only after a good reply: on an error TRY has already returned, and the earlier
    // conversation stays kept even if a fresh one was asked for.
    connectors::llm::assistant_state(states).lock()->genie_conversation = std::move(reply.conversation_id);
    return std::move(reply.answer);
}

// A stored connection isn't enough, as it may hold no client; that case gets the connect-first
// message. The client is returned by value, so the caller holds nothing of the shared state.
CoreResult<connectors::databricks::DbxClient> workspace_client(AppStates& states) {
    auto connection = TRY(core::databricks::dbx_connection_or_error(connectors::databricks::databricks_state(states)));
    if (!connection.client)
        return std::unexpected(CoreError::invalid(std::string(core::databricks::kConnectDatabricksFirst)));
    return *connection.client;
}

// Genie's listing pages on a token; a token seen before, an empty page or the shared page cap
// end it, so a service that hands back the same page never keeps the panel waiting.
constexpr std::size_t kMostGenieSpaces = 2000;

// Storing a blank key as none lets has_value alone mean that a key is there, which
// assistant_status relies on for Azure. A key that isn't blank is kept as typed, spaces around it
// included.
std::optional<std::string> kept_key(std::optional<std::string> key) {
    if (!key || is_blank(*key)) return std::nullopt;
    return key;
}

// The document lock lasts only for the clone. The prompt is built and Claude is asked on the copy,
// so a slow answer doesn't hold up other users of the document.
core::model::Model model_copy(AppStates& states) {
    auto document = states.document.lock();
    return core::model::clone_model(document->model);
}

} // namespace

CommandResult assistant_send(CommandCall& call) {
    auto args = TRY(call.request<SendArgs>());
    auto reply = TRY_MAP(assistant_chat_loop(call.states, call.app, args.request), fmt_core_error);
    return assistant_reply_json(reply);
}

CommandResult assistant_status(CommandCall& call) {
    std::optional<std::string> databricks;
    if (auto connection = connectors::databricks::databricks_state(call.states).copy()) {
        databricks = connection->host;
        // Each pass takes out the eight characters of the scheme wherever they stand, so the host
        // is shown bare. The text gets shorter every time, which ends the loop.
        for (std::size_t at; (at = databricks->find("https://")) != std::string::npos;) databricks->erase(at, 8);
    }
    const auto snowflake =
        core::snowflake::current_snowflake_connection(connectors::snowflake::snowflake_state(call.states));
    // Goes through the same resolve_ai_key as the run_ai_* functions, so the flag speaks of the
    // key a request would really use and not just of a stored one.
    const bool claude_key = !is_blank(resolve_ai_key(connectors::llm::ai_key_state(call.states)));
    const bool azure_key = connectors::llm::azure_key_state(call.states).lock()->key.has_value();
    json::Writer writer;
    writer.begin_object();
    // A service without a connection is written as null rather than left out, so the reply has the
    // same four members every time.
    writer.key("databricks");
    if (databricks) writer.string(*databricks);
    else writer.null();
    writer.key("snowflake");
    if (snowflake) writer.string(connectors::snowflake::snowflake_account_host(snowflake->account));
    else writer.null();
    writer.member("claude_key", claude_key);
    writer.member("azure_key", azure_key);
    writer.end_object();
    return writer.take();
}

CommandResult context_ask(CommandCall& call) {
    auto args = TRY(call.request<ContextAskArgs>());
    // Comes before the source is looked at, so a blank question is refused without reaching any
    // service, even with an unknown source.
    if (is_blank(args.question)) return std::unexpected(std::string("type a question first"));
    // Every branch below either assigns this or returns, so the text written at the end is always
    // from the chosen source. The Snowflake branches pass the connection on even when there is
    // none.
    CoreResult<assist::ContextAnswer> answer;
    if (args.source == "analyst")
        answer = connectors::snowflake::cortex_analyst_ask(
            core::snowflake::current_snowflake_connection(connectors::snowflake::snowflake_state(call.states)),
            args.config.analyst, args.question);
    else if (args.source == "agent")
        answer = connectors::snowflake::cortex_agent_ask(
            core::snowflake::current_snowflake_connection(connectors::snowflake::snowflake_state(call.states)),
            args.config.agent, args.question);
    else if (args.source == "genie") answer = ask_genie_directly(call.states, args);
    else return std::unexpected(fmt::format("unknown source {}", args.source));
    return json::to_text(TRY_MAP(std::move(answer), fmt_core_error), json::Layout::compact);
}

CommandResult dbx_genie_spaces(CommandCall& call) {
    const auto client = TRY_MAP(workspace_client(call.states), fmt_core_error);
    std::vector<assist::GenieSpace> spaces;
    core::connectors::PageGuard pages("Genie spaces");
    connectors::databricks::QueryPairs query;
    for (;;) {
        const auto reply = TRY_MAP(connectors::databricks::dbx_get(client, "/api/2.0/genie/spaces", query),
                                   core::model::fmt_core_error);
        const auto& listed = core::connectors::json_array_or_empty(core::connectors::json_member(reply, "spaces"));
        for (const auto& space : listed)
            spaces.push_back({.id = core::connectors::json_text_or_empty(space, "space_id"),
                              .title = core::connectors::json_text_or_empty(space, "title"),
                              .description = core::connectors::json_text_or_empty(space, "description")});
        const auto& next = core::connectors::json_member(reply, "next_page_token");
        // The page's spaces are already in the list, so the last page counts too. The cap is
        // tested after whole pages and can be passed: 1,950 spaces and a page of 100 give 2,050.
        // is_string has to come first, because get_ref throws for another type, and follow is
        // asked only about a token that could be used.
        if (!next.is_string() || next.get_ref<const std::string&>().empty() || spaces.size() >= kMostGenieSpaces ||
            !pages.follow(listed.size(), next.get_ref<const std::string&>()))
            break;
        // The token is copied into the query because reply, which holds it, ends with this pass.
        query = {{"page_token", next.get<std::string>()}};
    }
    // Titles are compared in lower case, so `Sales` and `sales` count as equal, and equal titles
    // keep the order in which the service listed them.
    std::ranges::stable_sort(spaces, {}, [](const assist::GenieSpace& space) { return base::to_lower(space.title); });
    return json::to_text(spaces, json::Layout::compact);
}

CommandResult dbx_chat_endpoints(CommandCall& call) {
    const auto client = TRY_MAP(workspace_client(call.states), fmt_core_error);
    const auto reply =
        TRY_MAP(connectors::databricks::dbx_get(client, "/api/2.0/serving-endpoints"), core::model::fmt_core_error);
    auto endpoints = core::connectors::collect_chat_endpoints(reply);
    // Unlike the Genie titles, names are compared as they stand, capitals included.
    std::ranges::stable_sort(endpoints, {}, &core::connectors::ChatEndpoint::name);
    return json::to_text(endpoints, json::Layout::compact);
}

CommandResult ai_set_key(CommandCall& call) {
    auto args = TRY(call.request<KeyArgs>());
    // A missing or blank key replaces the stored one with none, after which ai_status can report
    // the key from the environment again.
    connectors::llm::ai_key_state(call.states).lock()->key = kept_key(std::move(args.key));
    return std::string(kNullReply);
}

CommandResult assistant_set_azure_key(CommandCall& call) {
    auto args = TRY(call.request<KeyArgs>());
    connectors::llm::azure_key_state(call.states).lock()->key = kept_key(std::move(args.key));
    return std::string(kNullReply);
}

CommandResult ai_status(CommandCall& call) {
    bool stored = false;
    {
        // The block gives the lock back before the environment is read and the reply written.
        auto ai = connectors::llm::ai_key_state(call.states).lock();
        stored = ai->key && !is_blank(*ai->key);
    }
    const char* environment = std::getenv("ANTHROPIC_API_KEY");
    // The null check must come first, as the others read the text. A variable that isn't valid
    // UTF-8 or is blank counts as not set.
    const bool from_environment = environment != nullptr && base::is_valid_utf8(environment) && !is_blank(environment);
    json::Writer writer;
    writer.begin_object();
    writer.member("has_key", stored || from_environment);
    // A stored key goes before the environment's: with both, `has_key` is true and `from_env`
    // false; with the variable alone, both are true.
    writer.member("from_env", from_environment && !stored);
    writer.member("model", connectors::llm::kDefaultClaudeModel);
    writer.end_object();
    return writer.take();
}

CommandResult run_ai_suggest(AppStates& states, const assist::SuggestRequest& request,
                             const connectors::llm::LlmAddresses& addresses) {
    const std::string key = resolve_ai_key(connectors::llm::ai_key_state(states));
    const core::model::Model model = model_copy(states);
    if (request.elements.empty()) return std::unexpected(std::string("choose a table or element to describe"));
    // Elements past the first kMostDescribed are left out without a message. The smaller of the
    // two numbers keeps the end inside the list when fewer were chosen.
    const std::vector<std::string> sent(
        request.elements.begin(), request.elements.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                 request.elements.size(), assist::kMostDescribed)));
    // The lambda has to build from `shown`, the model masked_prompt hands it; using `model` here
    // would go round the masking.
    const std::string user = assist::masked_prompt(model, [&](const core::model::Model& shown) {
        return assist::suggestion_prompt(assist::element_context_xml(shown, sent));
    });
    const std::string answer = TRY_MAP(connectors::llm::claude_ask(key, request.model, assist::kArchitectSystemPrompt,
                                                                   user, assist::suggestion_schema(), addresses),
                                       fmt_core_error);
    auto out = json::from_text<assist::SuggestOut>(answer);
    if (!out) return std::unexpected(fmt_core_error(CoreError::json(out.error().text())));
    // Suggestions are matched against `sent`, the shortened list, so an element that was cut off
    // doesn't count as requested. The model used is the copy itself, not the masked one.
    const auto kept = assist::keep_requested_suggestions(model, sent, std::move(out->suggestions));
    json::Writer writer;
    json::write(writer, kept);
    return writer.take();
}

CommandResult run_ai_chat(AppStates& states, const assist::ChatRequest& request,
                          const connectors::llm::LlmAddresses& addresses) {
    const std::string key = resolve_ai_key(connectors::llm::ai_key_state(states));
    const core::model::Model model = model_copy(states);
    // The task text is made twice: here from the real model, only to refuse an empty question
    // before Claude is asked, and below from the masked model for the prompt.
    const std::string task = assist::chat_task_text(model, request);
    if (is_blank(task)) return std::unexpected(std::string("ask a question first"));
    const std::string user = assist::masked_prompt(model, [&](const core::model::Model& shown) {
        return assist::chat_prompt(shown, request, assist::chat_task_text(shown, request));
    });
    // No schema is passed, unlike in the other two requests, so the answer is free text and goes
    // out as one JSON string instead of being parsed.
    const std::string answer = TRY_MAP(
        connectors::llm::claude_ask(key, request.model, assist::kArchitectSystemPrompt, user, std::nullopt, addresses),
        fmt_core_error);
    json::Writer writer;
    writer.string(answer);
    return writer.take();
}

CommandResult run_ai_generate(AppStates& states, const assist::GenerateRequest& request,
                              const connectors::llm::LlmAddresses& addresses) {
    const std::string key = resolve_ai_key(connectors::llm::ai_key_state(states));
    const core::model::Model model = model_copy(states);
    const std::string user =
        assist::masked_prompt(model, [&](const core::model::Model& shown) { return assist::generation_prompt(shown, request); });
    const std::string answer = TRY_MAP(connectors::llm::claude_ask(key, request.model, assist::kArchitectSystemPrompt,
                                                                   user, assist::generation_schema(), addresses),
                                       fmt_core_error);
    auto out = json::from_text<assist::GenOut>(answer);
    if (!out) return std::unexpected(fmt_core_error(CoreError::json(out.error().text())));
    // The proposal is read against the copy taken before the question, while the merge below is
    // given `states` and so works on the program's document.
    auto import = assist::read_generate_output(model, *out);
    // The count and the summary are taken now because import is moved into the merge. front()
    // relies on read_generate_output giving at least one view.
    std::vector<std::string> warnings{fmt::format("Claude proposed {} element(s).", import.elements.size())};
    const std::string summary = import.views.front().description;
    auto merged =
        TRY_MAP(merge_import_locked(states, std::move(import), std::move(warnings)), core::model::fmt_core_error);
    // The lambda owns the merged result and the summary, so it doesn't depend on this function's
    // locals when the reply is written. It is mutable because it moves the result out, so it can
    // write the full reply only once.
    return written_as_sent([merged = std::move(merged), summary](json::Writer& writer) mutable {
        writer.begin_object();
        writer.key("imported");
        write_merged_import(writer, std::move(merged));
        writer.member("summary", summary);
        writer.end_object();
    });
}

// The addresses are looked up here and passed down, so a caller of run_ai_suggest can point it at
// another server.
CommandResult ai_suggest(CommandCall& call) {
    auto args = TRY(call.request<RequestArgs<assist::SuggestRequest>>());
    return run_ai_suggest(call.states, args.request, connectors::llm::llm_addresses());
}

CommandResult ai_chat(CommandCall& call) {
    auto args = TRY(call.request<RequestArgs<assist::ChatRequest>>());
    return run_ai_chat(call.states, args.request, connectors::llm::llm_addresses());
}

CommandResult ai_generate(CommandCall& call) {
    auto args = TRY(call.request<RequestArgs<assist::GenerateRequest>>());
    return run_ai_generate(call.states, args.request, connectors::llm::llm_addresses());
}

} // namespace quav::app::commands
