// The application context: the fixed facts the program is built with (product name, identifier,
// the main window's attributes), assembled once at start on a thread of its own with an 8 MiB
// stack, so that however large the assembled tables grow, building them never depends on the
// main thread's stack size.
#pragma once

#include "core/model/core_error.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace quav::app {

inline constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

struct AppContext {
    std::string_view product_name;
    std::string_view identifier;
    std::string_view window_label;
    std::string_view start_page;
    unsigned window_width = 0; // inner size, logical pixels
    unsigned window_height = 0;
    unsigned min_width = 0;
    unsigned min_height = 0;
};

// What the context thread runs.
[[nodiscard]] AppContext generate_context();

// Runs generate_context on its own thread and waits for it. Fails with "unable to create thread
// with 8MiB stack: {system error}" or, when the generation threw, with a text saying that the
// generated context panicked during creation.
[[nodiscard]] core::model::CoreResult<AppContext> build_context();

} // namespace quav::app
