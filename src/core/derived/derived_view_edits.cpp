/*
 * Gives the edit engine two things for each derived-view record: a description of its JSON fields
 * and a one-line label. Both are overload sets, so generic code picks the right function from the
 * record's type alone. The descriptions are built on first use and then shared, and the labels
 * only read the model they are given. Nothing here changes a model; the work of the ops is in
 * their apply_op functions.
 */
#include "core/derived/derived_view_edits.hpp"

#include "core/edit/captions.hpp"

#include <fmt/format.h>

namespace quav::core::derived {

namespace {

using base::json::Need;

std::string element_name(const model::Model& model, std::string_view id) {
    return edit::element_name_or_id(model.elements, id);
}

} // namespace

// The pointer is never read and has no name: its type alone selects the overload, so a null
// pointer will do. The static keeps the returned reference valid for the rest of the program.
const base::json::RecordDesc& json_record(const TraceView*) {
    static const auto desc = base::json::make_record(
        "variant Op::TraceView", {
                                     base::json::field<&TraceView::element>("element", Need::required),
                                     base::json::field<&TraceView::column>("column", Need::defaulted),
                                     base::json::field<&TraceView::depth>("depth", Need::defaulted),
                                 });
    return desc;
}

const base::json::RecordDesc& json_record(const LineageView*) {
    // Both hop counts may be left out of the record; the struct starts them at 4.
    static const auto desc = base::json::make_record(
        "variant Op::LineageView", {
                                       base::json::field<&LineageView::element>("element", Need::required),
                                       base::json::field<&LineageView::upstream>("upstream", Need::defaulted),
                                       base::json::field<&LineageView::downstream>("downstream", Need::defaulted),
                                   });
    return desc;
}

const base::json::RecordDesc& json_record(const OpenElement*) {
    static const auto desc = base::json::make_record(
        "variant Op::OpenElement", {base::json::field<&OpenElement::element>("element", Need::required)});
    return desc;
}

const base::json::RecordDesc& json_record(const CallGraph*) {
    static const auto desc = base::json::make_record(
        "variant Op::CallGraph", {
                                     base::json::field<&CallGraph::element>("element", Need::required),
                                     base::json::field<&CallGraph::callers>("callers", Need::defaulted),
                                     base::json::field<&CallGraph::callees>("callees", Need::defaulted),
                                 });
    return desc;
}

// An empty column counts as none, so the label reads "Trace view of orders" and not "Trace view of
// orders." with a dangling dot. With column "id" it reads "Trace view of orders.id".
std::string op_label(const TraceView& op, const model::Model& before) {
    if (op.column && !op.column->empty()) {
        return fmt::format("Trace view of {}.{}", element_name(before, op.element), *op.column);
    }
    return fmt::format("Trace view of {}", element_name(before, op.element));
}

// The hop counts are left out, so two lineage views of one element get the same label.
std::string op_label(const LineageView& op, const model::Model& before) {
    return fmt::format("Lineage view of {}", element_name(before, op.element));
}

std::string op_label(const OpenElement& op, const model::Model& before) {
    return fmt::format("Open {}", element_name(before, op.element));
}

std::string op_label(const CallGraph& op, const model::Model& before) {
    return fmt::format("Call graph of {}", element_name(before, op.element));
}

} // namespace quav::core::derived
