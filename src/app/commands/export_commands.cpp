#include "app/commands/export_commands.hpp"

#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "core/schema/dbml_export.hpp"
#include "core/exports/markdown_report.hpp"
#include "core/secrets/mask_secrets.hpp"
#include "core/schema/mermaid_export.hpp"
#include "core/governance/governance_report.hpp"
#include "core/interchange/masked_model.hpp"
#include "core/publish/dictionary_texts.hpp"
#include "core/publish/publish_site.hpp"

#include <fmt/format.h>

namespace quav::app::commands {

namespace json = base::json;

namespace {

struct ExportRequest {
    std::string format;
    std::optional<std::string> view;
};

const json::RecordDesc& json_record(const ExportRequest*) {
    static const json::RecordDesc desc =
        json::make_record("ExportRequest", {
                                               json::field<&ExportRequest::format>("format", json::Need::required),
                                               json::field<&ExportRequest::view>("view", json::Need::optional),
                                           });
    return desc;
}

struct SiteRequest {
    std::vector<core::publish::PublishedView> views;
    std::string publishedAt;
};

const json::RecordDesc& json_record(const SiteRequest*) {
    static const json::RecordDesc desc = json::make_record(
        "SiteRequest", {
                           json::field<&SiteRequest::views>("views", json::Need::required),
                           json::field<&SiteRequest::publishedAt>("publishedAt", json::Need::required),
                       });
    return desc;
}

CommandResult text_reply(const std::string& text) {
    std::string out;
    json::append_string(out, core::secrets::mask_secrets(text));
    return out;
}

CommandResult core_text(const core::model::CoreResult<std::string>& result) {
    if (!result) return std::unexpected(core::model::fmt_core_error(result.error()));
    return text_reply(*result);
}

// A copy of the open model: it shares the model's records, so it costs a pointer per record.
core::model::Model copy_of_model(AppStates& states) {
    auto document = states.document.lock();
    return core::model::clone_model(document->model);
}

} // namespace

CommandResult render_export(CommandCall& call) {
    const auto request = TRY(call.request<ExportRequest>());
    if (request.format == "mermaid" && !request.view) return std::unexpected(std::string("choose a view to export"));
    // The model as it stands in this call's turn, then written aside: an export of a deep model
    // ran for minutes on the executor, under the document lock, and every command waited.
    core::model::Model model = copy_of_model(call.states);
    call.run_aside([request, source = std::move(model)]() -> CommandResult {
        // The writers get the model with every text masked on its own, before any of them
        // escapes or quotes it: a mask of the finished text alone misses a secret whose start an
        // escape hides (a token after "\n" in DBML) and a value set apart from its key (a
        // property "db_password"). The finished text is masked once more, for what a writer
        // composes itself.
        const core::model::Model model = core::interchange::masked_model(source);
        const auto& format = request.format;
        if (format == "markdown") return text_reply(core::exports::export_markdown(model));
        if (format == "mermaid") return core_text(core::schema::export_mermaid(model, *request.view));
        if (format == "dbml") {
            const std::optional<std::string_view> view =
                request.view ? std::optional<std::string_view>(*request.view) : std::nullopt;
            return core_text(core::schema::export_dbml(model, view));
        }
        if (format == "dictionary") return text_reply(core::publish::data_dictionary_markdown(model));
        if (format == "dictionary_csv") return text_reply(core::publish::data_dictionary_csv(model));
        // The view argument means nothing to the governance report; the dashboard sends none.
        if (format == "governance") return text_reply(core::governance::governance_report_markdown(model));
        return std::unexpected(fmt::format("unknown export format '{}'", format));
    });
    return std::string(kNullReply);
}

CommandResult render_site(CommandCall& call) {
    auto request = TRY(call.request<SiteRequest>());
    core::model::Model model = copy_of_model(call.states);
    call.run_aside([request = std::move(request), source = std::move(model)]() -> CommandResult {
        const core::model::Model model = core::interchange::masked_model(source);
        const std::string page = TRY_MAP(core::publish::publish_site(model, request.views, request.publishedAt),
                                         core::model::fmt_core_error);
        std::string out;
        json::append_string(out, page);
        return out;
    });
    return std::string(kNullReply);
}

} // namespace quav::app::commands
