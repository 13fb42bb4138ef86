// The program's whole command table: every group's own table joined and put in lookup order by
// the compiler. It sits in a room of its own, above every group, because a connector's commands
// use the dispatcher's frame in app/commands while app/commands' own groups use the connectors'
// clients; the table, which includes them all, is included by nobody, and reaches the
// dispatcher when the program starts, installed from below.
#include "app/commands/table.hpp"

#include "app/command_table/connector_commands.hpp"
#include "app/commands/ai_commands.hpp"
#include "app/commands/analysis_commands.hpp"
#include "app/commands/app_commands.hpp"
#include "app/commands/assistant_commands.hpp"
#include "app/commands/code_commands.hpp"
#include "app/commands/command_groups.hpp"
#include "app/commands/connection_commands.hpp"
#include "app/commands/data_model_commands.hpp"
#include "app/commands/diagram_commands.hpp"
#include "app/commands/dialog_commands.hpp"
#include "app/commands/document_commands.hpp"
#include "app/commands/draft_commands.hpp"
#include "app/commands/edit_commands.hpp"
#include "app/commands/export_commands.hpp"
#include "app/commands/interchange_commands.hpp"
#include "app/commands/openlineage_commands.hpp"
#include "app/commands/portfolio_commands.hpp"
#include "app/commands/profile_commands.hpp"
#include "app/commands/recovery_commands.hpp"
#include "app/commands/repo_commands.hpp"
#include "app/commands/schema_commands.hpp"
#include "app/commands/settings_commands.hpp"
#include "app/commands/survey_commands.hpp"
#include "app/commands/webhook_commands.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace quav::app::commands {

namespace {

// The groups' tables as one, in lookup order. Done by the compiler, so nothing is sorted at
// start and no one keeps a list of every command by hand.
template <std::size_t... Sizes>
constexpr auto in_lookup_order(const std::array<CommandEntry, Sizes>&... groups) {
    auto all = join_command_groups(groups...);
    std::ranges::sort(all, shorter_or_before);
    return all;
}

// The connectors join as one group: each keeps its table in its own room.
constexpr auto kCommands =
    in_lookup_order(kAnalysisCommands, kAppCommands, kAssistantCommands, kCodeCommands, kConnectionCommands,
                    kDataModelCommands, kDiagramCommands, kDialogCommands, kDocumentCommands, kDraftCommands,
                    kEditCommands, kExportCommands, kInterchangeCommands, kPortfolioCommands, kProfileCommands,
                    kRecoveryCommands, kRepoCommands, kSchemaCommands, kSettingsCommands, kSurveyCommands,
                    kWebhookCommands, kAiCommands, kOpenLineageCommands, connectors::kConnectorCommands);

// find_command's binary search depends on the order; a name listed twice would hide one body.
static_assert(std::ranges::is_sorted(kCommands, shorter_or_before), "the command table is not in lookup order");
static_assert(std::ranges::adjacent_find(kCommands, {}, &CommandEntry::name) == kCommands.end(),
              "a command name is listed twice");

} // namespace

} // namespace quav::app::commands

// Named on the application library's link line (src/app/CMakeLists.txt): nothing else refers to
// this file, and the linker would leave it out of a program, and the table with it.
extern "C" {
extern const bool quav_command_table_installed;
const bool quav_command_table_installed =
    (quav::app::commands::install_command_table(quav::app::commands::kCommands), true);
}
