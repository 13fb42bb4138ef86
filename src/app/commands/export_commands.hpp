// Commands that turn the open model into text for people without the tool: the Markdown report,
// Mermaid and DBML, the data dictionary, and the read-only published site. Each runs its writer
// under the document lock, and every text it answers is masked (core/secrets/mask_secrets.hpp).
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::commands {

// `format` ("markdown", "mermaid", "dbml", "dictionary", "dictionary_csv") and `view`
// (optional view id): the masked text, "choose a view to export" for Mermaid without a view,
// "view '{}' not found", or "unknown export format '{}'".
[[nodiscard]] CommandResult render_export(CommandCall& call);

// `views` (the published views, each {name, description, svg} or its array form) and
// `publishedAt` (text): the site's HTML.
[[nodiscard]] CommandResult render_site(CommandCall& call);

inline constexpr std::array kExportCommands{
    CommandEntry{"render_export", Runs::sync, render_export},
    CommandEntry{"render_site", Runs::sync, render_site},
};

} // namespace quav::app::commands
