#include "base/auth_prompt.hpp"

#include <memory>

namespace quav::base {

AuthPromptSlot::~AuthPromptSlot() { delete sink_.load(std::memory_order_acquire); }

bool AuthPromptSlot::install(AuthPromptSink sink) {
    auto made = std::make_unique<const AuthPromptSink>(std::move(sink));
    const AuthPromptSink* empty = nullptr;
    // Several threads may install at once; exactly one compare-exchange succeeds.
    if (!sink_.compare_exchange_strong(empty, made.get(), std::memory_order_acq_rel)) return false;
    made.release();
    return true;
}

void AuthPromptSlot::send(std::string_view text) const noexcept {
    const auto* sink = sink_.load(std::memory_order_acquire);
    if (sink == nullptr || !*sink) return;
    try {
        (*sink)(text);
    } catch (...) {
        // The sign-in goes on as if the prompt had been shown; it polls or waits on its own.
    }
}

AuthPromptSlot& auth_prompt_slot() {
    // Never destroyed: worker threads may still sign in while the process winds down.
    static auto* slot = new AuthPromptSlot;
    return *slot;
}

void auth_prompt(std::string_view text) noexcept { auth_prompt_slot().send(text); }

} // namespace quav::base
