#include "app/app_handle.hpp"

namespace quav::app {

void AppHandle::attach(platform::FrontDoor& door) {
    std::lock_guard lock(mutex_);
    door_ = &door;
}

void AppHandle::detach() {
    std::lock_guard lock(mutex_);
    door_ = nullptr;
}

// The lock is held across the call into the door, so `detach` cannot return while a worker is
// still inside a door that is about to be destroyed.
void AppHandle::emit(std::string event, std::string payload_json) {
    std::lock_guard lock(mutex_);
    if (door_ != nullptr) door_->emit(std::move(event), std::move(payload_json));
}

void AppHandle::exit(int exit_code) {
    std::lock_guard lock(mutex_);
    exit_code_ = exit_code;
    if (door_ != nullptr) door_->quit(exit_code);
}

void AppHandle::zoom_for_text(std::uint32_t text_size) {
    std::lock_guard lock(mutex_);
    if (door_ != nullptr) door_->zoom_for_text(text_size);
}

std::optional<int> AppHandle::exit_requested() const {
    std::lock_guard lock(mutex_);
    return exit_code_;
}

} // namespace quav::app
