/*
 * Decodes a call's arguments into a small request record, runs a core analysis on the working
 * model under the document lock, and writes the result as JSON once the lock is released.
 * Arguments are decoded first, so a call that does not fit its record returns through TRY without
 * touching the document.
 */
#include "app/commands/analysis_commands.hpp"

#include "base/try.hpp"
#include "core/lineage/trace.hpp"
#include "core/planner/reference_plan.hpp"

namespace quav::app::commands {

namespace json = base::json;

namespace {

struct TraceRequest {
    std::string element;
    core::lineage::TraceOptions options;
};

// The unnamed pointer serves to pick the overload by type; the description is built once, on first
// use.
const json::RecordDesc& json_record(const TraceRequest*) {
    static const json::RecordDesc desc =
        json::make_record("TraceRequest", {
                                              json::field<&TraceRequest::element>("element", json::Need::required),
                                              json::field<&TraceRequest::options>("options", json::Need::required),
                                          });
    return desc;
}

struct PreviewRequest {
    core::planner::PlanOptions options;
};

const json::RecordDesc& json_record(const PreviewRequest*) {
    static const json::RecordDesc desc = json::make_record(
        "PreviewRequest", {json::field<&PreviewRequest::options>("options", json::Need::required)});
    return desc;
}

} // namespace

CommandResult trace(CommandCall& call) {
    const auto request = TRY(call.request<TraceRequest>());
    // Declared outside the block so that the result outlives the lock, which is held for the trace
    // but not for writing the JSON.
    core::lineage::TraceReport report;
    {
        auto document = call.states.document.lock();
        report = core::lineage::trace_lineage(document->model, request.element, request.options);
    }
    return core::lineage::trace_report_json(report);
}

CommandResult reference_preview(CommandCall& call) {
    const auto request = TRY(call.request<PreviewRequest>());
    core::model::CoreResult<core::planner::ReferencePlan> plan;
    {
        auto document = call.states.document.lock();
        plan = core::planner::plan_reference_architecture(document->model, request.options);
    }
    // An unknown `from_view`, say, ends here: the planner's error is put into words and becomes
    // the reply.
    if (!plan) return std::unexpected(core::model::fmt_core_error(plan.error()));
    return json::to_text(core::planner::preview_of(*plan), json::Layout::compact);
}

} // namespace quav::app::commands
