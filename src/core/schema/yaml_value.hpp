// One YAML document read into the JSON layer's value tree (objects in byte order of their keys),
// so that YAML and JSON texts go through one reader of values. Plain scalars resolve by the YAML
// 1.2 core schema: "yes" and "on" stay texts.
//
// YAML aliases point at earlier nodes; expanding them can blow a short text up into billions of
// nodes, so the expansion counts nodes against a budget that grows with the text, and nesting is
// held to the JSON layer's limit.
#pragma once

#include "base/json/value.hpp"
#include "core/model/core_error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace quav::core::schema {

// The fault's description, as the frame puts it after "not valid YAML: ".
[[nodiscard]] model::CoreResult<base::json::Value> parse_yaml_value(std::string_view text);

} // namespace quav::core::schema
