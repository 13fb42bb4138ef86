// Short closed lists of names that the pages, the assistant and the settings file send and
// that are turned into a number before anything else is read: the rendering setting `gpu`, the
// `preset` of an assistant chat request, the assessment depth, and the field names of the
// assistant configuration and of an element the assistant generates.
//
// Names are matched exactly (case counts, nothing trimmed) and never by number. A name read
// from a JSON value on its own may also be an object whose one key is the name and whose value
// is null; that rule is the JSON layer's, which finds `json_variant_names` below.
#pragma once

#include "base/json/error.hpp"
#include "core/model/assessment_words.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quav::core::model {

enum class Gpu : std::uint8_t { automatic, always, off }; // "auto", "always", "off"
enum class ChatPreset : std::uint8_t { ask, review, impact, document, improve };

std::span<const std::string_view> json_variant_names(const Gpu*);
std::span<const std::string_view> json_variant_names(const ChatPreset*);

// A text to its name, or "unknown variant `x`, expected one of `a`, `b`, ...".
[[nodiscard]] base::json::Result<Gpu> match_gpu(std::string_view text);
[[nodiscard]] base::json::Result<ChatPreset> match_preset(std::string_view text);
[[nodiscard]] base::json::Result<Depth> match_depth(std::string_view text);

// The fields of the assistant configuration and of a generated element, in declaration order.
enum class ConfigField : std::uint8_t {
    provider,
    endpoint,
    model,
    genie_space,
    analyst,
    agent,
    azure_endpoint,
    azure_deployment,
    azure_entra,
};
enum class GenElementField : std::uint8_t { id, kind, name, description, technology, parent, columns };

// The field a key names; none for a key the record skips with its value.
[[nodiscard]] std::optional<ConfigField> config_field_from_str(std::string_view key);
[[nodiscard]] std::optional<GenElementField> gen_element_field_from_str(std::string_view key);

} // namespace quav::core::model
