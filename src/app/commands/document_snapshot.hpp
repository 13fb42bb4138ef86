// The document snapshot: the whole open document as the pages receive it when they load, after
// undo and redo, and after every command that replaces or reshapes the document.
//
// It is built under the document lock and written after the lock is let go. Building copies the
// model (cheap: its records are shared) and leaves out what never travels to the pages: the
// whole-model texts inside versions and drafts and the table snapshots of assessment runs.
#pragma once

#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "core/draft/document_state.hpp"
#include "core/model/model.hpp"
#include "core/validate/validation_issue.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quav::app::commands {

struct DocumentSnapshot {
    core::model::Model model;        // the working model, without the stored model texts
    std::optional<std::string> path; // display text; bytes that are not UTF-8 become U+FFFD
    bool dirty = false;
    bool can_undo = false;
    bool can_redo = false;
    core::edit::HistoryLabels history;
    std::vector<core::validate::ValidationIssue> issues; // of the working model
    std::optional<std::uint64_t> draft;                  // the open draft's index
};

// Keys in field order; an absent path or draft is written as null.
const base::json::RecordDesc& json_record(const DocumentSnapshot*);

// Never fails and changes nothing; the caller holds the document lock.
[[nodiscard]] DocumentSnapshot build_snapshot(const core::draft::DocumentState& document);

// The length of `model`'s text as a snapshot carries it (the stored model texts left out),
// worked out a few thousand records at a time so that the text is never held whole: an import
// learns whether its reply fits in the page before its step is put in.
[[nodiscard]] std::size_t snapshot_model_size(const core::model::Model& model);

void write_document_snapshot(base::json::Writer& writer, const DocumentSnapshot& snapshot);
[[nodiscard]] std::string document_snapshot_json(const DocumentSnapshot& snapshot);

} // namespace quav::app::commands
