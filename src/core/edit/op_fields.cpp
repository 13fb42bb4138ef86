/*
 * Gives the reading of an operation its three parts once the kind is known: the table of its
 * fields, a blank operation of that kind, and the untyped address of the record inside it. The
 * field entries write through that address, so the table and the operation must come from the same
 * kind. Engine kinds are found by their place in kEngineTags, which is also their place in
 * Op::variant; every other number is passed on to its transform in the feature table.
 */
#include "core/edit/op_fields.hpp"

#include "base/json/content.hpp"
#include "base/try.hpp"
#include "core/edit/feature_table.hpp"
#include "core/edit/op_reader.hpp"

#include <array>
#include <optional>
#include <utility>

namespace quav::core::edit {

namespace {

using base::json::Need;
using base::json::RecordDesc;

// The member is a template argument, so each entry is made for one member of one record type and
// can later work from a bare void pointer to that record.
template <auto Member>
base::json::FieldEntry required(std::string_view key) {
    return base::json::field<Member>(key, Need::required);
}

// Optional keys of an operation may be left out of an object and off the end of an array.
template <auto Member>
base::json::FieldEntry defaulted(std::string_view key) {
    // A key left out keeps what the blank operation from make_op already holds, so the member
    // initialisers are the defaults: an add_view without "populate" has it false.
    return base::json::field<Member>(key, Need::defaulted);
}

// A batch's members are operations in their own right, read through the operation reader so
// that each finds its own tag and the nesting of batches stays bounded.
base::json::FieldEntry batch_ops_field() {
    // Starts as the ordinary entry for the member, so that the key and the need stay as usual, and
    // then has only its read function replaced.
    base::json::FieldEntry entry = base::json::field<&Op::Batch::ops>("ops", Need::required);
    // The record must be the Op::Batch itself, not the Op around it, since the cast checks
    // nothing. If the list fails to read, its error is returned before the assignment and ops
    // keeps its old value.
    entry.read = [](base::json::Source& source, void* record) -> base::json::Result<void> {
        static_cast<Op::Batch*>(record)->ops = TRY(read_op_list(source));
        return {};
    };
    return entry;
}

// Record names read "variant Op::X", so that a short array is refused with "invalid length 1,
// expected struct variant Op::DecideAssessment with 5 elements".
std::array<RecordDesc, kEngineTags.size()> make_tables() {
    using O = Op;
    // The records must stand in the order of kEngineTags, because op_fields picks one by that
    // index. The compiler refuses one record too many but not two swapped ones, whose entries
    // would then write into the wrong type. Within a record the order of the fields is the order
    // of array items: a positional paste has to fill the place of view to reach the required
    // elements.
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
        base::json::make_record("variant Op::UpdateModel",
                                {
                                    defaulted<&O::UpdateModel::name>("name"),
                                    defaulted<&O::UpdateModel::description>("description"),
                                    defaulted<&O::UpdateModel::properties>("properties"),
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
    };
}

template <std::size_t... I>
constexpr auto make_op_table(std::index_sequence<I...>) {
    // The alternative's index must be a compile-time constant, while the kind is known only at run
    // time, so each index gets a small function of its own. The plus turns each lambda into a
    // plain function pointer, which gives them all one type to share an array. The chosen record
    // starts from its member initialisers.
    return std::array<Op (*)(), sizeof...(I)>{+[]() { return Op{decltype(Op::variant)(std::in_place_index<I>)}; }...};
}

// Stops before the last alternative, FeatureOp, which cannot be made from an index alone because
// it needs its transform.
constexpr auto kMakeOp = make_op_table(std::make_index_sequence<kEngineTags.size()>{});

// The place in `Op::variant` of an engine kind; none for a transform's number.
constexpr std::optional<std::size_t> engine_index(OpKind kind) {
    // The kinds' numbers have gaps, so a number is not an index: move_nodes is 17 but stands at
    // 16, and paste is 26 but stands at 18.
    for (std::size_t i = 0; i < kEngineTags.size(); ++i) {
        if (kEngineTags[i].kind == kind) return i;
    }
    // Also the answer for a number beyond the tag table; nothing here tells that from a
    // transform's number.
    return std::nullopt;
}

// Checks neither the number's range nor the pointer it finds, so the kind must be a transform's:
// both callers try engine_index first.
const Transform& transform_of(OpKind kind) { return *feature_table().transforms[static_cast<std::size_t>(kind)]; }

} // namespace

const RecordDesc& op_fields(OpKind kind) {
    // Made on the first call and never changed afterwards, so references to an engine kind's table
    // last until the program ends. Reading a batch comes back here for each member and finds the
    // tables ready.
    static const std::array<RecordDesc, kEngineTags.size()> tables = make_tables();
    if (const auto index = engine_index(kind)) return tables[*index];
    return transform_of(kind).fields();
}

// The result is blank, not yet valid input: its required fields hold only their initial values,
// such as an empty id, until the reader fills them.
Op make_op(OpKind kind) {
    if (const auto index = engine_index(kind)) return kMakeOp[*index]();
    // The transform goes into the FeatureOp because Op::kind later takes the number from there.
    return Op{FeatureOp(transform_of(kind))};
}

void* op_fields_address(Op& op) {
    // This case must come first: the general one below would give the address of the FeatureOp
    // wrapper, not of the transform's record that the field entries expect.
    if (auto* feature = std::get_if<FeatureOp>(&op.variant)) return feature->fields_for_reading();
    // The address points into the operation, so it is good only while op lives and keeps the same
    // alternative.
    return std::visit([](auto& record) -> void* { return &record; }, op.variant);
}

const void* op_fields_address(const Op& op) {
    if (const auto* feature = std::get_if<FeatureOp>(&op.variant)) {
        // A constant operation cannot go through fields_for_reading, so the transform itself is
        // asked to find the fields in its record.
        return feature->transform().const_fields_address(feature->record());
    }
    return std::visit([](const auto& record) -> const void* { return &record; }, op.variant);
}

} // namespace quav::core::edit
