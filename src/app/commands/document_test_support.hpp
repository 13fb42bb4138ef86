// What the tests of the whole-document commands share: a document with unsaved changes made the
// way the pages make them.
#pragma once

#include "app/commands/dispatch_test_support.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace quav::app::commands::testing {

// Adds one service through `apply`, which leaves the document dirty with one undo step.
inline void make_dirty(App& app, std::string_view name = "Unsaved") {
    call_ok(app.dispatcher, "apply",
            fmt::format(R"({{"op":{{"op":"add_element","kind":"service","name":"{}"}}}})", name));
}

} // namespace quav::app::commands::testing
