// The cloud vendors' command-line tools (aws, gcloud, bq) as the inventory and scheduler readers
// call them: argument vectors built only from values the address checks accepted, run through
// the platform's runner under its time limit, and their output read as one JSON document.
#pragma once

#include "base/json/value.hpp"
#include "core/model/core_error.hpp"
#include "platform/cli_runner.hpp"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::app::connectors {

// Runs one tool named first in the list; its output or why there is none.
using CliRunner = std::function<core::model::CoreResult<std::string>(const std::vector<std::string>& arguments)>;

// The tool found on PATH, ended after the runner's time limit.
[[nodiscard]] CliRunner system_cli_runner();

// "aws", `arguments`, "--region", region, "--output", "json", then "--profile" and the profile
// when one is given. Both values must have passed check_cli_value.
[[nodiscard]] std::vector<std::string> aws_cli_args(std::string_view region, const std::optional<std::string>& profile,
                                                     std::vector<std::string> arguments);

// The tool's output as one JSON document. A failing tool gives "{program}: {why}"; output that is
// not one document gives an unexpected-response error with the reader's description.
[[nodiscard]] core::model::CoreResult<base::json::Value> run_cli_json(const std::vector<std::string>& arguments,
                                                                      const CliRunner& run = system_cli_runner());

} // namespace quav::app::connectors
