/*
 * Turns an edit operation into the short text that describes it, such as "Add view ..." or "3
 * changes". edit_label hands the operation to single_label, which picks the wording by the
 * operation's type and looks up names in the model passed in. A batch goes to batch_label, which
 * uses the batch's own label if it has one, the label of a sole member, or a count. The two
 * functions call each other, and nothing here changes the model or keeps state.
 */
#include "core/edit/edit_label.hpp"

#include "core/edit/captions.hpp"
#include "core/edit/white_space.hpp"

#include <fmt/format.h>

#include <type_traits>

namespace quav::core::edit {

namespace {

using model::Model;

std::string element_name(const Model& model, std::string_view id) { return element_name_or_id(model.elements, id); }

// A blank name, or one that only repeats the kind, is left out: if the kind's label is "Queue" and
// the name " Queue ", the result is "Add Queue" and not the word twice. The trimmed form serves
// only for this test; any other name is written as given.
std::string add_element_label(const Op::AddElement& op) {
    std::string_view kind = vocabulary::element_kind_label(op.kind);
    std::string_view trimmed = trim_white_space(op.name);
    if (trimmed.empty() || trimmed == kind) return fmt::format("Add {}", kind);
    return fmt::format("Add {} {}", kind, op.name);
}

// The first match wins, so a patch with both a name and columns reads as a rename. The name shown
// is looked up in the model by id and does not come from the patch.
std::string update_element_label(const Op::UpdateElement& op, const Model& model) {
    const ElementPatch& patch = op.patch;
    std::string_view verb = patch.name         ? "Rename"
                            : patch.columns    ? "Edit columns of"
                            : patch.properties ? "Edit properties of"
                                               : "Edit";
    return fmt::format("{} {}", verb, element_name(model, op.id));
}

// Presence is tested before the properties are read, since a patch may have none; it then counts
// as an ordinary edit.
std::string update_relationship_label(const Op::UpdateRelationship& op, const Model& model) {
    bool style = op.patch.properties && only_style_keys(*op.patch.properties);
    return fmt::format("{} {}", style ? "Style line" : "Edit line", line_description(model, op.id));
}

// The index counts from 0 and may lie past the end of the list. It then appears as a number
// counted from 1: index 4 with three versions gives "Restore version 5".
std::string restore_version_label(const Op::RestoreVersion& op, const Model& model) {
    if (op.index < model.versions.size()) return fmt::format("Restore version {}", model.versions[op.index]->name);
    return fmt::format("Restore version {}", op.index + 1);
}

// An empty paste takes the counted wording too, because front() may be called only on a list that
// has a first element.
std::string paste_label(const Op::Paste& op) {
    if (op.elements.size() == 1) return fmt::format("Paste {}", op.elements.front().name);
    return fmt::format("Paste {}", count_noun(op.elements.size(), "element", "elements"));
}

// A batch of several members of one kind has a wording of its own for a few kinds.
std::optional<std::string> same_kind_batch_label(OpKind kind, std::size_t n) {
    switch (kind) {
    case OpKind::update_element: return fmt::format("Edit {}", count_noun(n, "element", "elements"));
    case OpKind::delete_element: return fmt::format("Delete {}", count_noun(n, "element", "elements"));
    case OpKind::update_relationship: return fmt::format("Edit {}", count_noun(n, "line", "lines"));
    case OpKind::delete_relationship: return fmt::format("Delete {}", count_noun(n, "line", "lines"));
    case OpKind::resize_node: return fmt::format("Resize {}", count_noun(n, "box", "boxes"));
    case OpKind::add_to_view: return fmt::format("Show {} on view", count_noun(n, "element", "elements"));
    case OpKind::remove_from_view: return fmt::format("Remove {} from view", count_noun(n, "box", "boxes"));
    default: return std::nullopt;
    }
}

// Declared ahead because batch_label calls it and it calls batch_label in turn.
std::string single_label(const Op& op, const Model& model);

// A batch of one member takes that member's label, which may be a batch again: unwrapped in a
// loop, so that deep nesting costs no stack.
std::string batch_label(const Op::Batch& outer, const Model& model) {
    // A pointer and not a copy: it steps down through batches that belong to the caller's
    // operation, which outlives this call.
    const Op::Batch* batch = &outer;
    for (;;) {
        // The label is checked at each level before looking inside, so the outermost one that is
        // not blank wins over the labels of the members.
        std::string_view label = trim_white_space(batch->label);
        if (!label.empty()) return std::string(label);
        // Must come before any use of front(), which an empty list does not allow.
        if (batch->ops.empty()) return "No change";
        if (batch->ops.size() == 1) {
            const Op& only = batch->ops.front();
            if (const auto* inner = std::get_if<Op::Batch>(&only.variant)) {
                batch = inner;
                continue;
            }
            // The sole member is not a batch here, so single_label takes a branch other than the
            // one that calls batch_label.
            return single_label(only, model);
        }
        std::size_t n = batch->ops.size();
        // At least two members are left at this point. Three add_view operations share a kind but
        // have no wording of their own, so they end as "3 changes", just like a mixed batch. A
        // nested batch counts as one member, however many it holds.
        if (all_same_variant(batch->ops)) {
            if (auto label = same_kind_batch_label(batch->ops.front().kind(), n)) return *label;
        }
        return fmt::format("{} changes", n);
    }
}

// Chooses the wording at compile time for each type the variant can hold. The lambda names
// std::string as its return type because the branches yield both strings and plain literals, and
// std::visit needs one common type.
std::string single_label(const Op& op, const Model& model) {
    return std::visit(
        [&](const auto& r) -> std::string {
            using R = std::decay_t<decltype(r)>;
            // A type added to the variant must get a branch in this chain. Without one it reaches
            // the static_assert at the end, whose condition depends on R and so stops the build
            // only when such a type exists.
            if constexpr (std::is_same_v<R, Op::AddElement>) return add_element_label(r);
            else if constexpr (std::is_same_v<R, Op::UpdateElement>) return update_element_label(r, model);
            else if constexpr (std::is_same_v<R, Op::DeleteElement>)
                return fmt::format("Delete {}", element_name(model, r.id));
            else if constexpr (std::is_same_v<R, Op::AddRelationship>)
                return fmt::format("Connect {} → {}", element_name(model, r.source), element_name(model, r.target));
            else if constexpr (std::is_same_v<R, Op::UpdateRelationship>) return update_relationship_label(r, model);
            else if constexpr (std::is_same_v<R, Op::DeleteRelationship>)
                return fmt::format("Delete line {}", line_description(model, r.id));
            else if constexpr (std::is_same_v<R, Op::AddView>) return fmt::format("Add view {}", r.name);
            else if constexpr (std::is_same_v<R, Op::UpdateView>)
                return fmt::format("Edit view {}", view_name_or_id(model, r.id));
            else if constexpr (std::is_same_v<R, Op::ResizeNode>)
                return fmt::format("Resize {}", element_name(model, r.element));
            else if constexpr (std::is_same_v<R, Op::SaveVersion>) return fmt::format("Save version {}", r.name);
            else if constexpr (std::is_same_v<R, Op::RestoreVersion>) return restore_version_label(r, model);
            else if constexpr (std::is_same_v<R, Op::DeleteVersion>) return "Delete version";
            else if constexpr (std::is_same_v<R, Op::ReorderNodes>)
                return fmt::format("Bring {} {}", count_noun(r.elements.size(), "box", "boxes"),
                                   r.to_front ? "to front" : "to back");
            else if constexpr (std::is_same_v<R, Op::DeleteView>)
                return fmt::format("Delete view {}", view_name_or_id(model, r.id));
            else if constexpr (std::is_same_v<R, Op::AddToView>)
                return fmt::format("Show {} on view", element_name(model, r.element));
            else if constexpr (std::is_same_v<R, Op::RemoveFromView>)
                return fmt::format("Remove {} from view", element_name(model, r.element));
            else if constexpr (std::is_same_v<R, Op::MoveNodes>) {
                // One move names its element. Any other number, zero included, is given as a
                // count, so front() is not called on an empty list.
                if (r.moves.size() == 1) return fmt::format("Move {}", element_name(model, r.moves.front().element));
                return fmt::format("Move {}", count_noun(r.moves.size(), "box", "boxes"));
            } else if constexpr (std::is_same_v<R, Op::UpdateModel>)
                return r.properties ? "Change model settings" : "Edit model details";
            else if constexpr (std::is_same_v<R, Op::Paste>) return paste_label(r);
            else if constexpr (std::is_same_v<R, Op::Batch>) return batch_label(r, model);
            else if constexpr (std::is_same_v<R, FeatureOp>) return r.transform().label(r.record(), model);
            else static_assert(sizeof(R) == 0, "every operation needs a label");
        },
        op.variant);
}

} // namespace

// Compares each operation with the first by kind. An empty list counts as uniform, and returning
// early keeps front() from being called on it.
bool all_same_variant(std::span<const Op> ops) {
    if (ops.empty()) return true;
    for (const auto& op : ops) {
        if (op.kind() != ops.front().kind()) return false;
    }
    return true;
}

// The result is a string of its own, so it stays valid after the operation and the model are gone.
std::string edit_label(const Op& op, const Model& model) { return single_label(op, model); }

} // namespace quav::core::edit
