// bench/run nesting: chains of 1,000, 10,000 and 100,000 levels, each element inside the one
// before it, imported through the dispatcher as the pages import them (Structurizr groups and
// nested software systems, Mermaid subgraphs, a draw.io parent chain) and the imported chain
// exported again as Mermaid and as Structurizr DSL. Every step prints its time at each depth
// and the factor from one depth to the next: about 10 where the time grows with the depth,
// 100 where it grows with its square. A factor over 15 is marked.
//
// A depth may be given on the command line to run that depth alone (for a profiler);
// QUAV_NESTING_ROUNDS sets how many rounds of every depth are run (5 unless set, at most 3 of
// them at 100,000), each figure the fastest of its rounds; QUAV_NESTING_ONLY=draw.io (say) runs
// only the inputs whose label holds that text.
#include "app/app_handle.hpp"
#include "app/commands/dispatch.hpp"
#include "app/state.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "core/allocation.hpp"
#include "core/interchange/export_diagrams.hpp"
#include "core/model/model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace commands = quav::app::commands;
namespace json = quav::base::json;
using Clock = std::chrono::steady_clock;

constexpr double kMostFactor = 15;

std::string structurizr_groups(int depth) {
    std::string text = "workspace \"Deep\" {\n  model {\n";
    for (int i = 0; i < depth; ++i) text += fmt::format("group \"G{}\" {{\n", i);
    text += "inner = softwareSystem \"Inner\"\n";
    for (int i = 0; i < depth; ++i) text += "}\n";
    text += "  }\n}\n";
    return text;
}

std::string structurizr_systems(int depth) {
    std::string text = "workspace \"Deep\" {\n  model {\n";
    for (int i = 0; i < depth; ++i) text += fmt::format("s{0} = softwareSystem \"System {0}\" {{\n", i);
    for (int i = 0; i < depth; ++i) text += "}\n";
    text += "  }\n}\n";
    return text;
}

std::string mermaid_subgraphs(int depth) {
    std::string text = "flowchart TB\n";
    for (int i = 0; i < depth; ++i) text += fmt::format("subgraph g{0}[Group {0}]\n", i);
    text += "inner[Inner service]\n";
    for (int i = 0; i < depth; ++i) text += "end\n";
    return text;
}

std::string drawio_chain(int depth) {
    std::string text = "<mxfile><diagram name=\"Deep\"><mxGraphModel><root><mxCell id=\"0\"/>"
                       "<mxCell id=\"1\" parent=\"0\"/>";
    for (int i = 0; i < depth; ++i)
        text += fmt::format("<mxCell id=\"c{0}\" value=\"Box {0}\" style=\"swimlane;container=1\" vertex=\"1\" "
                            "parent=\"{1}\"><mxGeometry x=\"10\" y=\"30\" width=\"{2}\" height=\"{2}\" "
                            "as=\"geometry\"/></mxCell>",
                            i, i == 0 ? std::string("1") : fmt::format("c{}", i - 1), 20 * (depth - i) + 120);
    text += "</root></mxGraphModel></diagram></mxfile>";
    return text;
}

quav::platform::CommandReply call(commands::Dispatcher& dispatcher, std::string command, std::string args) {
    auto promise = std::make_shared<std::promise<quav::platform::CommandReply>>();
    auto future = promise->get_future();
    dispatcher.invoke(std::move(command), std::move(args),
                      [promise](quav::platform::CommandReply reply) { promise->set_value(std::move(reply)); });
    return future.get();
}

std::string json_text(std::string_view text) { return json::Value(std::string(text)).dump(); }

// The fastest of a few runs at the smaller depths, whose few milliseconds a busy machine
// otherwise blurs into factors that mean nothing.
struct Steps {
    std::map<std::string, std::map<int, double>> ms;

    void note(const std::string& step, int depth, double taken) {
        auto [at, fresh] = ms[step].try_emplace(depth, taken);
        if (!fresh) at->second = std::min(at->second, taken);
    }
};

double ms_since(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// One import into a fresh document, then, when asked, the exports of its one view.
void run_import(Steps& steps, std::string_view label, int depth, const std::string& command, const std::string& args,
                bool exports) {
    // QUAV_NESTING_ONLY keeps the inputs whose label holds it, for a profile of one of them.
    if (const char* only = std::getenv("QUAV_NESTING_ONLY"); only != nullptr && label.find(only) == std::string_view::npos)
        return;
    quav::app::AppStates states(quav::core::model::empty_model());
    quav::app::AppHandle app;
    commands::Dispatcher dispatcher{states, app, 2};
    auto started = Clock::now();
    const auto imported = call(dispatcher, command, args);
    steps.note(fmt::format("import {}", label), depth, ms_since(started));
    if (!imported.ok) {
        fmt::print("{} at {}: {}\n", label, depth, imported.body.substr(0, 300));
        return;
    }
    if (!exports) return;
    std::string view_id;
    quav::core::model::Model model;
    {
        auto document = states.document.lock();
        model = quav::core::model::clone_model(document->model);
    }
    if (model.views.empty()) return;
    // The view the import added: the last one.
    view_id = model.views.back()->id;
    started = Clock::now();
    const auto mermaid =
        call(dispatcher, "render_export", fmt::format(R"({{"format":"mermaid","view":{}}})", json_text(view_id)));
    steps.note(fmt::format("export {} as Mermaid", label), depth, ms_since(started));
    if (!mermaid.ok) fmt::print("Mermaid export at {}: {}\n", depth, mermaid.body.substr(0, 300));
    started = Clock::now();
    const std::vector<std::string> views{view_id};
    const auto dsl = quav::core::interchange::export_diagrams(model, views, "structurizr");
    steps.note(fmt::format("export {} as Structurizr", label), depth, ms_since(started));
    if (dsl) {
        fmt::print("  {} at {}: Mermaid {:.0f} kB, Structurizr {:.0f} kB\n", label, depth,
                   static_cast<double>(mermaid.body.size()) / 1e3, static_cast<double>(dsl->size()) / 1e3);
    } else {
        fmt::print("Structurizr export at {}: {}\n", depth, quav::core::model::fmt_core_error(dsl.error()));
    }
}

void run_depth(Steps& steps, int depth) {
    const auto diagram = [](std::string_view name, const std::string& text) {
        return fmt::format(R"({{"name":{},"text":{}}})", json_text(name), json_text(text));
    };
    run_import(steps, "Structurizr groups", depth, "import_diagram_data",
               diagram("deep.dsl", structurizr_groups(depth)), true);
    run_import(steps, "Structurizr systems", depth, "import_diagram_data",
               diagram("deep.dsl", structurizr_systems(depth)), false);
    run_import(steps, "Mermaid subgraphs", depth, "import_model_text",
               fmt::format(R"({{"text":{},"format":"mermaid","name":"Deep"}})", json_text(mermaid_subgraphs(depth))),
               false);
    run_import(steps, "draw.io chain", depth, "import_diagram_data", diagram("deep.drawio", drawio_chain(depth)), true);
}

} // namespace

int main(int argc, char** argv) {
    quav::core::tune_allocation();
    std::vector<int> depths{1'000, 10'000, 100'000};
    if (argc > 1) depths = {std::atoi(argv[1])};
    Steps steps;
    // Rounds of every depth in turn, not one depth's runs back to back, so that a spell of load
    // on a shared machine falls on all depths alike instead of on one; each figure is the fastest
    // of its rounds. The deepest runs take seconds and need fewer rounds to settle.
    const char* asked = std::getenv("QUAV_NESTING_ROUNDS");
    const int rounds = asked != nullptr ? std::max(1, std::atoi(asked)) : 5;
    for (int round = 0; round < rounds; ++round) {
        for (int depth : depths) {
            if (depth > 10'000 && round >= 3) continue;
            run_depth(steps, depth);
        }
    }
    bool over = false;
    for (const auto& [name, times] : steps.ms) {
        std::string line = fmt::format("{:<38}", name);
        const double* previous = nullptr;
        for (const auto& [depth, ms] : times) {
            line += fmt::format(" {:>7}: {:9.1f} ms", depth, ms);
            if (previous != nullptr && *previous > 0) {
                const double factor = ms / *previous;
                line += fmt::format(" (x{:.1f}{})", factor, factor > kMostFactor ? " !" : "");
                over = over || factor > kMostFactor;
            }
            previous = &ms;
        }
        fmt::print("{}\n", line);
    }
    if (over) fmt::print("a tenfold depth cost more than {} times the time\n", kMostFactor);
    return over ? 1 : 0;
}
