/*
 * Turns a view's text properties into numbers and enums through layers of fallback: a spacing
 * preset fills the gaps first, then separately typed gaps override them. Keywords are matched
 * exactly, case included, and an unknown word quietly takes the default. The order matters,
 * because the group gap is derived from both the preset and the typed node gap.
 */
#include "core/layout/layout_settings.hpp"

#include "base/unicode_text.hpp"
#include "core/model/property_keys.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace quav::core::layout {

namespace {

using model::Viewpoint;

struct SpacingPreset {
    double rank_gap;
    double node_gap;
    double group_gap;
    bool compact;
};

constexpr SpacingPreset kCompact{60, 18, 34, true};
constexpr SpacingPreset kStandard{110, 50, 70, false};
constexpr SpacingPreset kRoomy{170, 90, 110, false};
constexpr SpacingPreset kSpacious{240, 140, 160, false};
constexpr double kLargestGap = 1000;

// The returned text points into the view's own property map, so it must not outlive that entry. A
// key present with an empty value stays distinct from an absent key, which read_preset relies on.
std::optional<std::string_view> property(const model::View& view, std::string_view key) {
    auto found = view.properties.find(key);
    if (found == view.properties.end()) return std::nullopt;
    return std::string_view(found->second);
}

LayoutStyle read_style(std::string_view value) {
    if (value == "grid") return LayoutStyle::grid;
    if (value == "hub" || value == "star" || value == "radial") return LayoutStyle::hub;
    if (value == "zones" || value == "layers" || value == "columns") return LayoutStyle::zones;
    return LayoutStyle::flow;
}

SpacingPreset read_preset(const model::View& view) {
    // Once present, the spacing property decides alone: an unknown word gives the standard preset,
    // and the mode is not consulted.
    if (auto spacing = property(view, model::kLayoutSpacing)) {
        if (*spacing == "compact") return kCompact;
        if (*spacing == "roomy") return kRoomy;
        if (*spacing == "spacious") return kSpacious;
        return kStandard;
    }
    if (property(view, model::kLayoutMode) == std::optional<std::string_view>("compact")) return kCompact;
    return kStandard;
}

// A gap typed by the user: a decimal number from 0 to 1000 after trimming, else nothing.
std::optional<double> read_gap(std::optional<std::string_view> raw) {
    if (!raw) return std::nullopt;
    std::string_view text = base::trim_white_space(*raw);
    // from_chars knows no plus sign; a single one is still a sign, two are not a number.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The parse must reach the last character, which refuses a number followed by a unit, such as
    // "5px".
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // The negated range test also refuses NaN, for which both comparisons are false.
    if (!(value >= 0 && value <= kLargestGap)) return std::nullopt;
    return value;
}

} // namespace

LayoutDirection default_direction(Viewpoint viewpoint) {
    return vocabulary::viewpoint_direction(viewpoint) == vocabulary::Direction::left_right ? LayoutDirection::left_right
                                                                                           : LayoutDirection::top_down;
}

LayoutSettings parse_layout_settings(const model::View& view) {
    LayoutSettings settings;
    settings.style = read_style(property(view, model::kLayoutStyle).value_or(""));

    std::string_view direction = property(view, model::kLayoutDirection).value_or("");
    constexpr std::string_view kWrap = "-wrap";
    // Wrap is read before the suffixes are stripped, as nothing of them remains afterwards:
    // "lr-wrap-wrap" sets wrap and leaves "lr", while a bare "-wrap" leaves no direction word and
    // takes the viewpoint's default.
    settings.wrap = direction.size() >= 5 && direction.ends_with(kWrap);
    while (direction.ends_with(kWrap)) direction.remove_suffix(kWrap.size());
    if (direction == "tb" || direction == "top-down") settings.direction = LayoutDirection::top_down;
    else if (direction == "lr" || direction == "left-right") settings.direction = LayoutDirection::left_right;
    else settings.direction = default_direction(view.viewpoint);
    // A data model is looked at whole, for its tables' names: it is aimed at the window.
    settings.fit_window = view.viewpoint == Viewpoint::data_model;

    SpacingPreset preset = read_preset(view);
    settings.rank_gap = preset.rank_gap;
    settings.node_gap = preset.node_gap;
    settings.group_gap = preset.group_gap;
    settings.compact = preset.compact;

    if (auto rank_gap = read_gap(property(view, model::kLayoutRankGap))) settings.rank_gap = *rank_gap;
    if (auto node_gap = read_gap(property(view, model::kLayoutNodeGap))) {
        settings.node_gap = *node_gap;
        // The group gap never falls below the preset's: with the standard 70, a node gap of 100
        // gives 140, while 40 gives only 56 and the 70 stays.
        settings.group_gap = std::max(preset.group_gap, 1.4 * *node_gap);
    }
    return settings;
}

} // namespace quav::core::layout
