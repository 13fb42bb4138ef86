#include "core/edit/history.hpp"

#include "core/edit/edit_label.hpp"

#include <fmt/format.h>

#include <exception>
#include <new>
#include <optional>
#include <utility>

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
bool swap_step(HistoryParts parts, HistoryStack& from, HistoryStack& to) {
    if (from.empty()) return false;
    HistoryEntry entry = std::move(from.back());
    from.pop_back();
    to.push_back(HistoryEntry{std::move(parts.model), std::move(entry.label)});
    parts.model = std::move(entry.model);
    parts.dirty = true;
    ++parts.revision;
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

model::CoreResult<EditOutcome> apply_to_history(HistoryParts parts, Op op, EditApplier apply) {
    std::optional<Model> before;
    try {
        // The label reads the model before the edit, so it is made first.
        std::string label = edit_label(op, parts.model);
        before = model::clone_model(parts.model);
        auto outcome = apply(parts.model, std::move(op));
        if (!outcome) {
            parts.model = std::move(*before);
            return outcome;
        }
        record_step(parts, std::move(*before), std::move(label));
        before.reset();
        return outcome;
    } catch (...) {
        if (before) parts.model = std::move(*before);
        return std::unexpected(error_of_exception(std::current_exception()));
    }
}

bool record_step(HistoryParts parts, Model&& before, std::string label) {
    if (parts.model == before) return false;
    // Room first: once the entry is built from `before`, nothing may fail any more.
    parts.undo.reserve(parts.undo.size() + 1);
    parts.undo.push_back(HistoryEntry{std::move(before), std::move(label)});
    const std::size_t limit = history_limit(parts.model);
    if (parts.undo.size() > limit) {
        parts.undo.erase(parts.undo.begin(), parts.undo.end() - static_cast<std::ptrdiff_t>(limit));
    }
    parts.redo.clear();
    parts.dirty = true;
    ++parts.revision;
    return true;
}

bool undo_step(HistoryParts parts) { return swap_step(parts, parts.undo, parts.redo); }

bool redo_step(HistoryParts parts) { return swap_step(parts, parts.redo, parts.undo); }

HistoryLabels history_labels(const HistoryStack& undo, const HistoryStack& redo) {
    HistoryLabels labels;
    labels.undo.reserve(undo.size());
    for (auto entry = undo.rbegin(); entry != undo.rend(); ++entry) labels.undo.push_back(entry->label);
    labels.redo.reserve(redo.size());
    for (auto entry = redo.rbegin(); entry != redo.rend(); ++entry) labels.redo.push_back(entry->label);
    return labels;
}

} // namespace quav::core::edit
