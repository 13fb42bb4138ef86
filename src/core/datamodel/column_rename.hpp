// Following a column rename through the texts that name columns outside the columns
// themselves: the "columns" pairs of references lines (a foreign key's columns) and the element
// properties "lineage.columns.{upstream id}" (which upstream column feeds which own column).
// Without this, a renamed column silently drops out of its keys and its column lineage. The
// renamed column also records its earlier name under "assess.previous_names".
#pragma once

#include "core/model/model.hpp"

#include <span>
#include <string>
#include <string_view>

namespace quav::core::datamodel {

// Which side of "left>right" names the renamed table's column: child the left (a foreign-key
// column, or the column a lineage upstream feeds from), parent the right.
enum class PairSide : unsigned char { child, parent };

struct ColumnRename {
    std::string old_name;
    std::string new_name;
};

// The text with every pair whose `side` names an old name (blanks around it ignored, A to Z
// compared without case) given that rename's new name; blanks, separators and pieces that are
// not pairs stay as written. All renames apply at once, so a->b and b->c move "a" to "b", not
// to "c".
[[nodiscard]] std::string rename_in_pairs(std::string_view text, std::span<const ColumnRename> renames,
                                          PairSide side);

// Carries renames of columns of the table `table_id` through the model: the "columns" of
// references lines from it (child side) and to it (parent side; a self-reference gets both), the
// lineage properties of elements it feeds and its own, and, on each column that now bears a new
// name, the old name appended to "assess.previous_names" ("," separated, oldest first) unless
// listed. It renames no column itself. Never fails.
void follow_column_renames(model::Model& model, std::string_view table_id, std::span<const ColumnRename> renames);

inline void follow_column_rename(model::Model& model, std::string_view table_id, std::string_view old_name,
                                 std::string_view new_name) {
    const ColumnRename rename{std::string(old_name), std::string(new_name)};
    follow_column_renames(model, table_id, std::span(&rename, 1));
}

} // namespace quav::core::datamodel
