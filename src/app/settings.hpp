// The application settings file "settings.json" in the roaming data folder: the rendering
// choice and the text size. Reading never fails; anything unreadable gives the defaults, and a
// damaged file is kept aside and told of once.
#pragma once

#include "base/json/record.hpp"
#include "core/model/closed_names.hpp"
#include "core/model/core_error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace quav::app {

inline constexpr std::uint32_t kDefaultTextSize = 12;
inline constexpr std::uint32_t kMinTextSize = 9;
inline constexpr std::uint32_t kMaxTextSize = 24;

struct Settings {
    core::model::Gpu gpu = core::model::Gpu::automatic;
    std::uint32_t text_size = kDefaultTextSize; // points

    friend bool operator==(const Settings&, const Settings&) = default;
};

const base::json::RecordDesc& json_record(const Settings*);

// Larger than any settings file the program writes by far.
inline constexpr std::uint64_t kMostSettingsBytes = std::uint64_t{1} << 20;

// "settings.json" in `folder`. A missing or unreadable file, malformed JSON or a value out of
// its range (a negative or fractional size, an unknown `gpu`) gives the defaults; a missing
// member takes its default; unknown members are ignored. A file that is there and damaged (cut
// short, not JSON, UTF-16, a value of the wrong type) is renamed "settings.json.damaged-<UTC
// time>" before anything can write over it, and the notice saying so waits for a page.
[[nodiscard]] Settings read_settings(const std::filesystem::path& folder);

// The notice of the last damaged settings file set aside, once: none after it was taken.
[[nodiscard]] std::optional<std::string> take_settings_notice();

// Creates `folder` when missing and replaces "settings.json" in it through a temporary file, so
// a failed write leaves the earlier settings whole; a damaged file there is first kept aside, as
// `read_settings` keeps it. The failure is the system's text.
[[nodiscard]] core::model::CoreResult<void> write_settings(const std::filesystem::path& folder,
                                                           const Settings& settings);

// The size the pages are drawn at: 9 to 24 points.
[[nodiscard]] std::uint32_t clamp_text_size(std::uint32_t size);

} // namespace quav::app
