#include "app/commands/settings_commands.hpp"

#include "app/data_folders.hpp"
#include "app/settings.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"

#include <fmt/format.h>

namespace quav::app::commands {

namespace json = base::json;

namespace {

struct SetSettings {
    Settings settings;
};

struct SetTextSize {
    std::uint32_t size = 0;
};

const json::RecordDesc& json_record(const SetSettings*) {
    static const json::RecordDesc desc =
        json::make_record("SetSettings", {json::field<&SetSettings::settings>("settings", json::Need::required)});
    return desc;
}

const json::RecordDesc& json_record(const SetTextSize*) {
    static const json::RecordDesc desc =
        json::make_record("SetTextSize", {json::field<&SetTextSize::size>("size", json::Need::required)});
    return desc;
}

} // namespace

CommandResult get_settings(CommandCall&) {
    const auto folder = TRY_MAP(roaming_data_dir(), core::model::fmt_core_error);
    return json::to_text(read_settings(folder), json::Layout::compact);
}

CommandResult set_settings(CommandCall& call) {
    const auto request = TRY(call.request<SetSettings>());
    const auto folder = TRY_MAP(roaming_data_dir(), core::model::fmt_core_error);
    TRY_MAP(write_settings(folder, request.settings), core::model::fmt_core_error);
    return std::string(kNullReply);
}

// The window zooms at once (the browser mode leaves zooming to the browser), then the size is
// stored for the next start.
CommandResult set_text_size(CommandCall& call) {
    const auto request = TRY(call.request<SetTextSize>());
    const auto folder = TRY_MAP(roaming_data_dir(), core::model::fmt_core_error);
    Settings settings = read_settings(folder);
    settings.text_size = clamp_text_size(request.size);
    call.app.zoom_for_text(settings.text_size);
    TRY_MAP(write_settings(folder, settings), core::model::fmt_core_error);
    return fmt::format("{}", settings.text_size);
}

CommandResult settings_notice(CommandCall&) {
    // A page that asks before anything read the file (the first start of the browser mode reads
    // it only here) still hears of it.
    if (const auto folder = roaming_data_dir()) (void)read_settings(*folder);
    const auto notice = take_settings_notice();
    if (!notice) return std::string(kNullReply);
    std::string reply;
    json::append_string(reply, *notice);
    return reply;
}

} // namespace quav::app::commands
