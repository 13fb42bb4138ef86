#include "app/commands/analysis_commands.hpp"

#include "base/try.hpp"
#include "core/lineage/trace.hpp"

namespace quav::app::commands {

namespace json = base::json;

namespace {

struct TraceRequest {
    std::string element;
    core::lineage::TraceOptions options;
};

const json::RecordDesc& json_record(const TraceRequest*) {
    static const json::RecordDesc desc =
        json::make_record("TraceRequest", {
                                              json::field<&TraceRequest::element>("element", json::Need::required),
                                              json::field<&TraceRequest::options>("options", json::Need::required),
                                          });
    return desc;
}

} // namespace

CommandResult trace(CommandCall& call) {
    const auto request = TRY(call.request<TraceRequest>());
    core::lineage::TraceReport report;
    {
        auto document = call.states.document.lock();
        report = core::lineage::trace_lineage(document->model, request.element, request.options);
    }
    return core::lineage::trace_report_json(report);
}

} // namespace quav::app::commands
