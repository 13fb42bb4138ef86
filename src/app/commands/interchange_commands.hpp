// The commands that save views as files for other tools: a PowerPoint deck of the slide
// pictures the pages drew, and the draw.io, Visio, Structurizr or C4-PlantUML file of chosen
// views. Each builds the whole file first, so a failure never opens the save dialog, then asks
// where to save and writes the file in one piece. Every text a person wrote leaves masked.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::commands {

// `deck` (the model's name), `slides` (list of Slide), `fileName`. The written path, or null.
[[nodiscard]] CommandResult export_pptx(CommandCall& call);
// `format` ("drawio", "vsdx", "structurizr", "plantuml"), `views` (ids; empty for all),
// `fileName`. The written path, or null. Holds the document lock only while the file is built.
[[nodiscard]] CommandResult export_diagram(CommandCall& call);

inline constexpr std::array kInterchangeCommands{
    CommandEntry{"export_pptx", Runs::async, export_pptx},
    CommandEntry{"export_diagram", Runs::async, export_diagram},
};

} // namespace quav::app::commands
