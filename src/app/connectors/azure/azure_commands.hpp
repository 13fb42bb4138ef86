// The Azure commands: sign in and list the subscriptions the identity sees, and map the chosen
// subscriptions' estate into the model.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::connectors::azure {

// `auth`: the enabled subscriptions as [{"id", "name"}], in the service's order.
[[nodiscard]] commands::CommandResult azure_subscriptions(commands::CommandCall& call);
// `options`: scan, map and merge; progress on "connector-progress".
[[nodiscard]] commands::CommandResult azure_scan(commands::CommandCall& call);

inline constexpr std::array kAzureCommands{
    commands::CommandEntry{"azure_subscriptions", commands::Runs::async, azure_subscriptions},
    commands::CommandEntry{"azure_scan", commands::Runs::async, azure_scan},
};

} // namespace quav::app::connectors::azure
