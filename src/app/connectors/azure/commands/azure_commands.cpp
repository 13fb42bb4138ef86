#include "app/connectors/azure/commands/azure_commands.hpp"

#include "app/connectors/azure/azure_read.hpp"
#include "app/connectors/azure/azure_records.hpp"
#include "base/json/writer.hpp"
#include "base/try.hpp"
#include "core/connectors/import_stats.hpp"

#include <memory>

namespace quav::app::connectors::azure {

namespace {

namespace json = base::json;

struct AzureSubscriptionsRequest {
    core::connectors::EntraAuth auth;
};

const json::RecordDesc& json_record(const AzureSubscriptionsRequest*) {
    static const json::RecordDesc desc = json::make_record(
        "AzureSubscriptionsRequest", {json::field<&AzureSubscriptionsRequest::auth>("auth", json::Need::required)});
    return desc;
}

} // namespace

CommandResult azure_subscriptions(CommandCall& call) {
    auto parsed = TRY(call.request<AzureSubscriptionsRequest>());
    auto request = std::make_shared<AzureSubscriptionsRequest>(std::move(parsed));
    return run_connector_command(call, [request]() -> CommandResult {
        auto listed = TRY_MAP(connectors::azure::list_subscriptions(request->auth), core::model::fmt_core_error);
        json::Writer writer;
        writer.begin_array();
        for (auto& entry : listed)
            json::write(writer, core::connectors::AzureSubscription{.id = std::move(entry.id), .name = std::move(entry.name)});
        writer.end_array();
        return writer.take();
    });
}

CommandResult azure_scan(CommandCall& call) {
    auto parsed = TRY(call.request<AzureScanRequest>());
    auto request = std::make_shared<AzureScanRequest>(std::move(parsed));
    return run_import_command(call, [&app = call.app, request]() -> core::model::CoreResult<ImportRead> {
        auto scan = TRY(connectors::azure::scan_azure(request->options, progress_callback(app)));
        emit_progress(app, "Mapping resources and connections\u2026");
        core::merge::ImportResult mapped = core::azure::map_azure_estate(scan, request->options);
        return ImportRead{std::move(mapped), std::move(scan.warnings)};
    });
}

} // namespace quav::app::connectors::azure
