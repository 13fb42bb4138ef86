#include "app/settings.hpp"

#include "app/data_folders.hpp"
#include "base/file_read.hpp"
#include "base/file_replace.hpp"
#include "base/try.hpp"
#include "core/model/core_error.hpp"
#include "core/model/timestamp.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include <mutex>
#include <optional>
#include <string>
#include <utility>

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

namespace {

// The notice of a damaged settings file set aside, until a page has been told of it.
std::mutex notice_mutex;
std::optional<std::string> pending_notice;

// "settings.json.damaged-20260307T140509Z": a name of its own for each damaged file, so an
// earlier one is never written over.
std::filesystem::path damaged_name(const std::filesystem::path& path) {
    std::string stamp = core::model::now_timestamp();
    std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
    std::filesystem::path aside = path;
    aside += ".damaged-" + stamp;
    for (int again = 2; std::filesystem::exists(aside); ++again) {
        aside = path;
        aside += fmt::format(".damaged-{}-{}", stamp, again);
    }
    return aside;
}

// The settings the file holds; none when it holds none to use. A damaged one (cut short, not
// JSON, another encoding, a value of the wrong type) is moved aside, and its notice waits for a
// page, before anything writes over it, where the next change of a setting replaced it without
// a word.
std::optional<Settings> read_keeping_damaged(const std::filesystem::path& path) {
    auto text = base::read_whole_file(path, kMostSettingsBytes);
    // A missing file is the first start's; one that cannot be read (refused, a folder) is left
    // where it is, as nothing of it can be kept.
    if (!text && text.error() != std::errc::file_too_large) return std::nullopt;
    std::string why;
    if (text) {
        auto settings = base::json::from_text<Settings>(*text);
        if (settings) return *settings;
        why = settings.error().text();
    } else {
        why = "it is larger than " + base::byte_limit_text(kMostSettingsBytes);
    }
    // Through a link, the file it names is the one kept aside, beside itself, and the link stays
    // for the next write to go through: moved aside, the link took the settings out of the
    // folder it pointed into.
    const std::filesystem::path damaged = base::written_path(path).value_or(path);
    const std::filesystem::path aside = damaged_name(damaged);
    std::error_code error;
    std::filesystem::rename(damaged, aside, error);
    // Gone meanwhile: another reader kept it aside a moment ago, and its notice says where.
    if (error == std::errc::no_such_file_or_directory) return std::nullopt;
    const std::lock_guard lock(notice_mutex);
    pending_notice =
        error ? fmt::format("The settings file {} could not be read ({}); the defaults are used, and it "
                            "could not be kept aside either: {}",
                            path.string(), why, error.message())
              : fmt::format("The settings file {} could not be read ({}); the defaults are used, and "
                            "the damaged file is kept as {}",
                            path.string(), why, damaged == path ? aside.filename().string() : aside.string());
    return std::nullopt;
}

} // namespace

Settings read_settings(const std::filesystem::path& folder) {
    return read_keeping_damaged(folder / "settings.json").value_or(Settings{});
}

std::optional<std::string> take_settings_notice() {
    const std::lock_guard lock(notice_mutex);
    return std::exchange(pending_notice, std::nullopt);
}

core::model::CoreResult<void> write_settings(const std::filesystem::path& folder, const Settings& settings) {
    const std::filesystem::path path = folder / "settings.json";
    // The failure names the settings file, so a full or read-only disk is not taken for the
    // document's.
    // A folder of another user's (made by the program run with sudo) says whose it is and what to
    // do, as the recovery folder's refusals do.
    const auto not_written = [&path, &folder](std::error_code error) {
        return std::unexpected(core::model::CoreError::io(
            fmt::format("could not save the settings to {}: {}{}", path.string(), error.message(),
                        own_folder_advice(folder, error, "the settings are kept again"))));
    };
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return not_written(error);
    // A file damaged since it was last read (by hand, by another program) is kept before this
    // write replaces it, as a read keeps it; nothing read it in a browser session before its
    // page's first change either.
    (void)read_keeping_damaged(path);
    const std::string text = base::json::to_text(settings, base::json::Layout::pretty);
    if (auto written = base::replace_file(path, text); !written) return not_written(written.error());
    return {};
}

std::uint32_t clamp_text_size(std::uint32_t size) { return std::clamp(size, kMinTextSize, kMaxTextSize); }

} // namespace quav::app
