// bench/run saves: four saves in a row of the stress:10000:20 document (a 22 MB file) through the
// dispatcher, as the pages call them, on each path that writes the document: to its file
// (`save_model` with the document's path), through the save dialog (`save_model` as "Save as",
// the dialog answered with the file), as a download (`save_model` where no dialog can be
// shown) and as the recovery copy (`autosave`, the document edited before each). Each reply is
// dropped on a thread of its own once taken, as the door's thread drops it once sent. Printed:
// the process's resident memory after each save, less that before the first, each path in a
// process of its own. Goal: the fourth within 5 MiB of the first.
//
// Usage: quav_save_memory_bench [tables columns] (default 10000 20).
#include "app/app_handle.hpp"
#include "app/commands/dispatch.hpp"
#include "app/state.hpp"
#include "base/reply_memory.hpp"
#include "core/allocation.hpp"
#include "core/model/model.hpp"
#include "core/sample/stress_model.hpp"
#include "platform/scripted_dialogs.hpp"

#include <fmt/format.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace commands = quav::app::commands;
constexpr int kSaves = 4;

double resident_mib() {
    std::size_t pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu %zu", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) / (1024.0 * 1024.0);
}

struct Path {
    const char* name;
    const char* command;
    const char* args;
    bool with_file;
    bool dialog = false;
};

// The four saves of one path, in this process; the figures go to `out`.
int saves(const Path& path, std::uint64_t tables, std::uint64_t columns, int out) {
    quav::core::tune_allocation();
    const auto home = std::filesystem::temp_directory_path() / fmt::format("ruvek-save-bench-{}", ::getpid());
    std::filesystem::create_directories(home);
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    ::unsetenv("RUVEK_DIALOG_SCRIPT");
    ::unsetenv("RUVEK_DIALOG_LOG");
    quav::app::AppStates states(quav::core::sample::stress_model(tables, columns));
    const auto file = home / "stress.quav.json";
    if (path.with_file) states.document.lock()->path = file;
    if (path.dialog)
        quav::platform::install_dialog_service(std::make_shared<quav::platform::ScriptedDialogService>(
            std::deque<quav::platform::DialogAnswer>(kSaves, std::vector<std::string>{file.string()}), ""));
    quav::app::AppHandle app;
    commands::Dispatcher dispatcher{states, app};
    const auto call = [&](const char* command, std::string args) {
        std::promise<quav::platform::CommandReply> replied;
        dispatcher.invoke(command, std::move(args),
                          [&replied](quav::platform::CommandReply reply) { replied.set_value(std::move(reply)); });
        return replied.get_future().get();
    };
    std::string line;
    double before = 0;
    for (int i = 0; i < kSaves; ++i) {
        // An autosave writes only an edited document.
        states.document.lock()->dirty = true;
        auto reply = call(path.command, path.args);
        if (!reply.ok) {
            fmt::print(stderr, "{} failed: {}\n", path.command, reply.body.substr(0, 300));
            return 1;
        }
        // As the door drops a reply once it is written out, on its own thread.
        std::thread([body = std::move(reply.body)]() mutable { quav::base::drop_reply(body); }).join();
        const double resident = resident_mib();
        if (i == 0) before = resident;
        line += fmt::format(" {:.1f}", resident - before);
        if (i == 0) line += fmt::format(" (first: {:.0f} MiB resident)", resident);
    }
    std::filesystem::remove_all(home);
    line += "\n";
    (void)!::write(out, line.data(), line.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::uint64_t tables = argc > 2 ? std::strtoull(argv[1], nullptr, 10) : 10000;
    const std::uint64_t columns = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20;
    const Path paths[] = {{"to its file", "save_model", R"({"saveAs":false})", true},
                          {"through the save dialog", "save_model", R"({"saveAs":true})", false, true},
                          {"as a download", "save_model", R"({"saveAs":false})", false},
                          {"as the recovery copy", "autosave", "{}", false}};
    int failed = 0;
    for (const auto& path : paths) {
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0) return 1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe_ends[0]);
            std::_Exit(saves(path, tables, columns, pipe_ends[1]));
        }
        ::close(pipe_ends[1]);
        std::string line;
        char buffer[256];
        for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) line.append(buffer, static_cast<std::size_t>(got));
        ::close(pipe_ends[0]);
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fmt::print("stress:{}:{} saved {}: failed\n", tables, columns, path.name);
            failed = 1;
            continue;
        }
        fmt::print("stress:{}:{} saved {} {} times, MiB resident after each less after the first:{}", tables,
                   columns, path.name, kSaves, line);
    }
    return failed;
}
