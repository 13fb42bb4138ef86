// Texts too large for one call, sent ahead in pieces and joined into the call that uses them.
//
// A picture export of a large view is a text of tens of megabytes. Sent as one call, it holds
// the page for seconds while the browser (or the window's message channel) copies it; sent as
// calls of a quarter of a megabyte, each awaited, the page keeps drawing its frames between them.
//
// The page opens a text (`text_pieces_begin`, answered with its id), adds its pieces in order
// (`text_pieces_add` {text, index, piece}: the first has index 0), then makes the call that uses
// it with, where the text would stand, the reference {"ruvekPieces": id, "pieces": n}. The
// dispatcher puts the joined text in the reference's place before the command reads its
// arguments; a text is joined once and then forgotten. A piece out of order or past the bound
// drops its text, and a reference to a text that is missing, incomplete or dropped fails the
// call before its command runs, so nothing is written from a text that did not arrive whole.
//
// The other way, a call sent as `text_pieces_keep` {command, args} runs `command` with `args` and,
// when it answers a text, keeps that text as a text of one piece and answers its reference
// instead: the page saves a published site of tens of megabytes without reading it.
//
// The texts live in memory only; where a joined text goes is the command's to decide (a save
// asks the user), as when it came in one call.
#pragma once

#include "base/json/value.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quav::app::commands {

class TextPieces {
public:
    // The door's names for opening a text and adding a piece to it.
    static constexpr std::string_view kBegin = "text_pieces_begin";
    static constexpr std::string_view kAdd = "text_pieces_add";
    // The door's name for a call whose text reply is kept (see above).
    static constexpr std::string_view kKeep = "text_pieces_keep";
    // The key of a reference to a text in a call's arguments.
    static constexpr std::string_view kReference = "ruvekPieces";

    // All open texts together hold at most this much, the most one call of the browser door may
    // carry; a text open when more are begun than `kMostOpen` is dropped, oldest first, so a page
    // closed mid-upload leaves nothing behind for long. One call carries a text for each view of
    // a published site or a deck, all open until the call takes them: at 8, a site of the HR
    // sample's eleven views lost its first three pictures before its call came. The bytes bound
    // what open texts hold; the count only bounds the texts begun and left empty.
    static constexpr std::size_t kMostBytes = 256u << 20;
    static constexpr std::size_t kMostOpen = 4096;

    explicit TextPieces(std::size_t most_bytes = kMostBytes) : most_bytes_(most_bytes) {}

    // Whether `command` is one of the door's two names; `answer` then gives its reply.
    [[nodiscard]] static bool handles(std::string_view command);
    // The reply to `text_pieces_begin` or `text_pieces_add` with its JSON arguments text: a JSON
    // text, or the error the page shows.
    [[nodiscard]] std::expected<std::string, std::string> answer(std::string_view command, std::string_view args_json);

    // Keeps the JSON reply `reply_json` when it is a text and answers the JSON of its reference;
    // any other reply is answered as it stands.
    [[nodiscard]] std::expected<std::string, std::string> keep(const std::string& reply_json);

    // Puts in place of every reference in `args` (at any depth) its joined text.
    [[nodiscard]] std::expected<void, std::string> join_into(base::json::Value& args);

private:
    struct Text {
        std::vector<std::string> pieces;
        std::size_t bytes = 0;
    };

    [[nodiscard]] std::expected<std::string, std::string> begin();
    [[nodiscard]] std::expected<std::string, std::string> add(std::string_view args_json);
    [[nodiscard]] std::expected<std::string, std::string> take(const base::json::Value& reference);
    void drop(std::map<std::uint64_t, Text>::iterator text);

    std::mutex mutex_;
    std::size_t most_bytes_;
    std::size_t bytes_ = 0;
    std::uint64_t next_id_ = 1;
    std::map<std::uint64_t, Text> open_;
};

} // namespace quav::app::commands
