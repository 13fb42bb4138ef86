#include "app/commands/app_commands.hpp"

#include "app/licence_texts.hpp"
#include "app/recovery_files.hpp"
#include "base/try.hpp"
#include "core/templates/template_catalogue.hpp"
#include "core/vocabulary/catalog.hpp"

namespace quav::app::commands {

namespace json = base::json;

namespace {

struct QuitApp {
    bool discard = false;
};

const json::RecordDesc& json_record(const QuitApp*) {
    static const json::RecordDesc desc =
        json::make_record("QuitApp", {json::field<&QuitApp::discard>("discard", json::Need::required)});
    return desc;
}

} // namespace

CommandResult catalog(CommandCall&) { return core::vocabulary::vocabulary_catalog_json(); }

CommandResult templates(CommandCall&) {
    return json::to_text(core::templates::template_catalogue(), json::Layout::compact);
}
CommandResult open_source_licences(CommandCall&) { return json::to_text(json::Value(open_source_notices())); }

CommandResult quit_app(CommandCall& call) {
    const auto request = TRY(call.request<QuitApp>());
    if (request.discard) TRY_MAP(clear_recovery_files(), core::model::fmt_core_error);
    call.app.request_quit();
    // The door delivers a reply given before it is told to quit, so the page learns that its
    // call went through before the window or the server goes away.
    AppHandle& app = call.app;
    call.after_reply = [&app] { app.exit(0); };
    return std::string(kNullReply);
}

} // namespace quav::app::commands
