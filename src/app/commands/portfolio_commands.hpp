// The portfolio and governance views of the open model: the application portfolio, the dated
// notifications, the lifecycle roadmap and the governance review. Each reads the working
// model under the document lock and changes nothing.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::commands {

// No arguments: the portfolio summary.
[[nodiscard]] CommandResult portfolio(CommandCall& call);

// `today` (text, YYYY-MM-DD): the notifications due on that day.
[[nodiscard]] CommandResult alerts(CommandCall& call);

// No arguments: the lifecycle roadmap.
[[nodiscard]] CommandResult roadmap(CommandCall& call);

// No arguments: the governance review.
[[nodiscard]] CommandResult governance(CommandCall& call);

inline constexpr std::array kPortfolioCommands{
    CommandEntry{"portfolio", Runs::sync, portfolio},
    CommandEntry{"alerts", Runs::sync, alerts},
    CommandEntry{"roadmap", Runs::sync, roadmap},
    CommandEntry{"governance", Runs::sync, governance},
};

} // namespace quav::app::commands
