/*
 * Builds the command line for aws and runs a tool through an injected runner, reading its output
 * as JSON. Callers build the arguments first and hand them to the run, which turns a failed tool
 * and unreadable output into two different kinds of error.
 */
#include "app/connectors/cloud_cli.hpp"

#include "base/json/full_value.hpp"
#include "base/json/parse.hpp"

#include <fmt/format.h>

namespace quav::app::connectors {

CliRunner system_cli_runner() {
    return [](const std::vector<std::string>& arguments) {
        return platform::run_cli_process(arguments, std::nullopt, platform::kCliTimeLimit);
    };
}

std::vector<std::string> aws_cli_args(std::string_view region, const std::optional<std::string>& profile,
                                      std::vector<std::string> arguments) {
    std::vector<std::string> line{"aws"};
    // Seven more than the arguments: "aws", two for the region, two for the output format and two
    // for the optional profile.
    line.reserve(arguments.size() + 7);
    for (std::string& argument : arguments) line.push_back(std::move(argument));
    line.insert(line.end(), {"--region", std::string(region), "--output", "json"});
    if (profile) line.insert(line.end(), {"--profile", *profile});
    return line;
}

core::model::CoreResult<base::json::Value> run_cli_json(const std::vector<std::string>& arguments,
                                                        const CliRunner& run) {
    auto output = run(arguments);
    // An empty argument list has no front(), so the tool's name is then left blank in the message.
    if (!output)
        return std::unexpected(core::model::CoreError::api(
            fmt::format("{}: {}", arguments.empty() ? std::string() : arguments.front(), output.error().text())));
    return TRY_MAP(base::json::parse(*output), core::model::CoreError::json);
}

} // namespace quav::app::connectors
