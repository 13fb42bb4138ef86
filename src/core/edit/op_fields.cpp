#include "core/edit/op_fields.hpp"

#include "base/json/content.hpp"
#include "base/try.hpp"
#include "core/edit/op_reader.hpp"

#include <array>
#include <utility>

namespace quav::core::edit {

namespace {

using base::json::Need;
using base::json::RecordDesc;

template <auto Member>
base::json::FieldEntry required(std::string_view key) {
    return base::json::field<Member>(key, Need::required);
}

// Optional keys of an operation may be left out of an object and off the end of an array.
template <auto Member>
base::json::FieldEntry defaulted(std::string_view key) {
    return base::json::field<Member>(key, Need::defaulted);
}

// A batch's members are operations in their own right, read through the operation reader so
// that each finds its own tag and the nesting of batches stays bounded.
base::json::FieldEntry batch_ops_field() {
    base::json::FieldEntry entry = base::json::field<&Op::Batch::ops>("ops", Need::required);
    entry.read = [](base::json::Source& source, void* record) -> base::json::Result<void> {
        static_cast<Op::Batch*>(record)->ops = TRY(read_op_list(source));
        return {};
    };
    return entry;
}

// Record names read "variant Op::X", so that a short array is refused with "invalid length 1,
// expected struct variant Op::DecideAssessment with 5 elements".
std::array<RecordDesc, kOpKindCount> make_tables() {
    using O = Op;
    return {
        base::json::make_record("variant Op::AddElement",
                                {
                                    required<&O::AddElement::kind>("kind"),
                                    required<&O::AddElement::name>("name"),
                                    defaulted<&O::AddElement::parent>("parent"),
                                    defaulted<&O::AddElement::view>("view"),
                                    defaulted<&O::AddElement::x>("x"),
                                    defaulted<&O::AddElement::y>("y"),
                                    defaulted<&O::AddElement::patch>("patch"),
                                }),
        base::json::make_record("variant Op::UpdateElement",
                                {
                                    required<&O::UpdateElement::id>("id"),
                                    required<&O::UpdateElement::patch>("patch"),
                                }),
        base::json::make_record("variant Op::DeleteElement", {required<&O::DeleteElement::id>("id")}),
        base::json::make_record("variant Op::AddRelationship",
                                {
                                    required<&O::AddRelationship::kind>("kind"),
                                    required<&O::AddRelationship::source>("source"),
                                    required<&O::AddRelationship::target>("target"),
                                    defaulted<&O::AddRelationship::label>("label"),
                                    defaulted<&O::AddRelationship::properties>("properties"),
                                }),
        base::json::make_record("variant Op::UpdateRelationship",
                                {
                                    required<&O::UpdateRelationship::id>("id"),
                                    required<&O::UpdateRelationship::patch>("patch"),
                                }),
        base::json::make_record("variant Op::DeleteRelationship", {required<&O::DeleteRelationship::id>("id")}),
        base::json::make_record("variant Op::AddView",
                                {
                                    required<&O::AddView::name>("name"),
                                    required<&O::AddView::viewpoint>("viewpoint"),
                                    defaulted<&O::AddView::populate>("populate"),
                                }),
        base::json::make_record("variant Op::UpdateView",
                                {
                                    required<&O::UpdateView::id>("id"),
                                    defaulted<&O::UpdateView::name>("name"),
                                    defaulted<&O::UpdateView::viewpoint>("viewpoint"),
                                    defaulted<&O::UpdateView::description>("description"),
                                    defaulted<&O::UpdateView::show_fields>("show_fields"),
                                    defaulted<&O::UpdateView::properties>("properties"),
                                }),
        base::json::make_record("variant Op::InsertTemplate", {required<&O::InsertTemplate::template_id>("template")}),
        base::json::make_record("variant Op::ResizeNode",
                                {
                                    required<&O::ResizeNode::view>("view"),
                                    required<&O::ResizeNode::element>("element"),
                                    defaulted<&O::ResizeNode::w>("w"),
                                    defaulted<&O::ResizeNode::h>("h"),
                                    defaulted<&O::ResizeNode::x>("x"),
                                    defaulted<&O::ResizeNode::y>("y"),
                                }),
        base::json::make_record("variant Op::SaveVersion",
                                {
                                    required<&O::SaveVersion::name>("name"),
                                    required<&O::SaveVersion::saved_at>("saved_at"),
                                    defaulted<&O::SaveVersion::note>("note"),
                                }),
        base::json::make_record("variant Op::RestoreVersion", {required<&O::RestoreVersion::index>("index")}),
        base::json::make_record("variant Op::DeleteVersion", {required<&O::DeleteVersion::index>("index")}),
        base::json::make_record("variant Op::ReorderNodes",
                                {
                                    required<&O::ReorderNodes::view>("view"),
                                    required<&O::ReorderNodes::elements>("elements"),
                                    required<&O::ReorderNodes::to_front>("to_front"),
                                }),
        base::json::make_record("variant Op::DeleteView", {required<&O::DeleteView::id>("id")}),
        base::json::make_record("variant Op::AddToView",
                                {
                                    required<&O::AddToView::view>("view"),
                                    required<&O::AddToView::element>("element"),
                                    required<&O::AddToView::x>("x"),
                                    required<&O::AddToView::y>("y"),
                                }),
        base::json::make_record("variant Op::RemoveFromView",
                                {
                                    required<&O::RemoveFromView::view>("view"),
                                    required<&O::RemoveFromView::element>("element"),
                                }),
        base::json::make_record("variant Op::MoveNodes",
                                {
                                    required<&O::MoveNodes::view>("view"),
                                    required<&O::MoveNodes::moves>("moves"),
                                }),
        base::json::make_record("variant Op::AutoLayout",
                                {
                                    required<&O::AutoLayout::view>("view"),
                                    defaulted<&O::AutoLayout::grid>("grid"),
                                }),
        base::json::make_record("variant Op::PopulateView", {required<&O::PopulateView::view>("view")}),
        base::json::make_record("variant Op::UpdateModel",
                                {
                                    defaulted<&O::UpdateModel::name>("name"),
                                    defaulted<&O::UpdateModel::description>("description"),
                                    defaulted<&O::UpdateModel::properties>("properties"),
                                }),
        base::json::make_record("variant Op::TraceView",
                                {
                                    required<&O::TraceView::element>("element"),
                                    defaulted<&O::TraceView::column>("column"),
                                    defaulted<&O::TraceView::depth>("depth"),
                                }),
        base::json::make_record("variant Op::ReferenceArchitecture",
                                {
                                    defaulted<&O::ReferenceArchitecture::options>("options"),
                                }),
        base::json::make_record("variant Op::LineageView",
                                {
                                    required<&O::LineageView::element>("element"),
                                    defaulted<&O::LineageView::upstream>("upstream"),
                                    defaulted<&O::LineageView::downstream>("downstream"),
                                }),
        base::json::make_record("variant Op::OpenElement", {required<&O::OpenElement::element>("element")}),
        base::json::make_record("variant Op::CallGraph",
                                {
                                    required<&O::CallGraph::element>("element"),
                                    defaulted<&O::CallGraph::callers>("callers"),
                                    defaulted<&O::CallGraph::callees>("callees"),
                                }),
        base::json::make_record("variant Op::Paste",
                                {
                                    defaulted<&O::Paste::view>("view"),
                                    required<&O::Paste::elements>("elements"),
                                    defaulted<&O::Paste::relationships>("relationships"),
                                    defaulted<&O::Paste::nodes>("nodes"),
                                }),
        base::json::make_record("variant Op::Batch",
                                {
                                    batch_ops_field(),
                                    defaulted<&O::Batch::label>("label"),
                                }),
        base::json::make_record("variant Op::InferForeignKeys", {defaulted<&O::InferForeignKeys::view>("view")}),
        // Never used to read: the keys of "run_assessment" are those of its RunOptions.
        base::json::make_record("variant Op::RunAssessment", {}),
        base::json::make_record("variant Op::DecideAssessment",
                                {
                                    required<&O::DecideAssessment::run>("run"),
                                    required<&O::DecideAssessment::suggestion>("suggestion"),
                                    required<&O::DecideAssessment::accept>("accept"),
                                    defaulted<&O::DecideAssessment::by>("by"),
                                    defaulted<&O::DecideAssessment::at>("at"),
                                }),
        base::json::make_record("variant Op::ProfileAssessment",
                                {
                                    required<&O::ProfileAssessment::run>("run"),
                                    required<&O::ProfileAssessment::results>("results"),
                                    required<&O::ProfileAssessment::sample_pct>("sample_pct"),
                                    defaulted<&O::ProfileAssessment::at>("at"),
                                }),
        base::json::make_record("variant Op::ApplyNaming", {required<&O::ApplyNaming::elements>("elements")}),
        base::json::make_record("variant Op::DerivePhysical",
                                {
                                    required<&O::DerivePhysical::entities>("entities"),
                                    defaulted<&O::DerivePhysical::dialect>("dialect"),
                                    defaulted<&O::DerivePhysical::view>("view"),
                                }),
        base::json::make_record("variant Op::DeriveLogical",
                                {
                                    required<&O::DeriveLogical::tables>("tables"),
                                    defaulted<&O::DeriveLogical::view>("view"),
                                }),
    };
}

template <std::size_t... I>
constexpr auto make_op_table(std::index_sequence<I...>) {
    return std::array<Op (*)(), sizeof...(I)>{+[]() { return Op{decltype(Op::variant)(std::in_place_index<I>)}; }...};
}

constexpr auto kMakeOp = make_op_table(std::make_index_sequence<kOpKindCount>{});

} // namespace

const RecordDesc& op_fields(OpKind kind) {
    static const std::array<RecordDesc, kOpKindCount> tables = make_tables();
    if (kind == OpKind::run_assessment) return json_record(static_cast<const assess::RunOptions*>(nullptr));
    return tables[static_cast<std::size_t>(kind)];
}

Op make_op(OpKind kind) { return kMakeOp[static_cast<std::size_t>(kind)](); }

void* op_fields_address(Op& op) {
    if (auto* run = std::get_if<Op::RunAssessment>(&op.variant)) return &run->options;
    return std::visit([](auto& record) -> void* { return &record; }, op.variant);
}

const void* op_fields_address(const Op& op) {
    if (const auto* run = std::get_if<Op::RunAssessment>(&op.variant)) return &run->options;
    return std::visit([](const auto& record) -> const void* { return &record; }, op.variant);
}

} // namespace quav::core::edit
