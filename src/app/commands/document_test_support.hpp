// What the tests of the whole-document commands share: a file's bytes, and a document with
// unsaved changes made the way the pages make them.
#pragma once

#include "app/commands/dispatch_test_support.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace quav::app::commands::testing {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Adds one service through `apply`, which leaves the document dirty with one undo step.
inline void make_dirty(App& app, std::string_view name = "Unsaved") {
    call_ok(app.dispatcher, "apply",
            fmt::format(R"({{"op":{{"op":"add_element","kind":"service","name":"{}"}}}})", name));
}

} // namespace quav::app::commands::testing
