// Key profiling of an assessment run against the warehouses: one sampled statement per key pair,
// run with no lock held, the outcomes recorded in the run as one step of the history.
#pragma once

#include "app/commands/command.hpp"
#include "platform/statement_runner.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quav::app::commands {

// The statement runners of one profiling call; none where that platform is not connected.
struct ProfileRunners {
    std::unique_ptr<platform::StatementRunner> databricks;
    std::unique_ptr<platform::StatementRunner> snowflake;
};

// The runners as the program has them: the local stand-in for both platforms when the
// environment names one (platform/profile_database.hpp), else the Databricks workspace and the
// Snowflake account signed in to, each copied as it is now. `warehouse` is the Databricks SQL
// warehouse to run on.
[[nodiscard]] ProfileRunners connected_runners(AppStates& states, std::string_view warehouse);

struct ProfileRequest {
    std::string run;
    double samplePct = 0;
    std::optional<std::string> warehouseId;
    std::optional<std::uint64_t> maxChecks;
};

// The command's work with the runners given, for callers that bring their own.
[[nodiscard]] CommandResult profile_keys(AppStates& states, AppHandle& app, const ProfileRequest& request,
                                         ProfileRunners runners);

// `run`, `samplePct`, `warehouseId` (text or null) and `maxChecks` (null: 50): profiles the run's
// keys and answers {snapshot, checked, skipped}. Runs on the worker pool.
[[nodiscard]] CommandResult assessment_profile(CommandCall& call);

inline constexpr std::array kProfileCommands{
    CommandEntry{"assessment_profile", Runs::async, assessment_profile},
};

} // namespace quav::app::commands
