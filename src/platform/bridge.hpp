// The seam between the two front doors (desktop window, browser mode) and the command
// dispatcher. The doors know nothing of commands; the dispatcher knows nothing of GTK or HTTP.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quav::platform {

// One answer to one command call: `ok` with the reply's JSON text, or the error text the page
// shows. Exactly one reply is given per call.
struct CommandReply {
    bool ok = false;
    std::string body;
};

using ReplyFn = std::function<void(CommandReply)>;

// What the doors call. `args_json` is the JSON text of the call's argument object ("{}" when the
// page sent none). Calls arrive in the order the page made them; `reply` may be called on any
// thread, later.
class CommandHandler {
public:
    virtual ~CommandHandler() = default;
    virtual void invoke(std::string command, std::string args_json, ReplyFn reply) = 0;
    // Asked on the window's main thread when the user closes the window: true lets it close;
    // false keeps it open, and the back end later ends the program with FrontDoor::quit.
    virtual bool close_requested() { return true; }
};

// What the back end calls to push an event to the page (`payload_json` is JSON text) and to end
// the program. Safe to call from any thread.
class FrontDoor {
public:
    virtual ~FrontDoor() = default;
    virtual void emit(std::string event, std::string payload_json) = 0;
    // Ends the door's main loop; its run function then returns `exit_code`.
    virtual void quit(int exit_code) = 0;
    // Zooms the pages for an interface text size (clamped to 9..24 points, zoom = size / 12) at
    // once. A door without a zoom of its own does nothing: a browser tab is zoomed by its user.
    virtual void zoom_for_text(std::uint32_t /*text_size*/) {}
};

} // namespace quav::platform
