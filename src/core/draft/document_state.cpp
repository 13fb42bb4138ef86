#include "core/draft/document_state.hpp"

#include "base/file_replace.hpp"
#include "base/try.hpp"
#include "core/edit/apply_edit.hpp"
#include "core/edit/edit_label.hpp"
#include "core/model/document.hpp"
#include "core/validate/validate_model.hpp"

#include <fmt/format.h>

#include <exception>
#include <new>

namespace quav::core::edit {

namespace {

using model::CoreError;
using model::Model;

std::size_t history_limit(const Model& model) {
    return model.elements.size() > kLargeModelElements ? kLargeModelHistoryLimit : kHistoryLimit;
}

// A branch that throws (out of memory, a library's exception) must not escape into the command
// layer: it becomes an error like any other.
CoreError error_of_exception(std::exception_ptr thrown) {
    try {
        std::rethrow_exception(std::move(thrown));
    } catch (const std::bad_alloc&) {
        return CoreError::invalid("not enough memory to apply the edit");
    } catch (const std::exception& error) {
        return CoreError::invalid(fmt::format("the edit failed: {}", error.what()));
    } catch (...) {
        return CoreError::invalid("the edit failed");
    }
}

// Moves the newest entry of `from` to the working model, and the working model onto `to` under
// the same label.
bool swap_step(DocumentState& state, HistoryStack& from, HistoryStack& to) {
    if (from.empty()) return false;
    HistoryEntry entry = std::move(from.back());
    from.pop_back();
    to.push_back(HistoryEntry{std::move(state.model), std::move(entry.label)});
    state.model = std::move(entry.model);
    state.dirty = true;
    ++state.revision;
    return true;
}

} // namespace

const base::json::RecordDesc& json_record(const HistoryLabels*) {
    static const base::json::RecordDesc desc = base::json::make_record(
        "HistoryLabels", {
                             base::json::field<&HistoryLabels::undo>("undo", base::json::Need::required),
                             base::json::field<&HistoryLabels::redo>("redo", base::json::Need::required),
                         });
    return desc;
}

model::CoreResult<EditOutcome> apply_with_history(DocumentState& state, Op op) {
    return apply_with_history(state, std::move(op), &apply_edit);
}

model::CoreResult<EditOutcome> apply_with_history(DocumentState& state, Op op, EditApplier apply) {
    std::optional<Model> before;
    try {
        // The label reads the model before the edit, so it is made first.
        std::string label = edit_label(op, state.model);
        before = model::clone_model(state.model);
        auto outcome = apply(state.model, std::move(op));
        if (!outcome) {
            state.model = std::move(*before);
            return outcome;
        }
        if (state.model == *before) return outcome;

        // Room first: once the entry is built from `before`, nothing may fail any more.
        state.undo.reserve(state.undo.size() + 1);
        state.undo.push_back(HistoryEntry{std::move(*before), std::move(label)});
        before.reset();
        std::size_t limit = history_limit(state.model);
        if (state.undo.size() > limit) {
            state.undo.erase(state.undo.begin(), state.undo.end() - static_cast<std::ptrdiff_t>(limit));
        }
        state.redo.clear();
        state.dirty = true;
        ++state.revision;
        return outcome;
    } catch (...) {
        if (before) state.model = std::move(*before);
        return std::unexpected(error_of_exception(std::current_exception()));
    }
}

bool undo_edit(DocumentState& state) { return swap_step(state, state.undo, state.redo); }

bool redo_edit(DocumentState& state) { return swap_step(state, state.redo, state.undo); }

void step_edits(DocumentState& state, std::int64_t steps) {
    for (; steps > 0; --steps) {
        if (!undo_edit(state)) return;
    }
    for (; steps < 0; ++steps) {
        if (!redo_edit(state)) return;
    }
}

std::vector<validate::ValidationIssue> current_issues(const DocumentState& state) {
    // A state whose contents were moved away has no cache left, and still answers.
    return state.validation ? state.validation->validate(state.model) : validate::validate_model(state.model);
}

HistoryLabels history_labels(const DocumentState& state) {
    HistoryLabels labels;
    labels.undo.reserve(state.undo.size());
    for (auto entry = state.undo.rbegin(); entry != state.undo.rend(); ++entry) labels.undo.push_back(entry->label);
    labels.redo.reserve(state.redo.size());
    for (auto entry = state.redo.rbegin(); entry != state.redo.rend(); ++entry) labels.redo.push_back(entry->label);
    return labels;
}

model::CoreResult<void> save_document(DocumentState& state, const std::filesystem::path& path) {
    std::string text = model::model_to_json(draft::model_for_save(state));
    TRY_MAP(base::replace_file(path, text), CoreError::io);
    state.path = path;
    state.dirty = false;
    return {};
}

} // namespace quav::core::edit
