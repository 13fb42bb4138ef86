// bench/run assistant: the assistant's own cost per tool cycle and the one-shot review's cost
// before its request leaves, on the stress model (stress:10000:20), against the replay server in
// this process answering as the Anthropic messages interface does.
//
// A turn of three tool cycles (model_overview, search_elements, get_element, then the answer) is
// timed beside a turn that is answered at once; the difference over three is one cycle. The
// replay's own share is what a bare keep-alive client takes to send the same request bodies and
// read the same answers; it is taken off each side, so what remains is the assistant's work:
// copying the model, running the tool, writing the next body, reading the reply. Goals: 30 ms a
// cycle; `ai_chat` (the review preset, whole-model context) sent in 100 ms. Times are the best
// of five.
// The JSON value first: the assistant's records hold it by value, and this program is built
// without the precompiled header that brings it elsewhere.
#include <nlohmann/json.hpp>

#include "app/app_handle.hpp"
#include "app/commands/ai_commands.hpp"
#include "app/commands/assistant_turn.hpp"
#include "app/connectors/llm/assistant_state.hpp"
#include "app/state.hpp"
#include "core/allocation.hpp"
#include "core/sample/stress_model.hpp"
#include "platform/bridge.hpp"
#include "platform/replay_server_test_support.hpp"

#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using quav::platform::testing::LoggedRequest;
using quav::platform::testing::ReplayServer;
using quav::platform::testing::ScriptedReply;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;
namespace commands = quav::app::commands;
namespace assist = quav::core::assist;

constexpr int kRuns = 5;

class QuietDoor final : public quav::platform::FrontDoor {
public:
    void emit(std::string, std::string) override {}
    void quit(int) override {}
    void zoom_for_text(std::uint32_t) override {}
};

ScriptedReply tool_reply(std::string_view id, std::string_view name, Json input) {
    Json content = Json::array({Json{{"type", "tool_use"}, {"id", id}, {"name", name}, {"input", std::move(input)}}});
    return {.body = Json{{"type", "message"}, {"role", "assistant"}, {"stop_reason", "tool_use"}, {"content", content}}
                        .dump()};
}

ScriptedReply text_reply(std::string_view text) {
    return {.body = Json{{"type", "message"},
                         {"stop_reason", "end_turn"},
                         {"content", Json::array({Json{{"type", "text"}, {"text", text}}})}}
                        .dump()};
}

double milliseconds(Clock::duration elapsed) { return std::chrono::duration<double, std::milli>(elapsed).count(); }

double best_of(const std::function<void()>& run) {
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, milliseconds(Clock::now() - start));
    }
    return best;
}

// The same bodies sent again by a bare client on one kept connection, answers read whole.
double bare_round_trips(ReplayServer& server, const std::vector<LoggedRequest>& requests) {
    httplib::Client client("127.0.0.1", server.port());
    client.set_keep_alive(true);
    // As the replay server does: a delayed acknowledgement would add 40 ms to each exchange.
    client.set_tcp_nodelay(true);
    return best_of([&] {
        for (const auto& request : requests) {
            const auto answer = client.Post(request.target, request.body, "application/json");
            if (!answer || answer->status != 200) {
                std::fprintf(stderr, "the bare client's request failed\n");
                std::exit(1);
            }
        }
    });
}

} // namespace

int main() {
    quav::core::tune_allocation();
    quav::app::AppStates states(quav::core::sample::stress_model(10000, 20));
    quav::app::AppHandle app;
    QuietDoor door;
    app.attach(door);
    quav::app::connectors::llm::ai_key_state(states).lock()->key = "sk-ant-bench";
    std::string view;
    std::string table;
    {
        const auto document = states.document.lock();
        view = document->model.views.front()->id;
        for (const auto& element : document->model.elements)
            if (element->kind == quav::core::model::ElementKind::table) {
                table = element->id;
                break;
            }
    }

    ReplayServer server(ReplayServer::Scheme::http);
    const quav::app::connectors::llm::LlmAddresses addresses{server.origin(), std::chrono::seconds(60), {}};
    const assist::Request request{.config = {.provider = "anthropic"},
                                  .message = "Which tables feed the orders dashboard?",
                                  .view = view,
                                  .selection = {table}};
    const auto turn = [&] {
        const auto reply = commands::assistant_chat_loop(states, app, request, addresses);
        if (!reply) {
            std::fprintf(stderr, "the turn failed: %s\n", quav::core::model::fmt_core_error(reply.error()).c_str());
            std::exit(1);
        }
        // As the page's New conversation does, so every turn starts from the same state.
        auto assistant = quav::app::connectors::llm::assistant_state(states).lock();
        const std::uint64_t generation = assistant->generation + 1;
        *assistant = assist::AssistantConversation{};
        assistant->generation = generation;
    };
    const auto measure_turn = [&](std::vector<ScriptedReply> replies) {
        server.clear_log();
        server.script_sequence("/v1/messages", replies);
        turn();
        const std::vector<LoggedRequest> logged = server.requests();
        const double whole = best_of([&] {
            server.script_sequence("/v1/messages", replies);
            turn();
        });
        return std::pair{whole, bare_round_trips(server, logged)};
    };

    const auto [answered, answered_bare] = measure_turn({text_reply("Nothing to look up.")});
    const auto [cycled, cycled_bare] =
        measure_turn({tool_reply("tu1", "model_overview", Json::object()),
                      tool_reply("tu2", "search_elements", Json{{"query", "orders"}}),
                      tool_reply("tu3", "get_element", Json{{"id", table}}), text_reply("Three tables feed it.")});
    const double per_cycle = ((cycled - cycled_bare) - (answered - answered_bare)) / 3;

    server.clear_log();
    server.script("/v1/messages", text_reply("## Review\n- fine\n"));
    const auto chat = [&] {
        const auto reply = commands::run_ai_chat(states, {.preset = assist::ChatPreset::review}, addresses);
        if (!reply) {
            std::fprintf(stderr, "ai_chat failed\n");
            std::exit(1);
        }
    };
    chat();
    const std::vector<LoggedRequest> chat_logged = server.requests();
    const double chat_whole = best_of(chat);
    const double chat_bare = bare_round_trips(server, chat_logged);

    std::printf("Assistant on stress:10000:20 (best of %d; the replay's share is a bare keep-alive client's time)\n",
                kRuns);
    std::printf("%-44s %10s %10s %10s %8s\n", "", "whole ms", "replay ms", "own ms", "goal");
    std::printf("%-44s %10.1f %10.1f %10.1f %8s\n", "turn answered at once (1 request)", answered, answered_bare,
                answered - answered_bare, "");
    std::printf("%-44s %10.1f %10.1f %10.1f %8s\n", "turn of three tool cycles (4 requests)", cycled, cycled_bare,
                cycled - cycled_bare, "");
    std::printf("%-44s %10s %10s %10.1f %8s\n", "one tool cycle", "", "", per_cycle, "30");
    std::printf("%-44s %10.1f %10.1f %10.1f %8s\n", "ai_chat review, until its request is sent", chat_whole, chat_bare,
                chat_whole - chat_bare, "100");
    std::printf("review request body: %zu bytes\n", chat_logged.empty() ? 0 : chat_logged.front().body.size());
    app.detach();
    return 0;
}
