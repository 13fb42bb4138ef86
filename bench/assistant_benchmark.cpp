// What the assistant puts on the wire for the stress model (stress:10000:20): the whole-model
// context text, the element blocks of 40 tables, and the request body of a conversation that has
// run 16 tool cycles, each returning a 14,000-byte result (the most a tool result may carry), and
// one read tool's call, which masks every text of the model before it reads, under the document's
// lock.
//
// The describe, chat and generate commands send both texts masked (`masked_prompt`): the
// "Masked" pairs show what the mask adds to each prompt over the bare text.
//
// What it shows: the context under 50 ms and under 512 KB (the "bytes" counter); the element
// blocks well under that; the body, built and written by our writer, no slower than nlohmann's
// own dump of the same tree (BM_AssistantBodyBaselineDump) in either dialect.
#include "base/json/writer.hpp"
#include "core/assist/llm_wire.hpp"
#include "core/assist/prompt_context.hpp"
#include "core/assist/read_tools.hpp"
#include "core/assist/tool_schema.hpp"
#include "core/sample/stress_model.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace assist = quav::core::assist;
namespace model = quav::core::model;
using assist::Dialect;

namespace {

constexpr std::size_t kCycles = 16;

const model::Model& stress() {
    static const model::Model m = quav::core::sample::stress_model(10000, 20);
    return m;
}

std::vector<std::string> forty_tables() {
    std::vector<std::string> ids;
    for (const auto& element : stress().elements)
        if (element->kind == model::ElementKind::table && ids.size() < 40) ids.push_back(element->id);
    return ids;
}

// A result the size a tool may return, with the quotes, new lines and non-ASCII text that the
// writer must escape, as a real listing of names and descriptions has.
std::string tool_result(std::size_t cycle) {
    fmt::memory_buffer text;
    while (text.size() < assist::kMostToolResultBytes)
        fmt::format_to(std::back_inserter(text), "- \"orders_{}_{}\" (Delta table): Bestellungen für Kunde {}\n", cycle,
                       text.size(), cycle);
    return assist::cut_tool_result(fmt::to_string(text));
}

std::vector<assist::ChatMessage> sixteen_cycles() {
    std::vector<assist::ChatMessage> messages;
    messages.emplace_back(std::in_place_type<assist::UserMessage>,
                          "Which tables feed the customer dashboard, and who owns them?");
    for (std::size_t cycle = 0; cycle < kCycles; ++cycle) {
        assist::AssistantMessage call;
        call.text = cycle == 0 ? "Let me look at the model." : "";
        call.tool_calls.push_back({.id = fmt::format("toolu_{:04}", cycle),
                                   .name = "search_elements",
                                   .input = {{"query", fmt::format("orders {}", cycle)}, {"limit", 50}}});
        messages.emplace_back(std::move(call));
        messages.emplace_back(assist::ToolResultsMessage{{{fmt::format("toolu_{:04}", cycle), tool_result(cycle)}}});
    }
    return messages;
}

struct Conversation {
    std::vector<assist::ChatMessage> messages = sixteen_cycles();
    std::vector<assist::ToolSpec> tools = assist::assistant_tool_schema();
    std::string system = assist::model_context_text(stress(), std::nullopt);
};

const Conversation& conversation() {
    static const Conversation c;
    return c;
}

quav::base::json::Value body(Dialect dialect) {
    const auto& c = conversation();
    return assist::llm_request_body(dialect, std::string("claude-sonnet-4-5"), "max_tokens", 16000, c.system,
                                    c.messages, c.tools);
}

// Each prompt text made over and over, its size as the "bytes" counter.
template <class Make>
void measure_text(benchmark::State& state, Make&& make) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = make();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

std::string whole_model(const model::Model& shown) { return assist::model_context_text(shown, std::nullopt); }

void BM_AssistantModelContext(benchmark::State& state) {
    measure_text(state, [] { return whole_model(stress()); });
}
BENCHMARK(BM_AssistantModelContext)->Unit(benchmark::kMillisecond);

void BM_AssistantModelContextMasked(benchmark::State& state) {
    measure_text(state, [] { return assist::masked_prompt(stress(), whole_model); });
}
BENCHMARK(BM_AssistantModelContextMasked)->Unit(benchmark::kMillisecond);

void BM_AssistantElementBlocks40Tables(benchmark::State& state) {
    const std::vector<std::string> ids = forty_tables();
    measure_text(state, [&] { return assist::element_context_xml(stress(), ids); });
}
BENCHMARK(BM_AssistantElementBlocks40Tables)->Unit(benchmark::kMillisecond);

void BM_AssistantElementBlocks40TablesMasked(benchmark::State& state) {
    const std::vector<std::string> ids = forty_tables();
    measure_text(state, [&] {
        return assist::masked_prompt(stress(),
                                     [&](const model::Model& shown) { return assist::element_context_xml(shown, ids); });
    });
}
BENCHMARK(BM_AssistantElementBlocks40TablesMasked)->Unit(benchmark::kMillisecond);

void BM_AssistantReadToolGetElement(benchmark::State& state) {
    const auto& m = stress();
    const quav::base::json::Value input{{"id", forty_tables().front()}};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto text = assist::run_read_tool(m, "get_element", input);
        bytes = text ? text->size() : 0;
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AssistantReadToolGetElement)->Unit(benchmark::kMillisecond);

// Built from the conversation and written, as each model call does.
void BM_AssistantBody16Cycles(benchmark::State& state) {
    const auto dialect = static_cast<Dialect>(state.range(0));
    conversation();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = quav::base::json::to_text(body(dialect));
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetLabel(dialect == Dialect::messages ? "messages" : "chat completions");
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AssistantBody16Cycles)
    ->Arg(static_cast<int>(Dialect::messages))
    ->Arg(static_cast<int>(Dialect::chat_completions))
    ->Unit(benchmark::kMillisecond);

// nlohmann's dump of the finished tree: the floor the body is held to, without even the building.
void BM_AssistantBodyBaselineDump(benchmark::State& state) {
    const auto dialect = static_cast<Dialect>(state.range(0));
    const nlohmann::json tree = body(dialect);
    for (auto _ : state) {
        const std::string text = tree.dump();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetLabel(dialect == Dialect::messages ? "messages" : "chat completions");
}
BENCHMARK(BM_AssistantBodyBaselineDump)
    ->Arg(static_cast<int>(Dialect::messages))
    ->Arg(static_cast<int>(Dialect::chat_completions))
    ->Unit(benchmark::kMillisecond);

} // namespace
