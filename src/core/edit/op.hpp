// The edit operations: every change to the open model arrives as one `Op` and becomes one
// labelled, undoable step. An operation is a tagged union of 35 kinds; in JSON an object whose
// key "op" names the kind, with the kind's fields beside it. This header holds the records in
// memory; op_reader.hpp reads them, the edit engine applies them.
//
// The variants keep the tag table's order: `OpKind` and `Op::variant` share one numbering, the
// one a tag given by its index refers to.
#pragma once

#include "base/json/record.hpp"
#include "core/assess/key_check.hpp"
#include "core/assess/run_options.hpp"
#include "core/edit/op_patch.hpp"
#include "core/model/element.hpp"
#include "core/model/node.hpp"
#include "core/model/relationship.hpp"
#include "core/planner/plan_options.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quav::core::edit {

enum class OpKind : std::uint8_t {
    add_element,
    update_element,
    delete_element,
    add_relationship,
    update_relationship,
    delete_relationship,
    add_view,
    update_view,
    insert_template,
    resize_node,
    save_version,
    restore_version,
    delete_version,
    reorder_nodes,
    delete_view,
    add_to_view,
    remove_from_view,
    move_nodes,
    auto_layout,
    populate_view,
    update_model,
    trace_view,
    reference_architecture,
    lineage_view,
    open_element,
    call_graph,
    paste,
    batch,
    infer_foreign_keys,
    run_assessment,
    decide_assessment,
    profile_assessment,
    apply_naming,
    derive_physical,
    derive_logical,
};

inline constexpr std::size_t kOpKindCount = 35;

// The 35 tags in table order ("add_element" ... "derive_logical").
std::span<const std::string_view> json_variant_names(const OpKind*);
[[nodiscard]] std::string_view op_tag(OpKind kind);

struct Op;

// The records of the 35 kinds, spelt Op::AddElement and so on everywhere else. They stand outside
// Op because g++ cannot use the default member initialisers of a class nested in a class that is
// still being defined, and would then take them for not default-constructible.
namespace ops {

// ---- elements and relationships ----

struct AddElement {
    vocabulary::ElementKind kind = vocabulary::ElementKind::person;
    std::string name; // blank: the kind's label
    std::optional<std::string> parent;
    std::optional<std::string> view; // a view to place the new element on
    double x = 0;
    double y = 0;
    std::optional<ElementPatch> patch; // applied right after the element is made
    friend bool operator==(const AddElement&, const AddElement&) = default;
};
struct UpdateElement {
    std::string id;
    ElementPatch patch;
    friend bool operator==(const UpdateElement&, const UpdateElement&) = default;
};
struct DeleteElement {
    std::string id;
    friend bool operator==(const DeleteElement&, const DeleteElement&) = default;
};
struct AddRelationship {
    vocabulary::RelKind kind = vocabulary::RelKind::uses;
    std::string source;
    std::string target;
    std::string label;
    base::json::TextMap properties;
    friend bool operator==(const AddRelationship&, const AddRelationship&) = default;
};
struct UpdateRelationship {
    std::string id;
    RelationshipPatch patch;
    friend bool operator==(const UpdateRelationship&, const UpdateRelationship&) = default;
};
struct DeleteRelationship {
    std::string id;
    friend bool operator==(const DeleteRelationship&, const DeleteRelationship&) = default;
};

// ---- views and nodes ----

struct AddView {
    std::string name; // blank: the viewpoint's label
    vocabulary::Viewpoint viewpoint = vocabulary::Viewpoint::custom;
    bool populate = false;
    friend bool operator==(const AddView&, const AddView&) = default;
};
// Each field left out (or null) leaves the view's own as it is.
struct UpdateView {
    std::string id;
    std::optional<std::string> name;
    std::optional<vocabulary::Viewpoint> viewpoint;
    std::optional<std::string> description;
    std::optional<bool> show_fields;
    std::optional<base::json::TextMap> properties; // merged: an empty value removes its key
    friend bool operator==(const UpdateView&, const UpdateView&) = default;
};
struct InsertTemplate {
    // The key "template"; the word is taken in C++.
    std::string template_id;
    friend bool operator==(const InsertTemplate&, const InsertTemplate&) = default;
};
struct ResizeNode {
    std::string view;
    std::string element;
    std::optional<double> w; // none clears the node's width
    std::optional<double> h; // none clears the node's height
    std::optional<double> x; // none keeps x
    std::optional<double> y; // none keeps y
    friend bool operator==(const ResizeNode&, const ResizeNode&) = default;
};

// ---- versions ----

struct SaveVersion {
    std::string name; // blank: the edit names it "Version {}"
    std::string saved_at;
    std::string note;
    friend bool operator==(const SaveVersion&, const SaveVersion&) = default;
};
struct RestoreVersion {
    std::uint64_t index = 0; // position in the model's `versions`
    friend bool operator==(const RestoreVersion&, const RestoreVersion&) = default;
};
struct DeleteVersion {
    std::uint64_t index = 0;
    friend bool operator==(const DeleteVersion&, const DeleteVersion&) = default;
};

// ---- more view and node edits ----

struct ReorderNodes {
    std::string view;
    std::vector<std::string> elements;
    bool to_front = false;
    friend bool operator==(const ReorderNodes&, const ReorderNodes&) = default;
};
struct DeleteView {
    std::string id;
    friend bool operator==(const DeleteView&, const DeleteView&) = default;
};
struct AddToView {
    std::string view;
    std::string element;
    double x = 0;
    double y = 0;
    friend bool operator==(const AddToView&, const AddToView&) = default;
};
struct RemoveFromView {
    std::string view;
    std::string element;
    friend bool operator==(const RemoveFromView&, const RemoveFromView&) = default;
};
struct MoveNodes {
    std::string view;
    std::vector<model::Node> moves; // `w` and `h` are read but not used
    friend bool operator==(const MoveNodes&, const MoveNodes&) = default;
};

// ---- layout and derived views ----

struct AutoLayout {
    std::string view;
    std::optional<double> grid;
    friend bool operator==(const AutoLayout&, const AutoLayout&) = default;
};
struct PopulateView {
    std::string view;
    friend bool operator==(const PopulateView&, const PopulateView&) = default;
};
struct UpdateModel {
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<base::json::TextMap> properties; // merged: a blank value removes its key
    friend bool operator==(const UpdateModel&, const UpdateModel&) = default;
};
struct TraceView {
    std::string element;
    std::optional<std::string> column;  // none: the whole element
    std::optional<std::uint64_t> depth; // none: every hop
    friend bool operator==(const TraceView&, const TraceView&) = default;
};
struct ReferenceArchitecture {
    // Left out: the empty options (every switch off), not the per-field defaults.
    planner::PlanOptions options = planner::PlanOptions::empty();
    friend bool operator==(const ReferenceArchitecture&, const ReferenceArchitecture&) = default;
};
struct LineageView {
    std::string element;
    std::uint64_t upstream = 4;
    std::uint64_t downstream = 4;
    friend bool operator==(const LineageView&, const LineageView&) = default;
};
struct OpenElement {
    std::string element;
    friend bool operator==(const OpenElement&, const OpenElement&) = default;
};
struct CallGraph {
    std::string element;
    std::uint64_t callers = 2;
    std::uint64_t callees = 2;
    friend bool operator==(const CallGraph&, const CallGraph&) = default;
};

// ---- paste and batch ----

struct Paste {
    std::optional<std::string> view; // none: the nodes are ignored
    std::vector<model::Element> elements;
    std::vector<model::Relationship> relationships;
    std::vector<model::Node> nodes;
    friend bool operator==(const Paste&, const Paste&) = default;
};
struct Batch {
    std::vector<Op> ops; // members may be batches themselves
    std::string label;   // blank: made from the members
    friend bool operator==(const Batch&, const Batch&) = default;
};

// ---- data modelling and assessment ----

struct InferForeignKeys {
    std::optional<std::string> view; // none: the whole model
    friend bool operator==(const InferForeignKeys&, const InferForeignKeys&) = default;
};
// Its keys stand in the operation object itself, beside "op".
struct RunAssessment {
    assess::RunOptions options;
    friend bool operator==(const RunAssessment&, const RunAssessment&) = default;
};
struct DecideAssessment {
    std::string run;
    std::string suggestion;
    bool accept = false;
    std::string by;
    std::string at;
    friend bool operator==(const DecideAssessment&, const DecideAssessment&) = default;
};
struct ProfileAssessment {
    std::string run;
    std::vector<assess::ProfileResult> results;
    double sample_pct = 0;
    std::string at;
    friend bool operator==(const ProfileAssessment&, const ProfileAssessment&) = default;
};
struct ApplyNaming {
    std::vector<std::string> elements;
    friend bool operator==(const ApplyNaming&, const ApplyNaming&) = default;
};
struct DerivePhysical {
    std::vector<std::string> entities;
    std::string dialect; // empty: Postgres
    std::optional<std::string> view;
    friend bool operator==(const DerivePhysical&, const DerivePhysical&) = default;
};
struct DeriveLogical {
    std::vector<std::string> tables;
    std::optional<std::string> view;
    friend bool operator==(const DeriveLogical&, const DeriveLogical&) = default;
};

} // namespace ops

struct Op {
    using AddElement = ops::AddElement;
    using UpdateElement = ops::UpdateElement;
    using DeleteElement = ops::DeleteElement;
    using AddRelationship = ops::AddRelationship;
    using UpdateRelationship = ops::UpdateRelationship;
    using DeleteRelationship = ops::DeleteRelationship;
    using AddView = ops::AddView;
    using UpdateView = ops::UpdateView;
    using InsertTemplate = ops::InsertTemplate;
    using ResizeNode = ops::ResizeNode;
    using SaveVersion = ops::SaveVersion;
    using RestoreVersion = ops::RestoreVersion;
    using DeleteVersion = ops::DeleteVersion;
    using ReorderNodes = ops::ReorderNodes;
    using DeleteView = ops::DeleteView;
    using AddToView = ops::AddToView;
    using RemoveFromView = ops::RemoveFromView;
    using MoveNodes = ops::MoveNodes;
    using AutoLayout = ops::AutoLayout;
    using PopulateView = ops::PopulateView;
    using UpdateModel = ops::UpdateModel;
    using TraceView = ops::TraceView;
    using ReferenceArchitecture = ops::ReferenceArchitecture;
    using LineageView = ops::LineageView;
    using OpenElement = ops::OpenElement;
    using CallGraph = ops::CallGraph;
    using Paste = ops::Paste;
    using Batch = ops::Batch;
    using InferForeignKeys = ops::InferForeignKeys;
    using RunAssessment = ops::RunAssessment;
    using DecideAssessment = ops::DecideAssessment;
    using ProfileAssessment = ops::ProfileAssessment;
    using ApplyNaming = ops::ApplyNaming;
    using DerivePhysical = ops::DerivePhysical;
    using DeriveLogical = ops::DeriveLogical;

    std::variant<AddElement, UpdateElement, DeleteElement, AddRelationship, UpdateRelationship, DeleteRelationship,
                 AddView, UpdateView, InsertTemplate, ResizeNode, SaveVersion, RestoreVersion, DeleteVersion,
                 ReorderNodes, DeleteView, AddToView, RemoveFromView, MoveNodes, AutoLayout, PopulateView, UpdateModel,
                 TraceView, ReferenceArchitecture, LineageView, OpenElement, CallGraph, Paste, Batch, InferForeignKeys,
                 RunAssessment, DecideAssessment, ProfileAssessment, ApplyNaming, DerivePhysical, DeriveLogical>
        variant;

    [[nodiscard]] OpKind kind() const { return static_cast<OpKind>(variant.index()); }

    friend bool operator==(const Op&, const Op&) = default;
};

static_assert(std::variant_size_v<decltype(Op::variant)> == kOpKindCount);

} // namespace quav::core::edit
