// The program's half of the sign-in prompt: the sink that forwards every instruction a sign-in
// hands to `base::auth_prompt` to the pages as the event "auth-prompt", where the prompt bar
// shows it (with "Copy code" for a device code).
#pragma once

#include "app/app_handle.hpp"

#include <string_view>

namespace quav::app {

inline constexpr std::string_view kAuthPromptEvent = "auth-prompt";

// Sends `text` as "auth-prompt", its payload the text as one JSON string. Callable from any
// thread; an emit that fails is dropped without a message or retry.
void emit_auth_prompt(AppHandle& app, std::string_view text) noexcept;

// Installs a sink over `app` in the process-wide slot, unless one is there already (then the
// first stays). The set-up step calls it before anything can start a sign-in; `app` must live
// until the process ends.
void install_auth_prompt(AppHandle& app);

} // namespace quav::app
