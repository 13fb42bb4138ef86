// bench/run import-lock: a draw.io file of 8 pages of 30,000 boxes imported through the
// dispatcher as the pages import it, while a second client asks for `snapshot` every 10 ms.
// The import reads and lays out its pages before it takes the document lock and holds it only
// to put the result in, so each snapshot asked before the import's reply should be answered
// within a frame or two; it prints the import's time and the snapshots' waits (median, the
// slowest, and how many took over 50 ms), apart for those answered before the merge went in
// and after it.
#include "app/app_handle.hpp"
#include "app/commands/dispatch.hpp"
#include "app/state.hpp"
#include "core/allocation.hpp"
#include "core/model/model.hpp"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace commands = quav::app::commands;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 8;
constexpr int kShapes = 30'000;

void write_pages(const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "<mxfile>";
    for (int page = 0; page < kPages; ++page) {
        out << "<diagram name=\"Page " << page << "\"><mxGraphModel><root><mxCell id=\"0\"/><mxCell id=\"1\" parent=\"0\"/>";
        for (int i = 0; i < kShapes; ++i)
            out << "<mxCell id=\"c" << i << "\" value=\"Box " << page << "-" << i
                << "\" vertex=\"1\" parent=\"1\"><mxGeometry x=\"" << (i % 300) * 150 << "\" y=\"" << (i / 300) * 100
                << "\" width=\"120\" height=\"60\" as=\"geometry\"/></mxCell>";
        out << "</root></mxGraphModel></diagram>";
    }
    out << "</mxfile>";
}

std::future<quav::platform::CommandReply> send(commands::Dispatcher& dispatcher, std::string command, std::string args) {
    auto promise = std::make_shared<std::promise<quav::platform::CommandReply>>();
    auto future = promise->get_future();
    dispatcher.invoke(std::move(command), std::move(args),
                      [promise](quav::platform::CommandReply reply) { promise->set_value(std::move(reply)); });
    return future;
}

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

int main() {
    quav::core::tune_allocation();
    const auto folder = std::filesystem::temp_directory_path() / fmt::format("ruvek-import-lock-{}", ::getpid());
    std::filesystem::create_directories(folder);
    const auto path = folder / "pages.drawio";
    write_pages(path);
    fmt::print("file: {} pages of {} boxes, {:.1f} MB\n", kPages, kShapes,
               static_cast<double>(std::filesystem::file_size(path)) / 1e6);

    quav::app::AppStates states(quav::core::model::empty_model());
    quav::app::AppHandle app;
    commands::Dispatcher dispatcher{states, app, 2};

    const auto started = Clock::now();
    auto imported = send(dispatcher, "import_diagram_file", fmt::format(R"({{"path":"{}"}})", path.string()));
    // Every snapshot asked before the import's reply counts. One answered with the model as it
    // was did not wait for the import; one answered with the imported model waited for the
    // merge to go in (a little, when the lock is held only for that) and then wrote the big model.
    std::vector<double> before_waits;
    std::vector<double> after_waits;
    while (imported.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        const auto asked = Clock::now();
        const auto snapshot = send(dispatcher, "snapshot", "{}").get();
        const double wait = ms_between(asked, Clock::now());
        if (!snapshot.ok) break;
        (snapshot.body.size() < (1U << 20) ? before_waits : after_waits).push_back(wait);
    }
    const auto reply = imported.get();
    const double import_ms = ms_between(started, Clock::now());
    std::filesystem::remove_all(folder);
    if (!reply.ok) {
        fmt::print("import failed: {}\n", reply.body.substr(0, 200));
        return 1;
    }
    fmt::print("import: {:.0f} ms\n", import_ms);
    const auto report = [](std::string_view label, std::vector<double> waits) {
        if (waits.empty()) {
            fmt::print("{}: none\n", label);
            return;
        }
        std::ranges::sort(waits);
        const auto over = std::ranges::count_if(waits, [](double wait) { return wait > 50; });
        fmt::print("{}: {}, median {:.1f} ms, slowest {:.1f} ms, over 50 ms: {}\n", label, waits.size(),
                   waits[waits.size() / 2], waits.back(), over);
    };
    report("snapshots answered with the model before the import", std::move(before_waits));
    report("snapshots answered with the imported model", std::move(after_waits));
    return 0;
}
