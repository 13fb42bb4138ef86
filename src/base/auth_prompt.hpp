// Sign-ins that need the user to act outside the program (finish signing in in the browser, or
// type a device code on another machine) run deep inside connector tasks that know nothing of
// windows. They hand each instruction to `auth_prompt`, and whatever the program installed at
// start shows it; a tool or test that installed nothing loses the text quietly.
//
// The slot is set once and then read without a lock, because sign-ins call it from any worker
// thread while the program runs.
#pragma once

#include <atomic>
#include <functional>
#include <string_view>

namespace quav::base {

using AuthPromptSink = std::function<void(std::string_view text)>;

// One place for one sink: the first install wins, later ones are discarded, and the sink is
// never cleared or replaced, so a reader that saw it may keep calling it.
class AuthPromptSlot {
public:
    AuthPromptSlot() = default;
    ~AuthPromptSlot();
    AuthPromptSlot(const AuthPromptSlot&) = delete;
    AuthPromptSlot& operator=(const AuthPromptSlot&) = delete;

    // True when this sink was stored; false when the slot already held one (this one is dropped).
    bool install(AuthPromptSink sink);
    // Hands the text to the sink; nothing when the slot is empty. A sink that throws loses the
    // text, never the sign-in that sent it.
    void send(std::string_view text) const noexcept;

private:
    std::atomic<const AuthPromptSink*> sink_{nullptr};
};

// The process-wide slot; it lives until the process ends, so a late sign-in never finds it gone.
[[nodiscard]] AuthPromptSlot& auth_prompt_slot();

// Shows `text` to the user through the process-wide slot's sink.
void auth_prompt(std::string_view text) noexcept;

} // namespace quav::base
