// The seam between the two front doors (desktop window, browser mode) and the command
// dispatcher. The doors know nothing of commands; the dispatcher knows nothing of GTK or HTTP.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quav::platform {

// Takes a reply's text a piece at a time, in order; false once the reader has gone, after which
// the rest is not wanted.
using PieceSink = std::function<bool(std::string_view)>;
// Writes a reply's whole text into the sink it is given, once. A reply as large as the document
// (a large import's) comes this way to a door that sends as it goes, so that its text is never
// held whole beside the model it was written from.
using ReplyPieces = std::move_only_function<void(const PieceSink&)>;

// One answer to one command call: `ok` with the reply's JSON text, or the error text the page
// shows. Exactly one reply is given per call. A reply given to `invoke_in_pieces` may leave
// `body` empty and come as `pieces` instead.
struct CommandReply {
    bool ok = false;
    std::string body;
    ReplyPieces pieces = nullptr;
};

// The reply's text joined from its pieces into `body`, for a reader that takes one text.
inline void join_pieces(CommandReply& reply) {
    if (!reply.pieces) return;
    ReplyPieces pieces = std::move(reply.pieces);
    reply.pieces = nullptr;
    pieces([&body = reply.body](std::string_view piece) {
        body.append(piece);
        return true;
    });
}

using ReplyFn = std::function<void(CommandReply)>;

// What the doors call. `args_json` is the JSON text of the call's argument object ("{}" when the
// page sent none). Calls arrive in the order the page made them; `reply` may be called on any
// thread, later.
class CommandHandler {
public:
    virtual ~CommandHandler() = default;
    virtual void invoke(std::string command, std::string args_json, ReplyFn reply) = 0;
    // The same for a door that writes a reply to its reader as it comes: the reply may come as
    // its pieces. A handler that has none answers as `invoke` does.
    virtual void invoke_in_pieces(std::string command, std::string args_json, ReplyFn reply) {
        invoke(std::move(command), std::move(args_json), std::move(reply));
    }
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
