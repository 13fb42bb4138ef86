// A source file's imports and its declared package or namespace, read from the text with one
// pattern per language rather than from the syntax tree: imports are line-shaped in every
// language we read, and a pattern finds them even in a file whose tree has errors.
//
// Four prefixes mark imports that are not plain module paths, read by module path resolution:
// "mod:" (a Rust module declaration), "file:" (a PHP inclusion), "./" (a Ruby relative require)
// and "instance:" (a Luau require by instance path).
#pragma once

#include "core/code/language.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::code {

// In the order of the matches, duplicates kept. Never fails; an unknown language gives nothing.
[[nodiscard]] std::vector<std::string> extract_imports(Language language, std::string_view source);

// The first declared package or namespace, for the languages that declare one.
[[nodiscard]] std::optional<std::string> extract_package(Language language, std::string_view source);

} // namespace quav::core::code
