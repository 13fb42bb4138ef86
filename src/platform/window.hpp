// The desktop front door: one GTK window "main" with a WebKit view that shows the embedded pages
// through the program's own URI scheme. Commands travel from the page through a script message
// handler to the CommandHandler; events and replies travel back by evaluating script in the page.
#pragma once

#include "platform/asset_store.hpp"
#include "platform/bridge.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace quav::platform {

struct WindowOptions {
    // The user's text size in points; anything but 12 zooms the page and raises the minimum
    // window size with the zoom.
    std::uint32_t text_size = 12;
    // For unattended checks: end with exit code 0 as soon as the page has had its first answer
    // to `catalog`. `run_window` also turns this on when the environment variable
    // RUVEK_EXIT_AFTER_CATALOG is "1".
    bool exit_after_catalog = false;
    // Asked on the main thread when the user closes the window: true closes it now; false keeps
    // it open (the back end then asks the page, e.g. with a `close-requested` event, and ends with
    // FrontDoor::quit). Unset closes at once.
    std::function<bool()> close_requested;
    // The pages to show; unset shows the program's own. Checks of the window itself bring a page
    // of their own.
    const AssetStoreDescriptor* assets = nullptr;
    // The application version the page interface reports (`window.ruvekShell.version`).
    std::string app_version;
};

// The smallest inner size of the window at a zoom factor, within a screen's work area: 1000 x 620
// grown with the zoom (a zoom below 1 counts as 1), but never beyond the area; a side the screen
// did not report (zero) limits nothing.
struct WindowSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};
[[nodiscard]] WindowSize minimum_window_size(double zoom, WindowSize work_area);

// The size the window opens at: 1440 x 900, or the minimum when that is larger, fitted into the
// screen's work area (a 1366 x 768 laptop keeps Settings and the inspector's edge on screen); a
// side the screen did not report (zero) limits nothing.
[[nodiscard]] WindowSize first_window_size(WindowSize minimum, WindowSize work_area);

// True when a graphical display can be reached (DISPLAY or WAYLAND_DISPLAY set).
[[nodiscard]] bool display_available();

// The page zoom for a text size: clamped to 9..24 points, divided by 12.
[[nodiscard]] double zoom_for_text_size(std::uint32_t text_size);

// Opens the window, runs the GTK main loop on the calling thread and returns the exit code: 0
// when the window was closed, the code given to FrontDoor::quit otherwise, 101 when GTK or the
// web view could not start (with a message on the standard error stream). `on_ready` runs on the
// main loop once the window exists, before any command arrives; the FrontDoor it receives stays
// valid until `run_window` returns. Commands reach `handler` on the main thread, in page order.
int run_window(CommandHandler& handler, const WindowOptions& options,
               std::function<void(FrontDoor&)> on_ready = {});

} // namespace quav::platform
