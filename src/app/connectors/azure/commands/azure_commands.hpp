// The Azure commands: sign in and list the subscriptions the identity sees, and map the chosen
// subscriptions' estate into the model.
#pragma once

#include "app/commands/connector_command.hpp"

#include <array>

namespace quav::app::connectors::azure {

// `auth`: the enabled subscriptions as [{"id", "name"}], in the service's order.
[[nodiscard]] CommandResult azure_subscriptions(CommandCall& call);
// `options`: scan, map and merge; progress on "connector-progress".
[[nodiscard]] CommandResult azure_scan(CommandCall& call);

inline constexpr std::array kAzureCommands{
    CommandEntry{"azure_subscriptions", Runs::async, azure_subscriptions},
    CommandEntry{"azure_scan", Runs::async, azure_scan},
};

} // namespace quav::app::connectors::azure
