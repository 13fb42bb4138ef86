// draw.io reading: an mxfile of pages (inline or compressed) or a bare mxGraphModel, each page's
// cells turned into one imported diagram (drawio_shapes.hpp).
#pragma once

#include "core/interchange/diagram_import.hpp"
#include "core/model/core_error.hpp"

#include <pugixml.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quav::core::interchange {

// `name` is the file stem. Errors: "not valid draw.io XML ({})", the three compressed-page
// texts, "the draw.io file has no shapes".
[[nodiscard]] model::CoreResult<DiagramImport> import_drawio(std::string name, std::string_view text);

// The value of `key` in a style "a=1;b=2;", exactly as written; none when no part has that key.
[[nodiscard]] std::optional<std::string_view> style_value(std::string_view style, std::string_view key);
// The style holds `key` bare or with a value.
[[nodiscard]] bool style_has_key(std::string_view style, std::string_view key);

} // namespace quav::core::interchange
