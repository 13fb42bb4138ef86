// The answer to a close request of the main window. Unsaved changes are never closed away
// silently: while the document is dirty the window stays open and the pages receive
// `close-requested`, ask the user, and end the program through `quit_app`.
//
// A page that never answers (hung, or still loading) must not trap the user in the window, so a
// second close request within kForcedCloseWindow of an unanswered first one closes the window
// anyway. Before it does, the unsaved work is written as the recovery copy, which the next start
// offers; only a copy that cannot be written is lost, and the user has asked twice by then.
#pragma once

#include "app/app_handle.hpp"
#include "app/state.hpp"

#include <chrono>

namespace quav::app::commands {

enum class CloseDecision : unsigned char { close, keep_open };

inline constexpr std::string_view kCloseRequestedEvent = "close-requested";
inline constexpr std::chrono::seconds kForcedCloseWindow{10};

// Once `quit_app` has gone ahead: close. A dirty document: keep open and emit `close-requested`
// with a null payload, or close after writing the recovery copy when this is the second request
// within the window. A clean one: remove the recovery folder (keeping an offered copy of an
// earlier session that the user has not answered yet) and close. The document lock is held only
// to read the flag.
[[nodiscard]] CloseDecision on_close_requested(AppStates& states, AppHandle& app,
                                               AppHandle::Clock::time_point now = AppHandle::Clock::now());

} // namespace quav::app::commands
