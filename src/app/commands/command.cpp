#include "app/commands/command.hpp"

#include <fmt/format.h>

#include <exception>
#include <memory>
#include <string>

namespace quav::app::commands {

namespace {

// A stretch of the reply the door sends in one write: large enough that the writes cost nothing
// beside the writing, small beside the model.
constexpr std::size_t kReplyPiece = std::size_t{1} << 20;

} // namespace

const std::string& ReplyBody::joined() {
    if (!pieces) return text;
    platform::CommandReply reply{.ok = true, .body = std::move(text), .pieces = std::move(pieces)};
    pieces = nullptr;
    platform::join_pieces(reply);
    text = std::move(reply.body);
    return text;
}

ReplyBody written_as_sent(std::move_only_function<void(base::json::Writer&)> write) {
    return ReplyBody(platform::ReplyPieces([write = std::move(write)](const platform::PieceSink& sink) mutable {
        // Once the reader has gone the rest is written nowhere: the writing cannot stop half-way
        // through a record, and the records it reads are shared and unchanged meanwhile.
        bool reading = true;
        base::json::Writer writer(base::json::Layout::compact, 0);
        writer.drain_into(
            [&](std::string_view piece) {
                if (reading) reading = sink(piece);
            },
            kReplyPiece);
        write(writer);
        writer.flush();
    }));
}

CommandResult answer_or_refusal(std::string_view command, std::move_only_function<CommandResult()>& body) {
    try {
        return body();
    } catch (const std::exception& error) {
        return std::unexpected(fmt::format("command {} failed: {}", command, error.what()));
    } catch (...) {
        return std::unexpected(fmt::format("command {} failed", command));
    }
}

void CommandCall::hand_off(std::move_only_function<CommandResult()> slow) {
    auto result = std::make_shared<CommandResult>();
    auto work = [slow = std::move(slow), result, command = std::string(args.command())]() mutable {
        *result = answer_or_refusal(command, slow);
    };
    auto answer = [later = reply_later(), result]() mutable { later(std::move(*result)); };
    if (off_executor) {
        off_executor(std::move(work), std::move(answer));
        return;
    }
    work();
    answer();
}

void CommandCall::run_aside(std::move_only_function<CommandResult()> slow) {
    auto task = [slow = std::move(slow), later = reply_later(), command = std::string(args.command())]() mutable {
        later(answer_or_refusal(command, slow));
    };
    if (aside) {
        aside(std::move(task));
        return;
    }
    task();
}

} // namespace quav::app::commands
