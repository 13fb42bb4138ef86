// The frame every connector command runs in: the source reader runs with no lock held, on a pool
// of its own so that a slow service cannot take every worker of the other commands; its result
// is merged under the document lock as one undoable step (or a review draft), and the command
// answers with the import reply or a plain message.
#pragma once

#include "app/app_handle.hpp"
#include "app/commands/command.hpp"
#include "core/merge/import_result.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::app::commands {

// Sends one progress text on "connector-progress". Callable from any thread; a text that cannot
// be delivered is dropped, never failing the run that reported it.
void emit_progress(AppHandle& app, std::string_view text) noexcept;

// `emit_progress` as a callback of one text, for code that reports through a callback.
[[nodiscard]] std::function<void(const std::string&)> progress_callback(AppHandle& app);

// What a source reader found: the import and the warnings the reply lists.
struct ImportRead {
    core::merge::ImportResult import;
    std::vector<std::string> warnings;
};

// Runs on the connectors' own pool with no lock held; a failure fails the command in its shown
// text.
using ImportReader = std::move_only_function<core::model::CoreResult<ImportRead>()>;

// Hands `reader` to the connectors' pool and answers later with the ImportReply of its merge.
CommandResult run_import_command(CommandCall& call, ImportReader reader);

// A whole connector command body, run on the connectors' pool; its result is the later answer.
using ConnectorBody = std::move_only_function<CommandResult()>;
CommandResult run_connector_command(CommandCall& call, ConnectorBody body);

// The body of a connector command done in the calling thread: read, merge, reply text.
[[nodiscard]] CommandResult read_and_merge(AppStates& states, ImportReader& reader);

} // namespace quav::app::commands
