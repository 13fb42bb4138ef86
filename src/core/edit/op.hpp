// The edit operations: every change to the open model arrives as one `Op` and becomes one
// labelled, undoable step. An operation is a tagged union; in JSON an object whose key "op"
// names the kind, with the kind's fields beside it. This header holds the engine's own records
// in memory (elements, relationships, views and nodes, versions, the model's details, paste and
// batch); every other kind is a feature room's transform (transform.hpp), held as a FeatureOp.
// op_reader.hpp reads them, the edit engine applies them.
//
// The tag table numbers every kind, the engine's and the transforms', and a tag may be given by
// that number: `OpKind` is that number, named here for the engine's own kinds.
#pragma once

#include "base/json/record.hpp"
#include "core/edit/op_patch.hpp"
#include "core/edit/transform.hpp"
#include "core/model/element.hpp"
#include "core/model/node.hpp"
#include "core/model/relationship.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"
#include "core/vocabulary/viewpoint.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quav::core::edit {

// A kind's number in the tag table. The engine's own kinds have names; the numbers between them
// belong to the feature rooms' transforms.
enum class OpKind : std::uint8_t {
    add_element = 0,
    update_element = 1,
    delete_element = 2,
    add_relationship = 3,
    update_relationship = 4,
    delete_relationship = 5,
    add_view = 6,
    update_view = 7,
    resize_node = 9,
    save_version = 10,
    restore_version = 11,
    delete_version = 12,
    reorder_nodes = 13,
    delete_view = 14,
    add_to_view = 15,
    remove_from_view = 16,
    move_nodes = 17,
    update_model = 20,
    paste = 26,
    batch = 27,
};

struct EngineTag {
    std::string_view tag;
    OpKind kind;
};

// The engine's own tags, in the order of `Op::variant`.
inline constexpr std::array<EngineTag, 20> kEngineTags{{
    {"add_element", OpKind::add_element},
    {"update_element", OpKind::update_element},
    {"delete_element", OpKind::delete_element},
    {"add_relationship", OpKind::add_relationship},
    {"update_relationship", OpKind::update_relationship},
    {"delete_relationship", OpKind::delete_relationship},
    {"add_view", OpKind::add_view},
    {"update_view", OpKind::update_view},
    {"resize_node", OpKind::resize_node},
    {"save_version", OpKind::save_version},
    {"restore_version", OpKind::restore_version},
    {"delete_version", OpKind::delete_version},
    {"reorder_nodes", OpKind::reorder_nodes},
    {"delete_view", OpKind::delete_view},
    {"add_to_view", OpKind::add_to_view},
    {"remove_from_view", OpKind::remove_from_view},
    {"move_nodes", OpKind::move_nodes},
    {"update_model", OpKind::update_model},
    {"paste", OpKind::paste},
    {"batch", OpKind::batch},
}};

// Every tag in table order ("add_element" ... "derive_logical").
std::span<const std::string_view> json_variant_names(const OpKind*);
[[nodiscard]] std::string_view op_tag(OpKind kind);

struct Op;

// The records of the engine's kinds, spelt Op::AddElement and so on everywhere else. They stand outside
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

struct UpdateModel {
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<base::json::TextMap> properties; // merged: a blank value removes its key
    friend bool operator==(const UpdateModel&, const UpdateModel&) = default;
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
    using ResizeNode = ops::ResizeNode;
    using SaveVersion = ops::SaveVersion;
    using RestoreVersion = ops::RestoreVersion;
    using DeleteVersion = ops::DeleteVersion;
    using ReorderNodes = ops::ReorderNodes;
    using DeleteView = ops::DeleteView;
    using AddToView = ops::AddToView;
    using RemoveFromView = ops::RemoveFromView;
    using MoveNodes = ops::MoveNodes;
    using UpdateModel = ops::UpdateModel;
    using Paste = ops::Paste;
    using Batch = ops::Batch;

    // A feature room's record converts to its FeatureOp: `Op{planner::ReferenceArchitecture{}}`.
    std::variant<AddElement, UpdateElement, DeleteElement, AddRelationship, UpdateRelationship, DeleteRelationship,
                 AddView, UpdateView, ResizeNode, SaveVersion, RestoreVersion, DeleteVersion, ReorderNodes, DeleteView,
                 AddToView, RemoveFromView, MoveNodes, UpdateModel, Paste, Batch, FeatureOp>
        variant;

    [[nodiscard]] OpKind kind() const {
        if (const auto* feature = std::get_if<FeatureOp>(&variant)) {
            return static_cast<OpKind>(feature->transform().number);
        }
        return kEngineTags[variant.index()].kind;
    }

    friend bool operator==(const Op&, const Op&) = default;
};

static_assert(std::variant_size_v<decltype(Op::variant)> == kEngineTags.size() + 1);

} // namespace quav::core::edit
