// The API description commands: `api_import` reads one OpenAPI, Swagger or GraphQL description,
// from a loaded file or found at a service address, and merges it; `api_probe` looks for a
// description behind many addresses at once and answers where each was found.
#pragma once

#include "app/commands/connector_command.hpp"
#include "core/merge/import_result.hpp"

#include <array>
#include <string>

namespace quav::app::connectors::api {

// `options`: ApiOptions.
[[nodiscard]] CommandResult api_import(CommandCall& call);
// `targets`, `auth` and `auth_targets` (the targets the header may go to).
[[nodiscard]] CommandResult api_probe(CommandCall& call);

// "Read {} operation(s) and {} data model(s)." over the import's API elements and data models.
[[nodiscard]] std::string api_read_summary(const core::merge::ImportResult& import);

inline constexpr std::array kApiCommands{
    CommandEntry{"api_import", Runs::async, api_import},
    CommandEntry{"api_probe", Runs::async, api_probe},
};

} // namespace quav::app::connectors::api
