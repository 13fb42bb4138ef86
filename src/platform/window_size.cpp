/*
 * Turns a text size into a page zoom, the zoom into a minimum window size and that minimum into an
 * opening size, without state or GTK calls.
 */
#include "platform/window.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quav::platform {

bool display_available() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as unset.
        return value != nullptr && *value != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

double zoom_for_text_size(std::uint32_t text_size) {
    return static_cast<double>(std::clamp<std::uint32_t>(text_size, 9, 24)) / 12.0;
}

WindowSize minimum_window_size(double zoom, WindowSize work_area) {
    const double factor = std::max(zoom, 1.0);
    // An area the screen did not report (zero) limits nothing.
    const auto within = [](long wanted, int limit) { return static_cast<int>(limit > 0 ? std::min<long>(wanted, limit) : wanted); };
    // Each side is capped on its own: zoom 2 in a 1904 x 1400 area gives 1904 x 1240.
    return {within(std::lround(1000 * factor), work_area.width), within(std::lround(620 * factor), work_area.height)};
}

WindowSize first_window_size(WindowSize minimum, WindowSize work_area) {
    const auto within = [](int wanted, int limit) { return limit > 0 ? std::min(wanted, limit) : wanted; };
    // The cap comes last, so the work area wins even over the minimum.
    return {within(std::max(1440, minimum.width), work_area.width), within(std::max(900, minimum.height), work_area.height)};
}

} // namespace quav::platform
