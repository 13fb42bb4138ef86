#include "app/commands/app_commands.hpp"

#include "app/recovery_files.hpp"
#include "core/vocabulary/catalog.hpp"

namespace quav::app::commands {

CommandResult catalog(CommandCall&) { return core::vocabulary::vocabulary_catalog_json(); }

CommandResult quit_app(CommandCall& call) {
    auto discard = call.args.flag("discard");
    if (!discard) return std::unexpected(std::move(discard).error());
    if (*discard) {
        if (auto cleared = clear_recovery_files(); !cleared) return std::unexpected(std::move(cleared).error());
    }
    call.app.request_quit();
    // The door delivers a reply given before it is told to quit, so the page learns that its
    // call went through before the window or the server goes away.
    AppHandle& app = call.app;
    call.after_reply = [&app] { app.exit(0); };
    return std::string(kNullReply);
}

} // namespace quav::app::commands
