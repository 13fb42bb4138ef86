/*
 * Turns command requests about Power BI into replies, keeping the network and mapping work in
 * closures handed to the command runners. The workspace listing goes from connection to rows to a
 * sorted JSON array. The scan and the text import share a longer path: both obtain a scan, map it
 * with `map_powerbi_scan` and return an `ImportRead`, differing only in whether the scan comes
 * from the service or from the request's text. A request is parsed before its closure is built, so
 * a malformed one is refused before that work starts.
 */
#include "app/connectors/powerbi/commands/powerbi_commands.hpp"

#include "app/commands/diagram_commands.hpp"
#include "app/connectors/powerbi/powerbi_read.hpp"
#include "app/connectors/powerbi/powerbi_records.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/powerbi/power_bi_workspace.hpp"

#include <algorithm>
#include <memory>
#include <thread>

namespace quav::app::connectors::powerbi {

using commands::kDiagramByteLimit;

namespace {

namespace json = base::json;
namespace pbi = connectors::powerbi;

struct PbiText {
    std::string text;
};

const json::RecordDesc& json_record(const PbiText*) {
    static const json::RecordDesc desc =
        json::make_record("PbiText", {json::field<&PbiText::text>("text", json::Need::required)});
    return desc;
}

// Joins the two sources of warnings in order: those met while reading come first, those from the
// mapping follow.
ImportRead as_import_read(core::powerbi::PowerBiImport mapped, std::vector<std::string> warnings) {
    for (std::string& warning : mapped.warnings) warnings.push_back(std::move(warning));
    return ImportRead{std::move(mapped.import), std::move(warnings)};
}

} // namespace

CommandResult pbi_workspaces(CommandCall& call) {
    auto parsed = TRY(call.request<PbiWorkspacesRequest>());
    // Shared ownership keeps the request alive as long as the runner holds the closure, and a
    // copied closure shares it rather than copying the sign-in data.
    auto request = std::make_shared<PbiWorkspacesRequest>(std::move(parsed));
    return run_connector_command(call, [request]() -> CommandResult {
        auto connection = TRY_MAP(pbi::powerbi_connect(request->auth), core::model::fmt_core_error);
        auto listed = TRY_MAP(pbi::powerbi_workspaces(connection), core::model::fmt_core_error);
        std::vector<core::powerbi::PbiWorkspace> rows =
            core::powerbi::pbi_workspace_list(json::Value(std::move(listed)));
        std::vector<std::pair<std::string, core::powerbi::PbiWorkspace>> keyed;
        // `std::move(row)` is only a cast here: the lower-case key is computed before
        // `emplace_back` builds the pair and empties the row.
        for (auto& row : rows) keyed.emplace_back(base::to_lower(row.name), std::move(row));
        // Stable, so names that differ only in case, such as "Alpha" and "alpha", keep the order
        // in which the service listed them.
        std::ranges::stable_sort(keyed, {}, &std::pair<std::string, core::powerbi::PbiWorkspace>::first);
        json::Writer writer;
        writer.begin_array();
        for (const auto& [key, row] : keyed) json::write(writer, row);
        writer.end_array();
        return writer.take();
    });
}

CommandResult pbi_scan(CommandCall& call) {
    auto parsed = TRY(call.request<PbiScanRequest>());
    auto request = std::make_shared<PbiScanRequest>(std::move(parsed));
    return run_import_command(call, [&app = call.app, request]() -> core::model::CoreResult<ImportRead> {
        const pbi::ScanHooks hooks{.progress = progress_callback(app),
                                   .wait = [](std::chrono::seconds pause) { std::this_thread::sleep_for(pause); }};
        auto scan = TRY(pbi::scan_powerbi(request->auth, request->options, hooks));
        emit_progress(app, "Mapping semantic models, reports and sources\u2026");
        // Taken out in a statement of its own, because the next line moves the whole scan and the
        // order in which arguments are evaluated is not fixed.
        std::vector<std::string> warnings = std::move(scan.warnings);
        return as_import_read(core::powerbi::map_powerbi_scan(std::move(scan)), std::move(warnings));
    });
}

CommandResult pbi_import_text(CommandCall& call) {
    auto request = TRY(call.request<PbiText>());
    if (request.text.size() > kDiagramByteLimit) return std::unexpected(std::string("that file is over 100 MB"));
    call.hand_off([&states = call.states, request = std::move(request)]() -> CommandResult {
        // The reader borrows the request from the enclosing closure, so it has to run before that
        // closure ends, as it does inside `read_and_merge`.
        ImportReader reader = [&request]() -> core::model::CoreResult<ImportRead> {
            auto scan = TRY(core::powerbi::parse_powerbi_scan_text(request.text));
            std::vector<std::string> warnings = std::move(scan.warnings);
            return as_import_read(core::powerbi::map_powerbi_scan(std::move(scan)), std::move(warnings));
        };
        return read_and_merge(states, reader);
    });
    return std::string(kNullReply);
}

} // namespace quav::app::connectors::powerbi
