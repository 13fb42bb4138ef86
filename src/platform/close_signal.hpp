// The browser mode's stand-in for the window's close button. A browser tab cannot ask the
// program to close, so SIGUSR1 does: the same close decision the desktop window runs when its
// close button is pressed (a dirty document keeps the program running and asks the page).
#pragma once

#include <chrono>

namespace quav::platform {

// Catches SIGUSR1 for as long as it lives (one at a time in a process); the previous handler
// comes back when it is destroyed.
class CloseSignal {
public:
    CloseSignal();
    ~CloseSignal();
    CloseSignal(const CloseSignal&) = delete;
    CloseSignal& operator=(const CloseSignal&) = delete;

    // True when a signal came, before or within `timeout`; each signal is reported once.
    [[nodiscard]] bool wait(std::chrono::milliseconds timeout);

private:
    int read_end_ = -1;
    int write_end_ = -1;
};

} // namespace quav::platform
