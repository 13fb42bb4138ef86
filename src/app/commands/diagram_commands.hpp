// The two diagram import commands: a diagram file chosen by path, or diagram text or Base64 data
// pasted into the pages. The file is read and recognised before the document lock is taken; the
// import then lands as one undoable step, and the reply leads its warnings with the note
// "Read {} page(s) from {}.".
#pragma once

#include "app/commands/command.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace quav::app::commands {

// 100 MiB: a file or pasted diagram larger than this is refused before it is read or decoded.
inline constexpr std::uint64_t kDiagramByteLimit = std::uint64_t{100} << 20;

// `path`: the diagram file.
[[nodiscard]] CommandResult import_diagram_file(CommandCall& call);
// `name` (a file name), `text` or `base64` (plain Base64 or a data URL); `text` wins.
[[nodiscard]] CommandResult import_diagram_data(CommandCall& call);

// The common step of both: recognise, read, merge, reply.
[[nodiscard]] CommandResult import_diagram_bytes(AppStates& states, std::string_view name, std::string_view bytes);

inline constexpr std::array kDiagramCommands{
    CommandEntry{"import_diagram_file", Runs::sync, import_diagram_file},
    CommandEntry{"import_diagram_data", Runs::sync, import_diagram_data},
};

} // namespace quav::app::commands
