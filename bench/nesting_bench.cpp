// bench/run nesting: chains of 1,000, 10,000 and 100,000 levels, each element inside the one
// before it, imported through the dispatcher as the pages import them (Structurizr groups and
// nested software systems, Mermaid subgraphs, a draw.io parent chain, Visio containers each drawn
// inside the one before, about one centre and growing side by side, none inside another (draw.io
// boxes on one layer drawn both ways too), PlantUML packages, C4-PlantUML and Mermaid C4 boundaries, draw.io chains
// of boxes each its container's size placed inside it and of boxes each within its container,
// lines from the innermost of a draw.io chain of cells that draw nothing, OpenAPI
// schemas and JSON Schema definitions each only a "$ref" to the next) and the
// imported chain exported again as Mermaid, Structurizr DSL, draw.io, Visio and PlantUML; beside
// them, as many side by side in one Structurizr workspace, each reopened by name. Every step prints its time at each
// depth and the factor from one depth to the next: about 10 where the time grows with the depth, 100 where it grows
// with its square. A factor over 15 is marked.
//
// Each import runs in a child process of its own, forked after a shallow chain of every kind
// has been imported once (the code paged in, the tables built on first use): every depth meets
// the memory an import meets in a program just started. Run in one process, a shallow chain's
// rounds reuse the pages the round before freed while a deep one's are handed back to the
// system after each import and taken again, page by page, so its factor measured the heap's
// keeping rather than the import. The pages first touched are printed beside each import.
//
// A depth may be given on the command line to run that depth alone (for a profiler; then in
// this process, with no child); QUAV_NESTING_ROUNDS sets how many rounds of every depth are run
// (5 unless set), each figure the fastest of its rounds, and QUAV_NESTING_DEPTHS the depths;
// QUAV_NESTING_ONLY=draw.io (say) runs only the inputs whose label holds that text.
#include "app/app_handle.hpp"
#include "app/commands/dispatch.hpp"
#include "app/state.hpp"
#include "base/base64.hpp"
#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"
#include "core/allocation.hpp"
#include "core/interchange/export_diagrams.hpp"
#include "core/interchange/zip_writer.hpp"
#include "core/model/model.hpp"

#include <fmt/format.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <sstream>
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

// Not a chain: `depth` systems side by side, each reopened by its name further down, as a
// workspace that extends the elements of another file names them (each `!element` looks its
// element up by that name), and as many reopened that the file never declares.
std::string structurizr_reopened(int depth) {
    std::string text = "workspace \"Reopened\" {\n  model {\n";
    for (int i = 0; i < depth; ++i) text += fmt::format("softwareSystem \"System {}\"\n", i);
    for (int i = 0; i < depth; ++i)
        text += fmt::format("!element \"System {}\" {{\n  description \"Reopened\"\n}}\n", i);
    for (int i = 0; i < depth; ++i) text += fmt::format("!element \"Elsewhere {}\" {{\n}}\n", i);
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

// How each box of a draw.io chain sits in its container, placed 10 right and 30 down from its
// corner, as draw.io places a child relative to its container: `shrunk` 20 smaller, so that its
// lower edge passes its container's by 10; `equal` as large, sticking out on two sides; `inside`
// 40 smaller, within its container and so within every box above it on the page.
// `on_one_layer`: the boxes of `inside` where the page draws them, each the child of the layer
// alone, nested by where they are drawn; `around_one_centre` likewise, each about the same centre;
// `side_by_side`: boxes on the layer growing along a row, none inside another.
enum class ChainBoxes { shrunk, equal, inside, on_one_layer, around_one_centre, side_by_side };

std::string drawio_chain(int depth, ChainBoxes boxes = ChainBoxes::shrunk) {
    std::string text = "<mxfile><diagram name=\"Deep\"><mxGraphModel><root><mxCell id=\"0\"/>"
                       "<mxCell id=\"1\" parent=\"0\"/>";
    long left = 0;
    for (int i = 0; i < depth; ++i) {
        const int size = boxes == ChainBoxes::equal          ? 100
                         : boxes == ChainBoxes::shrunk       ? 20 * (depth - i) + 120
                         : boxes == ChainBoxes::side_by_side ? 100 + i
                                                             : 40 * (depth - i) + 100;
        const bool layered = boxes == ChainBoxes::on_one_layer || boxes == ChainBoxes::around_one_centre ||
                             boxes == ChainBoxes::side_by_side;
        long x = layered ? 10 * (i + 1) : 10;
        long y = layered ? 30 * (i + 1) : 30;
        if (boxes == ChainBoxes::around_one_centre) x = y = 20L * i;
        if (boxes == ChainBoxes::side_by_side) x = left, y = 0, left += size + 50;
        text += fmt::format("<mxCell id=\"c{0}\" value=\"Box {0}\" style=\"swimlane;container=1\" vertex=\"1\" "
                            "parent=\"{1}\"><mxGeometry x=\"{3}\" y=\"{4}\" width=\"{2}\" height=\"{2}\" "
                            "as=\"geometry\"/></mxCell>",
                            i, i == 0 || layered ? std::string("1") : fmt::format("c{}", i - 1), size, x, y);
    }
    text += "</root></mxGraphModel></diagram></mxfile>";
    return text;
}

// Box A holding a chain of `depth` cells that draw nothing, each inside the one before, and as
// many lines from the innermost of them to box B: each line's end is found by walking up to A.
std::string drawio_lines_from_the_innermost(int depth) {
    std::string text = "<mxfile><diagram name=\"Deep\"><mxGraphModel><root><mxCell id=\"0\"/>"
                       "<mxCell id=\"1\" parent=\"0\"/>";
    for (const auto& [id, x] : {std::pair{"a", 0}, {"b", 300}})
        text += fmt::format("<mxCell id=\"{0}\" value=\"{0}\" style=\"rounded=1\" vertex=\"1\" parent=\"1\">"
                            "<mxGeometry x=\"{1}\" y=\"0\" width=\"100\" height=\"60\" as=\"geometry\"/></mxCell>",
                            id, x);
    for (int i = 0; i < depth; ++i)
        text +=
            fmt::format("<mxCell id=\"t{}\" parent=\"{}\"/>", i, i == 0 ? std::string("a") : fmt::format("t{}", i - 1));
    for (int i = 0; i < depth; ++i)
        text += fmt::format("<mxCell id=\"e{0}\" value=\"call {0}\" edge=\"1\" parent=\"1\" source=\"t{1}\" "
                            "target=\"b\"><mxGeometry relative=\"1\" as=\"geometry\"/></mxCell>",
                            i, depth - 1);
    text += "</root></mxGraphModel></diagram></mxfile>";
    return text;
}

// S0 → S1 → … → S<depth>, each schema only a "$ref" to the next, the last an object, under
// `prefix` ("#/components/schemas/", "#/definitions/"): the members of an object of schemas.
std::string schema_ref_chain(int depth, std::string_view prefix) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += fmt::format(R"("S{0}": {{"$ref": "{1}S{2}"}}, )", i, prefix, i + 1);
    text += fmt::format(R"("S{}": {{"type": "object", "properties": {{"id": {{"type": "integer"}}}}}})", depth);
    return text;
}

std::string plantuml_packages(int depth) {
    std::string text = "@startuml\n";
    for (int i = 0; i < depth; ++i) text += fmt::format("package \"Package {}\" {{\n", i);
    text += "component \"Inner\"\n";
    for (int i = 0; i < depth; ++i) text += "}\n";
    text += "@enduml\n";
    return text;
}

// C4 boundaries (the macro `boundary`), each inside the one before, in C4-PlantUML's or Mermaid's
// C4 diagram between `head` and `tail`: the two write the same macros.
std::string c4_boundaries(int depth, std::string_view head, std::string_view boundary, std::string_view tail) {
    std::string text(head);
    for (int i = 0; i < depth; ++i) text += fmt::format("{0}(b{1}, \"Boundary {1}\") {{\n", boundary, i);
    text += "Container(inner, \"Inner\", \"Go\")\n";
    for (int i = 0; i < depth; ++i) text += "}\n";
    text += tail;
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
// otherwise blurs into factors that mean nothing; beside each, the pages the step touched first
// in the round that was fastest.
struct Steps {
    struct Figure {
        double ms = 0;
        long pages = 0;
    };
    std::map<std::string, std::map<int, Figure>> figures;

    void note(const std::string& step, int depth, double taken, long pages) {
        auto [at, fresh] = figures[step].try_emplace(depth, Figure{taken, pages});
        if (!fresh && taken < at->second.ms) at->second = {taken, pages};
    }
};

long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// `work` in a child process forked from this one, its figures handed back through a pipe as
// lines of step, depth, milliseconds and pages.
void in_child(Steps& steps, const std::function<void(Steps&)>& work) {
    std::fflush(stdout);
    int ends[2];
    if (::pipe(ends) != 0) std::exit(2);
    const pid_t child = ::fork();
    if (child < 0) std::exit(2);
    if (child == 0) {
        ::close(ends[0]);
        Steps own;
        work(own);
        std::string text;
        for (const auto& [step, depths] : own.figures)
            for (const auto& [depth, figure] : depths)
                text += fmt::format("{}\t{}\t{}\t{}\n", step, depth, figure.ms, figure.pages);
        for (std::size_t sent = 0; sent < text.size();) {
            const ssize_t n = ::write(ends[1], text.data() + sent, text.size() - sent);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        std::fflush(stdout);
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fmt::print("a child run failed\n");
        std::exit(2);
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string step;
        std::string depth;
        std::string ms;
        std::string pages;
        std::getline(fields, step, '\t');
        std::getline(fields, depth, '\t');
        std::getline(fields, ms, '\t');
        std::getline(fields, pages, '\t');
        steps.note(step, std::stoi(depth), std::stod(ms), std::stol(pages));
    }
}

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
    long pages = minor_faults();
    auto started = Clock::now();
    const auto imported = call(dispatcher, command, args);
    steps.note(fmt::format("import {}", label), depth, ms_since(started), minor_faults() - pages);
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
    pages = minor_faults();
    started = Clock::now();
    const auto mermaid =
        call(dispatcher, "render_export", fmt::format(R"({{"format":"mermaid","view":{}}})", json_text(view_id)));
    steps.note(fmt::format("export {} as Mermaid", label), depth, ms_since(started), minor_faults() - pages);
    if (!mermaid.ok) fmt::print("Mermaid export at {}: {}\n", depth, mermaid.body.substr(0, 300));
    pages = minor_faults();
    started = Clock::now();
    const std::vector<std::string> views{view_id};
    const auto dsl = quav::core::interchange::export_diagrams(model, views, "structurizr");
    steps.note(fmt::format("export {} as Structurizr", label), depth, ms_since(started), minor_faults() - pages);
    if (dsl) {
        fmt::print("  {} at {}: Mermaid {:.0f} kB, Structurizr {:.0f} kB\n", label, depth,
                   static_cast<double>(mermaid.body.size()) / 1e3, static_cast<double>(dsl->size()) / 1e3);
    } else {
        fmt::print("Structurizr export at {}: {}\n", depth, quav::core::model::fmt_core_error(dsl.error()));
    }
    // The writers that place each box inside its container's box.
    for (const auto& [format, name] : {std::pair{"drawio", "draw.io"}, {"vsdx", "Visio"}, {"plantuml", "PlantUML"}}) {
        pages = minor_faults();
        started = Clock::now();
        const auto written = quav::core::interchange::export_diagrams(model, views, format);
        steps.note(fmt::format("export {} as {}", label, name), depth, ms_since(started), minor_faults() - pages);
        if (!written)
            fmt::print("{} export at {}: {}\n", name, depth, quav::core::model::fmt_core_error(written.error()));
    }
}

// The draw.io chain as this program writes it in Visio's format: a page of containers, each
// drawn inside the one before it, for the Visio reader, which places a shape by its position.
std::string visio_chain(int depth) {
    quav::app::AppStates states(quav::core::model::empty_model());
    quav::app::AppHandle app;
    commands::Dispatcher dispatcher{states, app, 2};
    const auto imported = call(dispatcher, "import_diagram_data",
                               fmt::format(R"({{"name":"deep.drawio","text":{}}})", json_text(drawio_chain(depth))));
    if (!imported.ok) return {};
    const auto document = states.document.lock();
    const std::vector<std::string> views{document->model.views.back()->id};
    const auto vsdx = quav::core::interchange::export_diagrams(document->model, views, "vsdx");
    return vsdx ? fmt::format(R"({{"name":"deep.vsdx","base64":"{}"}})", quav::base::encode_base64(*vsdx))
                : std::string();
}

// How the containers of a hand-written Visio page lie: `side_by_side` growing along a row, none
// holding another's centre, so that every shape meets every larger container before it knows it
// has none; `around_one_centre` each inside the one before it about the same centre, as a page of
// rings drawn by hand.
enum class VisioBoxes { side_by_side, around_one_centre };

std::string visio_boxes(int depth, VisioBoxes boxes) {
    constexpr std::string_view kNamespaces = "xmlns='http://schemas.microsoft.com/office/visio/2012/main' "
                                             "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'";
    const auto rels = [](std::string_view body) {
        return fmt::format("<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>{}"
                           "</Relationships>",
                           body);
    };
    std::string page = fmt::format("<PageContents {}><Shapes>", kNamespaces);
    double left = 0;
    for (int i = 0; i < depth; ++i) {
        const double size = boxes == VisioBoxes::side_by_side ? 1 + 0.001 * i : 1 + 0.01 * (depth - i);
        const double pin = boxes == VisioBoxes::side_by_side ? left + size / 2 : 0;
        left += size + 0.5;
        page += fmt::format("<Shape ID='{0}'><Cell N='PinX' V='{1}'/><Cell N='PinY' V='{2}'/><Cell N='Width' V='{3}'/>"
                            "<Cell N='Height' V='{3}'/><Section N='User'><Row N='msvStructureType'>"
                            "<Cell N='Value' V='Container'/></Row></Section><Text>Box {0}</Text></Shape>",
                            i + 1, pin, boxes == VisioBoxes::side_by_side ? size / 2 : 0, size);
    }
    page += "</Shapes></PageContents>";
    const std::vector<quav::core::interchange::ZipEntry> entries{
        {"_rels/.rels", rels("<Relationship Id='rId1' Target='visio/document.xml'/>")},
        {"visio/document.xml", "<VisioDocument/>"},
        {"visio/_rels/document.xml.rels", rels("<Relationship Id='rId1' Target='pages/pages.xml'/>")},
        {"visio/pages/pages.xml",
         fmt::format("<Pages {}><Page Name='Page-1'><PageSheet><Cell N='PageHeight' V='8.5'/></PageSheet>"
                     "<Rel r:id='rId1'/></Page></Pages>",
                     kNamespaces)},
        {"visio/pages/_rels/pages.xml.rels", rels("<Relationship Id='rId1' Target='page1.xml'/>")},
        {"visio/pages/page1.xml", page}};
    return fmt::format(R"({{"name":"deep.vsdx","base64":"{}"}})",
                       quav::base::encode_base64(quav::core::interchange::write_zip(entries)));
}

// Every input at one depth, each import in a child of its own unless `forked` is false.
// `warming`: the shallow round in this process before the children are forked.
void run_depth(Steps& steps, int depth, bool forked, bool warming = false) {
    const auto diagram = [](std::string_view name, const std::string& text) {
        return fmt::format(R"({{"name":{},"text":{}}})", json_text(name), json_text(text));
    };
    const auto run = [&](std::string_view label, const std::string& command, const std::string& args, bool exports,
                         bool on_the_pool = false) {
        // Connector imports run on the program's pool of blocking threads, made on first use: made
        // here, in the shallow round, a forked child would hold the pool without its threads and
        // wait for ever, so each child makes its own.
        if (warming && on_the_pool) return;
        const auto work = [&](Steps& into) { run_import(into, label, depth, command, args, exports); };
        if (forked) {
            in_child(steps, work);
        } else {
            work(steps);
        }
    };
    run("Structurizr groups", "import_diagram_data", diagram("deep.dsl", structurizr_groups(depth)), true);
    run("Structurizr systems", "import_diagram_data", diagram("deep.dsl", structurizr_systems(depth)), false);
    run("Structurizr reopened by name", "import_diagram_data", diagram("wide.dsl", structurizr_reopened(depth)), false);
    run("Mermaid subgraphs", "import_model_text",
        fmt::format(R"({{"text":{},"format":"mermaid","name":"Deep"}})", json_text(mermaid_subgraphs(depth))), false);
    run("draw.io chain", "import_diagram_data", diagram("deep.drawio", drawio_chain(depth)), true);
    run("draw.io chain of equal boxes", "import_diagram_data",
        diagram("deep.drawio", drawio_chain(depth, ChainBoxes::equal)), false);
    run("draw.io chain of boxes in boxes", "import_diagram_data",
        diagram("deep.drawio", drawio_chain(depth, ChainBoxes::inside)), false);
    run("draw.io boxes in boxes on one layer", "import_diagram_data",
        diagram("deep.drawio", drawio_chain(depth, ChainBoxes::on_one_layer)), false);
    run("draw.io boxes around one centre", "import_diagram_data",
        diagram("deep.drawio", drawio_chain(depth, ChainBoxes::around_one_centre)), false);
    run("draw.io growing boxes side by side", "import_diagram_data",
        diagram("deep.drawio", drawio_chain(depth, ChainBoxes::side_by_side)), false);
    run("draw.io lines from the innermost", "import_diagram_data",
        diagram("deep.drawio", drawio_lines_from_the_innermost(depth)), false);
    run("Visio containers", "import_diagram_data", visio_chain(depth), false);
    run("Visio growing boxes side by side", "import_diagram_data", visio_boxes(depth, VisioBoxes::side_by_side), false);
    run("Visio boxes around one centre", "import_diagram_data", visio_boxes(depth, VisioBoxes::around_one_centre),
        false);
    run("PlantUML packages", "import_diagram_data", diagram("deep.puml", plantuml_packages(depth)), false);
    run("C4-PlantUML boundaries", "import_diagram_data",
        diagram("deep.puml",
                c4_boundaries(depth, "@startuml\n!include <C4/C4_Container>\n", "System_Boundary", "@enduml\n")),
        false);
    run("Mermaid C4 boundaries", "import_diagram_data",
        diagram("deep.mmd", c4_boundaries(depth, "C4Container\n", "Boundary", "")), false);
    const std::string openapi = R"({"openapi": "3.0.0", "info": {"title": "Deep"}, "paths": {}, "components": {"schemas": {)" +
                                schema_ref_chain(depth, "#/components/schemas/") + "}}}";
    run("OpenAPI $ref chain", "api_import", fmt::format(R"({{"options":{{"spec":{},"url":""}}}})", json_text(openapi)),
        false, true);
    run("JSON Schema $ref chain", "import_model_text",
        fmt::format(R"({{"text":{},"format":"json","name":"Deep"}})",
                    json_text("{\"definitions\": {" + schema_ref_chain(depth, "#/definitions/") + "}}")),
        false);
}

} // namespace

int main(int argc, char** argv) {
    quav::core::tune_allocation();
    std::vector<int> depths{1'000, 10'000, 100'000};
    // QUAV_NESTING_DEPTHS=4000,16000 (say) sets the depths compared.
    if (const char* asked = std::getenv("QUAV_NESTING_DEPTHS"); asked != nullptr) {
        depths.clear();
        for (std::string_view rest = asked; !rest.empty();) {
            const auto comma = rest.find(',');
            depths.push_back(std::atoi(std::string(rest.substr(0, comma)).c_str()));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    const bool forked = argc <= 1;
    if (!forked) depths = {std::atoi(argv[1])};
    // Each kind once at a shallow depth, not counted: the code and the tables built on first use
    // are then what a program that has run a while has, in every child forked from here.
    {
        Steps warm;
        run_depth(warm, 100, false, true);
    }
    Steps steps;
    // Rounds of every depth in turn, not one depth's runs back to back, so that a spell of load
    // on a shared machine falls on all depths alike instead of on one; each figure is the fastest
    // of its rounds, and every depth has as many: the fastest of fewer rounds at the deepest depth
    // leaned each factor to it upward.
    const char* asked = std::getenv("QUAV_NESTING_ROUNDS");
    const int rounds = asked != nullptr ? std::max(1, std::atoi(asked)) : 5;
    for (int round = 0; round < rounds; ++round) {
        for (int depth : depths) {
            run_depth(steps, depth, forked);
        }
    }
    bool over = false;
    for (const auto& [name, figures] : steps.figures) {
        std::string line = fmt::format("{:<38}", name);
        const double* previous = nullptr;
        for (const auto& [depth, figure] : figures) {
            line += fmt::format(" {:>7}: {:8.1f} ms {:>7} pages", depth, figure.ms, figure.pages);
            if (previous != nullptr && *previous > 0) {
                const double factor = figure.ms / *previous;
                line += fmt::format(" (x{:.1f}{})", factor, factor > kMostFactor ? " !" : "");
                over = over || factor > kMostFactor;
            }
            previous = &figure.ms;
        }
        fmt::print("{}\n", line);
    }
    if (over) fmt::print("a tenfold depth cost more than {} times the time\n", kMostFactor);
    return over ? 1 : 0;
}
