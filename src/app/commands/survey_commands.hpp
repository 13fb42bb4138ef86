// The owner-survey commands: the question catalogue with the elements a survey would ask about,
// the campaigns stored in the model, writing one form per owner into a folder the user picks,
// reading the answers files that come back, and applying the accepted answers as one step.
#pragma once

#include "app/commands/command.hpp"

#include <array>
#include <cstdint>

namespace quav::app::commands {

// `questions` (keys) and `onlyGaps`, both optional: {questions: all twelve, scope: ids}.
[[nodiscard]] CommandResult survey_setup(CommandCall& call);

// No arguments: the model's campaigns, highest id first.
[[nodiscard]] CommandResult survey_campaigns(CommandCall& call);

// `campaign`: builds the forms, asks for a folder, writes them and stores the campaign as one
// undoable step: {snapshot, folder (null when cancelled), forms: [[owner, count], ...]}.
[[nodiscard]] CommandResult survey_write(CommandCall& call);

// `campaignId`, `paths`: the files' proposed changes and problems. The files are read before
// the document lock is taken, so a slow disk never holds up the other commands.
[[nodiscard]] CommandResult survey_read(CommandCall& call);

// `campaignId`, `changes`: the accepted changes as one undoable step; the document snapshot.
[[nodiscard]] CommandResult survey_apply(CommandCall& call);

// An answers file over this size is refused from its size alone.
inline constexpr std::uint64_t kMaxAnswersFileBytes = 10ULL * 1024 * 1024;

inline constexpr std::array kSurveyCommands{
    CommandEntry{"survey_setup", Runs::sync, survey_setup},
    CommandEntry{"survey_campaigns", Runs::sync, survey_campaigns},
    CommandEntry{"survey_write", Runs::async, survey_write},
    CommandEntry{"survey_read", Runs::sync, survey_read},
    CommandEntry{"survey_apply", Runs::sync, survey_apply},
};

} // namespace quav::app::commands
