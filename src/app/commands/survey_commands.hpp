// The owner-survey commands that read the open model: the question catalogue with the elements a
// survey would ask about, and the campaigns stored in the model.
#pragma once

#include "app/commands/command.hpp"

#include <array>

namespace quav::app::commands {

// `questions` (keys) and `onlyGaps`, both optional: {questions: all twelve, scope: ids}.
[[nodiscard]] CommandResult survey_setup(CommandCall& call);

// No arguments: the model's campaigns, highest id first.
[[nodiscard]] CommandResult survey_campaigns(CommandCall& call);

inline constexpr std::array kSurveyCommands{
    CommandEntry{"survey_setup", Runs::sync, survey_setup},
    CommandEntry{"survey_campaigns", Runs::sync, survey_campaigns},
};

} // namespace quav::app::commands
