// The settings commands: the stored rendering choice and text size, read and changed by the
// settings dialog. A change of `gpu` applies at the next start; the text size zooms the page.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::commands {

// The stored settings (the defaults when there is no readable file).
[[nodiscard]] CommandResult get_settings(CommandCall& call);
// `settings`: stored as it came, missing members at their defaults, the size unclamped.
[[nodiscard]] CommandResult set_settings(CommandCall& call);
// `size`: clamped to 9..24, zooms the window at once and is stored with the rest left as read;
// replies the stored size.
[[nodiscard]] CommandResult set_text_size(CommandCall& call);
// The words about a damaged settings file set aside at this run's first read, to the first page
// that asks; null after that, and when there was none.
[[nodiscard]] CommandResult settings_notice(CommandCall& call);

inline constexpr std::array kSettingsCommands{
    CommandEntry{"get_settings", Runs::sync, get_settings, Overtakes::hand_offs},
    CommandEntry{"set_settings", Runs::sync, set_settings, Overtakes::hand_offs},
    CommandEntry{"set_text_size", Runs::sync, set_text_size, Overtakes::hand_offs},
    CommandEntry{"settings_notice", Runs::sync, settings_notice, Overtakes::hand_offs},
};

} // namespace quav::app::commands
