#include "app/settings.hpp"

#include "base/file_replace.hpp"
#include "base/try.hpp"
#include "core/model/core_error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include <fstream>
#include <iterator>
#include <string>

namespace quav::app {

const base::json::RecordDesc& json_record(const Settings*) {
    using base::json::field;
    using base::json::Need;
    static const base::json::RecordDesc desc =
        base::json::make_record("Settings", {
                                                field<&Settings::gpu>("gpu", Need::defaulted),
                                                field<&Settings::text_size>("text_size", Need::defaulted),
                                            });
    return desc;
}

Settings read_settings(const std::filesystem::path& folder) {
    std::ifstream file(folder / "settings.json", std::ios::binary);
    if (!file) return Settings{};
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) return Settings{};
    auto settings = base::json::from_text<Settings>(text);
    return settings ? *settings : Settings{};
}

core::model::CoreResult<void> write_settings(const std::filesystem::path& folder, const Settings& settings) {
    const std::filesystem::path path = folder / "settings.json";
    // The failure names the settings file, so a full or read-only disk is not taken for the
    // document's.
    const auto not_written = [&path](std::error_code error) {
        return std::unexpected(
            core::model::CoreError::io(fmt::format("could not save the settings to {}: {}", path.string(), error.message())));
    };
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return not_written(error);
    const std::string text = base::json::to_text(settings, base::json::Layout::pretty);
    if (auto written = base::replace_file(path, text); !written) return not_written(written.error());
    return {};
}

std::uint32_t clamp_text_size(std::uint32_t size) { return std::clamp(size, kMinTextSize, kMaxTextSize); }

} // namespace quav::app
