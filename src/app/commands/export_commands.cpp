#include "app/commands/export_commands.hpp"

#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "core/exports/dbml_export.hpp"
#include "core/exports/markdown_report.hpp"
#include "core/exports/mask_secrets.hpp"
#include "core/exports/mermaid_export.hpp"
#include "core/governance/governance_report.hpp"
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
    static const json::RecordDesc desc =
        json::make_record("SiteRequest", {
                                             json::field<&SiteRequest::views>("views", json::Need::required),
                                             json::field<&SiteRequest::publishedAt>("publishedAt", json::Need::required),
                                         });
    return desc;
}

CommandResult text_reply(const std::string& text) {
    std::string out;
    json::append_string(out, core::exports::mask_secrets(text));
    return out;
}

CommandResult core_text(const core::model::CoreResult<std::string>& result) {
    if (!result) return std::unexpected(core::model::fmt_core_error(result.error()));
    return text_reply(*result);
}

} // namespace

CommandResult render_export(CommandCall& call) {
    const auto request = TRY(call.request<ExportRequest>());
    const auto& format = request.format;
    auto document = call.states.document.lock();
    const auto& model = document->model;
    if (format == "markdown") return text_reply(core::exports::export_markdown(model));
    if (format == "mermaid") {
        if (!request.view) return std::unexpected(std::string("choose a view to export"));
        return core_text(core::exports::export_mermaid(model, *request.view));
    }
    if (format == "dbml") {
        const std::optional<std::string_view> view =
            request.view ? std::optional<std::string_view>(*request.view) : std::nullopt;
        return core_text(core::exports::export_dbml(model, view));
    }
    if (format == "dictionary") return text_reply(core::publish::data_dictionary_markdown(model));
    if (format == "dictionary_csv") return text_reply(core::publish::data_dictionary_csv(model));
    // The view argument means nothing to the governance report; the dashboard sends none.
    if (format == "governance") return text_reply(core::governance::governance_report_markdown(model));
    return std::unexpected(fmt::format("unknown export format '{}'", format));
}

CommandResult render_site(CommandCall& call) {
    const auto request = TRY(call.request<SiteRequest>());
    std::string page;
    {
        auto document = call.states.document.lock();
        page = TRY_MAP(core::publish::publish_site(document->model, request.views, request.publishedAt),
                       core::model::fmt_core_error);
    }
    std::string out;
    json::append_string(out, page);
    return out;
}

} // namespace quav::app::commands
