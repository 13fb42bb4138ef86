// The version branches of apply_edit: save, restore and delete a named copy of the model kept
// inside the model.
#include "core/edit/branches.hpp"

#include "base/try.hpp"
#include "core/edit/white_space.hpp"
#include "core/model/document.hpp"

#include <fmt/format.h>

namespace quav::core::edit::branch {

namespace {

using model::CoreError;

// The index is reported as it was given, counting from zero.
CoreError version_not_found(std::uint64_t index) { return CoreError::not_found(fmt::format("version {}", index)); }

} // namespace

CoreResult<EditOutcome> save_version(Model& model, Op::SaveVersion op) {
    // Snapshots hold neither versions nor drafts, so a version never nests other versions.
    Model copy = model::clone_model(model);
    copy.versions.clear();
    copy.drafts.clear();

    model::Version version;
    // A blank name falls back to the number of versions now held plus one: with two versions
    // stored, the next is "Version 3".
    version.name = trimmed_or_none(op.name).value_or(fmt::format("Version {}", model.versions.size() + 1));
    version.saved_at = std::move(op.saved_at);
    version.note = std::string(trim_white_space(op.note));
    version.elements = model.elements.size();
    version.relationships = model.relationships.size();
    version.views = model.views.size();
    // Written from the stripped copy. The counts above can come from the model itself because the
    // copy differs from it only in versions and drafts.
    version.snapshot = model::model_to_json(copy);
    model.versions.push_back(model::share(std::move(version)));
    return EditOutcome{};
}

// The snapshot is read before anything is moved out of the model, so one that can't be read leaves
// the model as it was.
CoreResult<EditOutcome> restore_version(Model& model, Op::RestoreVersion op) {
    if (op.index >= model.versions.size()) return std::unexpected(version_not_found(op.index));
    Model restored = TRY(model::read_model_json(model.versions[op.index]->snapshot));
    // A snapshot holds neither list, so both are carried over from the current model; without
    // this, restoring would lose all versions, the restored one included.
    restored.versions = std::move(model.versions);
    restored.drafts = std::move(model.drafts);
    model = std::move(restored);
    return EditOutcome{};
}

// Versions are addressed by position, so those after the deleted one move down: after deleting
// index 1 of three, the former index 2 is index 1.
CoreResult<EditOutcome> delete_version(Model& model, Op::DeleteVersion op) {
    if (op.index >= model.versions.size()) return std::unexpected(version_not_found(op.index));
    model.versions.erase(model.versions.begin() + static_cast<std::ptrdiff_t>(op.index));
    return EditOutcome{};
}

} // namespace quav::core::edit::branch
