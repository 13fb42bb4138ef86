// Recognising an incoming diagram file by its name and its first bytes, and running the one
// reader that fits: Visio packages, draw.io files, Structurizr DSL workspaces, PlantUML text.
#pragma once

#include "core/interchange/diagram_import.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace quav::core::interchange {

// The reader's result, or its error text, or the text saying the file is no diagram read here.
// `file_name` is the last path component (or the name sent with pasted data).
[[nodiscard]] model::CoreResult<DiagramImport> sniff_diagram_format(std::string_view file_name, std::string_view bytes);

} // namespace quav::core::interchange
