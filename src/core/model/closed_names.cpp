/*
 * Turns texts into enum values by their position in fixed name lists, and publishes two of those
 * lists to the JSON layer. The `match_` functions report an unlisted text as an error naming the
 * choices, while the field lookups return no value.
 */
#include "core/model/closed_names.hpp"

#include "base/json/source.hpp"

#include <array>

namespace quav::core::model {

namespace {

// Order is the contract: an index is cast straight to the enum, so "off" at 2 becomes `Gpu::off`.
// Reordering one side alone would silently give wrong values.
constexpr std::array<std::string_view, 3> kGpuNames{"auto", "always", "off"};
constexpr std::array<std::string_view, 5> kPresetNames{"ask", "review", "impact", "document", "improve"};
constexpr std::array<std::string_view, 9> kConfigFields{
    "provider",       "endpoint",         "model",       "genie_space", "analyst", "agent",
    "azure_endpoint", "azure_deployment", "azure_entra",
};
constexpr std::array<std::string_view, 7> kGenElementFields{"id",         "kind",   "name",   "description",
                                                            "technology", "parent", "columns"};

// Compares whole texts byte for byte and returns the first hit; an empty text finds nothing, as no
// list has an empty name.
std::optional<std::size_t> position(std::span<const std::string_view> names, std::string_view text) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) return i;
    }
    return std::nullopt;
}

template <class E>
base::json::Result<E> match(std::string_view text) {
    // The null pointer only picks the overload by its type; the overloads in this file never read
    // it.
    const auto names = json_variant_names(static_cast<const E*>(nullptr));
    if (const auto found = position(names, text)) return static_cast<E>(*found);
    return std::unexpected(base::Error{base::json::unknown_variant(text, names)});
}

} // namespace

std::span<const std::string_view> json_variant_names(const Gpu*) { return kGpuNames; }
std::span<const std::string_view> json_variant_names(const ChatPreset*) { return kPresetNames; }

base::json::Result<Gpu> match_gpu(std::string_view text) { return match<Gpu>(text); }
base::json::Result<ChatPreset> match_preset(std::string_view text) { return match<ChatPreset>(text); }

// The cast relies on the listed depth names following the order of `Depth`.
base::json::Result<Depth> match_depth(std::string_view text) {
    const auto names = json_variant_names(static_cast<const Depth*>(nullptr));
    if (const auto found = position(names, text)) return static_cast<Depth>(*found);
    return std::unexpected(base::Error{base::json::unknown_variant(text, names)});
}

// An unlisted key is no error here, which lets the caller pass over it.
std::optional<ConfigField> config_field_from_str(std::string_view key) {
    if (const auto found = position(kConfigFields, key)) return static_cast<ConfigField>(*found);
    return std::nullopt;
}

std::optional<GenElementField> gen_element_field_from_str(std::string_view key) {
    if (const auto found = position(kGenElementFields, key)) return static_cast<GenElementField>(*found);
    return std::nullopt;
}

} // namespace quav::core::model
