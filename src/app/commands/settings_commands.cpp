#include "app/commands/settings_commands.hpp"

#include "app/data_folders.hpp"
#include "app/settings.hpp"

#include <fmt/format.h>

namespace quav::app::commands {

CommandResult get_settings(CommandCall&) {
    auto folder = roaming_data_dir();
    if (!folder) return std::unexpected(std::move(folder).error());
    return core::json::to_text(read_settings(*folder), core::json::Layout::compact);
}

CommandResult set_settings(CommandCall& call) {
    auto settings = call.args.record<Settings>("settings");
    if (!settings) return std::unexpected(std::move(settings).error());
    auto folder = roaming_data_dir();
    if (!folder) return std::unexpected(std::move(folder).error());
    if (auto written = write_settings(*folder, *settings); !written) return std::unexpected(std::move(written).error());
    return std::string(kNullReply);
}

// The running window keeps the zoom it started with: the front doors offer no way to change it
// yet, so the stored size takes effect at the next start.
CommandResult set_text_size(CommandCall& call) {
    auto size = call.args.size("size");
    if (!size) return std::unexpected(std::move(size).error());
    auto folder = roaming_data_dir();
    if (!folder) return std::unexpected(std::move(folder).error());
    Settings settings = read_settings(*folder);
    settings.text_size = clamp_text_size(*size);
    if (auto written = write_settings(*folder, settings); !written) return std::unexpected(std::move(written).error());
    return fmt::format("{}", settings.text_size);
}

} // namespace quav::app::commands
