#include "app/commands/table.hpp"

#include "app/commands/app_commands.hpp"
#include "app/commands/dialog_commands.hpp"
#include "app/commands/document_commands.hpp"
#include "app/commands/document_snapshot.hpp"
#include "app/commands/draft_commands.hpp"
#include "app/commands/edit_commands.hpp"
#include "app/commands/recovery_commands.hpp"
#include "app/commands/settings_commands.hpp"

#include <algorithm>
#include <array>

namespace quav::app::commands {

namespace {

constexpr bool shorter_or_before(const CommandEntry& a, const CommandEntry& b) {
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
}

// Kept in lookup order by hand, so nothing is sorted at start; the static_assert below holds
// whoever adds a command to it.
constexpr std::array kCommands{
    CommandEntry{"redo", Runs::sync, redo},
    CommandEntry{"undo", Runs::sync, undo},
    CommandEntry{"apply", Runs::sync, apply},
    CommandEntry{"catalog", Runs::sync, catalog},
    CommandEntry{"autosave", Runs::sync, autosave},
    CommandEntry{"quit_app", Runs::sync, quit_app},
    CommandEntry{"save_pdf", Runs::async, save_pdf},
    CommandEntry{"snapshot", Runs::sync, snapshot},
    CommandEntry{"draft_new", Runs::sync, draft_new},
    CommandEntry{"new_model", Runs::sync, new_model},
    CommandEntry{"save_text", Runs::async, save_text},
    CommandEntry{"draft_open", Runs::sync, draft_open},
    CommandEntry{"open_model", Runs::async, open_model},
    CommandEntry{"pick_paths", Runs::async, pick_paths},
    CommandEntry{"redo_delta", Runs::sync, redo_delta},
    CommandEntry{"save_model", Runs::async, save_model},
    CommandEntry{"undo_delta", Runs::sync, undo_delta},
    CommandEntry{"apply_delta", Runs::sync, apply_delta},
    CommandEntry{"apply_quiet", Runs::sync, apply_quiet},
    CommandEntry{"draft_apply", Runs::sync, draft_apply},
    CommandEntry{"draft_close", Runs::sync, draft_close},
    CommandEntry{"load_sample", Runs::sync, load_sample},
    CommandEntry{"pick_folder", Runs::async, pick_folder},
    CommandEntry{"save_binary", Runs::async, save_binary},
    CommandEntry{"get_settings", Runs::sync, get_settings},
    CommandEntry{"set_settings", Runs::sync, set_settings},
    CommandEntry{"step_history", Runs::sync, step_history},
    CommandEntry{"draft_compare", Runs::sync, draft_compare},
    CommandEntry{"draft_discard", Runs::sync, draft_discard},
    CommandEntry{"recovery_info", Runs::sync, recovery_info},
    CommandEntry{"set_text_size", Runs::sync, set_text_size},
    CommandEntry{"pick_text_file", Runs::async, pick_text_file},
    CommandEntry{"recovery_clear", Runs::sync, recovery_clear},
    CommandEntry{"compare_version", Runs::sync, compare_version},
    CommandEntry{"draft_set_target", Runs::sync, draft_set_target},
    CommandEntry{"recovery_restore", Runs::sync, recovery_restore},
};

static_assert(std::ranges::is_sorted(kCommands, shorter_or_before),
              "keep the command table ordered by length, then name");
static_assert(std::ranges::adjacent_find(kCommands, {}, &CommandEntry::name) == kCommands.end(),
              "a command name is listed twice");

} // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

const CommandEntry* find_command(std::span<const CommandEntry> table, std::string_view name) {
    const CommandEntry probe{name};
    auto found = std::lower_bound(table.begin(), table.end(), probe, shorter_or_before);
    if (found == table.end() || found->name != name) return nullptr;
    return &*found;
}

} // namespace quav::app::commands
