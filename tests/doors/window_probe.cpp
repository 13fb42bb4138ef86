// The desktop window with a probe page of its own: the page loads through the program's scheme,
// calls commands (a name with a blank in it too) and gets their replies and errors, receives an
// emitted event, reads the version the shell put into the page, and has a script it builds at run time refused by the content-security policy.
// Run under xvfb-run; exit code 0 when all of that was seen, 1 otherwise.
#include "platform/window.hpp"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace quav::platform {
const AssetStoreDescriptor& probe_assets();
}

namespace {

using quav::platform::CommandReply;
using quav::platform::FrontDoor;
using quav::platform::ReplyFn;

class ProbeHandler final : public quav::platform::CommandHandler {
public:
    void invoke(std::string command, std::string args_json, ReplyFn reply) override {
        std::fprintf(stderr, "probe: %s %s\n", command.c_str(), args_json.c_str());
        if (command == "fail")
            return reply({false, "no such model"});
        if (command == "undo ")
            return reply({false, "Command undo  not found"});
        reply({true, command == "echo" ? args_json : "null"});
        if (command == "loaded")
            return door->emit("probe", R"({"n":1})");
        std::lock_guard lock(mutex_);
        if (command == "inline_ran")
            return door->quit(1);
        if ((command == "echo_reply" && args_json == R"({"reply":{"text":"hello"}})") ||
            (command == "fail_error" && args_json == R"({"message":"no such model"})") ||
            (command == "spaced_error" && args_json == R"({"message":"Command undo  not found"})") ||
            (command == "event_seen" && args_json == R"({"name":"probe","payload":{"n":1}})") ||
            (command == "violation" && args_json.find("script-src") != std::string::npos) ||
            (command == "version_seen" && args_json == R"({"version":"9.8.7-probe"})"))
            seen_.insert(command);
        if (seen_.size() == 6)
            door->quit(0);
    }

    FrontDoor* door = nullptr;

private:
    std::mutex mutex_;
    std::set<std::string> seen_;
};

} // namespace

int main() {
    ProbeHandler handler;
    quav::platform::WindowOptions options;
    options.assets = &quav::platform::probe_assets();
    // Quote marks and a closing brace must not reach the script that carries the version.
    options.app_version = "9.8.7-probe';}";
    return quav::platform::run_window(handler, options, [&](FrontDoor& door) {
        handler.door = &door;
        // A page that never reports back must not hang the test run.
        std::thread([&door] {
            std::this_thread::sleep_for(std::chrono::seconds(30));
            std::fputs("probe: gave up waiting for the page\n", stderr);
            door.quit(1);
        }).detach();
    });
}
