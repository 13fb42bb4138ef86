#include "app/auth_prompt_sink.hpp"

#include "base/auth_prompt.hpp"
#include "base/json/writer.hpp"

#include <string>

namespace quav::app {

void emit_auth_prompt(AppHandle& app, std::string_view text) noexcept {
    try {
        std::string payload;
        base::json::append_string(payload, text);
        app.emit(std::string(kAuthPromptEvent), std::move(payload));
    } catch (...) {
        // Nothing waits for the page to see it: the sign-in polls or waits for the browser anyway.
    }
}

void install_auth_prompt(AppHandle& app) {
    base::auth_prompt_slot().install([&app](std::string_view text) { emit_auth_prompt(app, text); });
}

} // namespace quav::app
