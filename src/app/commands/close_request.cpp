/*
 * Decides whether the main window may close: a granted quit comes first, then the dirty flag, then
 * the time of the last unanswered request.
 */
#include "app/commands/close_request.hpp"

#include "app/commands/recovery_commands.hpp"
#include "app/recovery_files.hpp"

namespace quav::app::commands {

CloseDecision on_close_requested(AppStates& states, AppHandle& app, AppHandle::Clock::time_point now) {
    if (app.quit_requested()) return CloseDecision::close;
    const bool dirty = states.document.lock()->dirty;
    if (!dirty) {
        remove_recovery_folder();
        return CloseDecision::close;
    }
    // The limit is inclusive: a request exactly 10 seconds after the first still closes.
    if (auto asked = app.close_asked_at(); asked && now - *asked <= kForcedCloseWindow) {
        (void)autosave_document(states.document);
        app.request_quit();
        return CloseDecision::close;
    }
    // Starts the window afresh.
    app.note_close_asked(now);
    app.emit(std::string(kCloseRequestedEvent), "null");
    return CloseDecision::keep_open;
}

} // namespace quav::app::commands
