// The format of model text handed to the schema import: the argument `format` of
// `import_model_text`, a name alone or a one-key object whose value is null.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quav::core::connectors {

enum class Format : std::uint8_t { auto_detect, sql, dbml, json, yaml, csv, python, mermaid };

std::span<const std::string_view> json_variant_names(const Format*);

} // namespace quav::core::connectors
