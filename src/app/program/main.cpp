// Start-up: assemble the state objects and the command dispatcher, build the application
// context on its own thread, then hand control to one front door (the desktop window, or the
// browser mode with `--serve [--port N]`) until it ends. Every failure to start ends the
// process with "failed to start Ruvek" and exit code 101.
#include "app/app_context.hpp"
#include "app/app_handle.hpp"
#include "app/auth_prompt_sink.hpp"
#include "app/commands/dispatch.hpp"
#include "app/commands/recovery_commands.hpp"
#include "app/data_folders.hpp"
#include "app/settings.hpp"
#include "app/state.hpp"
#include "base/child_process.hpp"
#include "base/try.hpp"
#include "core/allocation.hpp"
#include "core/code/grammar.hpp"
#include "core/sample/sample_model.hpp"
#include "platform/server.hpp"
#include "platform/svg_to_pdf.hpp"
#include "platform/test_ca.hpp"
#include "platform/window.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <expected>
#include <string>

namespace {

constexpr int kStartFailure = 101;
constexpr int kUsageFailure = 2;
// How long an ending signal waits for the last recovery copy of a large model.
constexpr std::chrono::seconds kLastCopyGrace{20};

constexpr std::string_view kUsage = "usage: ruvek                    open the desktop window (needs a display)\n"
                                    "       ruvek --serve [--port N] serve the pages to a web browser on 127.0.0.1\n"
                                    "       ruvek --help             show this text\n";

int start_failure(std::string_view reason) {
    fmt::print(stderr, "failed to start Ruvek: {}\n", reason);
    return kStartFailure;
}

// The window's part of the set-up step: the text size from the settings file zooms the page.
std::expected<quav::platform::WindowOptions, std::string> window_options() {
    const auto folder = TRY_MAP(quav::app::roaming_data_dir(), quav::core::model::fmt_core_error);
    quav::platform::WindowOptions options;
    options.text_size = quav::app::read_settings(folder).text_size;
    options.app_version = quav::app::kAppVersion;
    return options;
}

int run(int argc, char** argv) {
    const auto arguments = quav::platform::parse_serve_arguments(argc, argv);
    if (arguments.help) {
        fmt::print("{}", kUsage);
        return 0;
    }
    if (!arguments.error.empty()) {
        fmt::print(stderr, "ruvek: {}\n{}", arguments.error, kUsage);
        return kUsageFailure;
    }
    if (!arguments.serve && !quav::platform::display_available()) {
        fmt::print(stderr,
                   "failed to start Ruvek: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"
                   "To use Ruvek in a web browser instead, run `ruvek --serve [--port N]` and open the address "
                   "it prints.\n{}",
                   kUsage);
        return kStartFailure;
    }

    // Every TLS client trusts this file besides the system's roots; whoever starts the program
    // with it set (the page tests do) is told so before anything connects.
    if (const auto notice = quav::platform::test_ca_notice()) fmt::print(stderr, "ruvek: {}\n", *notice);

    // A grammar the runtime refuses would turn every file of its language into "Could not parse"
    // while the scan itself succeeds; a build like that is caught here, before anyone scans.
    if (const auto refused = quav::core::code::refused_grammars(); !refused.empty())
        return start_failure(quav::core::code::refused_grammars_message(refused));

    // The handle outlives `run`: the sign-in prompt's sink keeps it for the rest of the process,
    // and a sign-in on a worker thread may still prompt while the program winds down.
    // Sign-in tools and git run in process groups of their own; they end with the program.
    static quav::app::AppHandle app;
    quav::app::install_auth_prompt(app);
    quav::app::AppStates states(quav::core::sample::sample_model());
    // A signal that ends the program (a logout, kill, Ctrl+C in the terminal) first writes the
    // unsaved work as the recovery copy, which the next start offers, as a clean quit asks
    // about it first. A clean document leaves the copies as they are.
    quav::base::end_child_processes_on_termination_signals(
        [&states] {
            if (states.document.lock()->dirty) (void)quav::app::commands::autosave_document(states.document);
        },
        kLastCopyGrace);
    struct ForgetLastWords {
        ~ForgetLastWords() { quav::base::forget_last_words(); }
    } forget_them_before_the_states_go;
    quav::app::commands::Dispatcher dispatcher(states, app);

    auto context = quav::app::build_context();
    if (!context) return start_failure(context.error().text());
    // The fonts are set up now, on their own thread, not by the first export that needs them.
    quav::platform::prepare_page_fonts();

    auto on_ready = [](quav::platform::FrontDoor& door) { app.attach(door); };
    int code = 0;
    if (arguments.serve) {
        auto server_options = arguments.options;
        server_options.app_version = quav::app::kAppVersion;
        code = quav::platform::run_server(dispatcher, server_options, on_ready);
    } else {
        auto options = window_options();
        if (!options) return start_failure(options.error());
        code = quav::platform::run_window(dispatcher, *options, on_ready);
    }
    // A sign-in tool still waited for (it may wait for the user for minutes) ends now, with
    // whatever it started, and with it the job waiting on it.
    quav::base::end_child_processes(std::chrono::seconds(2));
    // The door is gone once its run function returns; nothing may reach it from now on.
    app.detach();
    if (code == kStartFailure) fmt::print(stderr, "failed to start Ruvek\n");
    return code;
}

} // namespace

int main(int argc, char** argv) {
    quav::core::tune_allocation();
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        return start_failure(error.what());
    }
}
