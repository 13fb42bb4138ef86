// The legal notices of this build, as the about dialog shows them: the program's own notice,
// the list of the open-source components it ships (fonts, icons, libraries) and their licence
// texts. The build gathers them from the packages' own files (tools/licences) and packs them
// into the program, so what is shown is what this build was made from.
#pragma once

#include <string>

namespace quav::app {

// The three texts, each trimmed, joined by one blank line.
[[nodiscard]] std::string open_source_notices();

} // namespace quav::app
