// Snapshots of the tables in scope and what changed since the previous run's snapshot: renames
// that a stable platform column id proves, renames guessed from a vanished and a new column at
// the same position and type, columns dropped and re-created, added and dropped.
#pragma once

#include "core/assess/records.hpp"
#include "core/model/model.hpp"

#include <span>
#include <string>
#include <vector>

namespace quav::core::assess {

struct ColumnIdentity {
    std::string text; // the platform's stable id, or "name:" and the lower-cased name
    bool stable = false;
};

// The trimmed details entry "stable_id" when it holds more than blanks, else the name form.
[[nodiscard]] ColumnIdentity column_identity(const model::Column& column);

// One table per id naming an element, in the order given; other ids are skipped.
[[nodiscard]] std::vector<SnapTable> snapshot_tables(const model::Model& model, std::span<const std::string> ids);

// Per current table: its table_renamed, its confirmed renames, one change per unmatched
// current column, then its dropped columns. Tables new since the previous snapshot, and tables
// gone from it, give nothing.
[[nodiscard]] std::vector<Change> detect_changes(const std::vector<SnapTable>& previous,
                                                 const std::vector<SnapTable>& current);

} // namespace quav::core::assess
