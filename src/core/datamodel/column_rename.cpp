/*
 * Rewrites column names in stored texts after columns of one table were renamed. rename_in_pairs
 * handles a single list of pairs; follow_column_renames walks the relationships and then the
 * elements, and calls it for the side on which the table stands. New values are worked out on
 * copies first, and a record is opened for editing only when there is something to write. The
 * columns must already bear their new names by then, since earlier names are recorded only on
 * columns found under a new name.
 */
#include "core/datamodel/column_rename.hpp"

#include "base/unicode_text.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/property_lists.hpp"
#include "core/model/shared_record.hpp"

#include <fmt/format.h>

namespace quav::core::datamodel {
namespace {

constexpr std::string_view kPreviousNames = "assess.previous_names";

} // namespace

// Builds the result from the untouched stretches between matches, with `copied` marking how much
// of the text is already dealt with. For "region>x, id>y" on the child side, renaming id to key
// first copies "region>x, ", then adds "key", and the end of the function adds ">y".
std::string rename_in_pairs(std::string_view text, std::span<const ColumnRename> renames, PairSide side) {
    std::string out;
    std::size_t copied = 0;
    bool renamed = false;
    // The trimmed sides are views into `text`, so a match is replaced in place and the blanks
    // around it (", region>x") stay where they were.
    model::for_each_column_pair(text, model::PairTrim::sides, [&](const model::ColumnPair& pair) {
        const std::string_view name = side == PairSide::child ? pair.source : pair.target;
        for (const ColumnRename& rename : renames) {
            if (!base::ascii_equal_ignoring_case(name, rename.old_name)) continue;
            // The distance between the two pointers is the name's offset, which holds only while
            // the name is a view into this same text.
            const auto at = static_cast<std::size_t>(name.data() - text.data());
            out.append(text.substr(copied, at - copied));
            out.append(rename.new_name);
            copied = at + name.size();
            renamed = true;
            // The first matching rename wins, and the new name is not compared again, so renames
            // do not chain.
            break;
        }
        return true;
    });
    if (!renamed) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

void follow_column_renames(model::Model& model, std::string_view table_id, std::span<const ColumnRename> renames) {
    if (renames.empty()) return;
    for (auto& slot : model.relationships) {
        const model::Relationship& line = *slot;
        if (line.kind != model::RelKind::references) continue;
        const auto found = line.properties.find(model::kColumnPairs);
        if (found == line.properties.end()) continue;
        std::string value = found->second;
        if (line.source == table_id) value = rename_in_pairs(value, renames, PairSide::child);
        // Works on the result of the child side, so a self-reference gets both. With id renamed to
        // key, "parent_id>id" is unchanged by the first call and becomes "parent_id>key" here.
        if (line.target == table_id) value = rename_in_pairs(value, renames, PairSide::parent);
        if (value == found->second) continue;
        model::edit(slot, [&](model::Relationship& r) { r.properties[std::string(model::kColumnPairs)] = value; });
    }
    const std::string fed_by_table = fmt::format("{}{}", model::kLineageColumnsPrefix, table_id);
    for (auto& slot : model.elements) {
        const model::Element& element = *slot;
        const bool is_table = element.id == table_id;
        base::json::TextMap changed;
        // Relies on the properties being sorted by key: those with the prefix stand together, so
        // the walk starts at the first and stops at the first key without it.
        for (auto it = element.properties.lower_bound(model::kLineageColumnsPrefix);
             it != element.properties.end() && it->first.starts_with(model::kLineageColumnsPrefix); ++it) {
            std::string value = it->second;
            // On any element, the property keyed by this table has the table's columns on the
            // left. On the table itself, every lineage property has them on the right, whichever
            // upstream it names.
            if (it->first == fed_by_table) value = rename_in_pairs(value, renames, PairSide::child);
            if (is_table) value = rename_in_pairs(value, renames, PairSide::parent);
            if (value != it->second) changed.emplace(it->first, std::move(value));
        }
        bool names_change = false;
        if (is_table) {
            for (const auto& column : element.columns) {
                for (const ColumnRename& rename : renames) names_change |= column.name == rename.new_name;
            }
        }
        // The record of a column its import could not trace goes with the column's name.
        std::vector<std::pair<std::string, std::string>> untraced_moves;
        if (is_table) {
            for (const ColumnRename& rename : renames) {
                const std::string key = fmt::format("{}{}", model::kLineageUntracedPrefix, rename.old_name);
                if (element.properties.find(key) != element.properties.end())
                    untraced_moves.emplace_back(key, fmt::format("{}{}", model::kLineageUntracedPrefix, rename.new_name));
            }
        }
        if (changed.empty() && !names_change && untraced_moves.empty()) continue;
        model::edit(slot, [&](model::Element& e) {
            for (const auto& [key, value] : changed) e.properties.insert_or_assign(key, value);
            for (const auto& [from, to] : untraced_moves) {
                const auto found = e.properties.find(from);
                if (found == e.properties.end()) continue;
                // The text is copied out before the erase, which destroys the entry it is stored
                // in.
                std::string expression(found->second);
                e.properties.erase(from);
                e.properties.insert_or_assign(to, std::move(expression));
            }
            if (!names_change) return;
            for (const ColumnRename& rename : renames) {
                for (auto& column : e.columns) {
                    if (column.name != rename.new_name) continue;
                    // Gives the existing list, or a new empty one when the column has no record
                    // yet.
                    std::string previous(column.details.try_emplace(kPreviousNames).first->second);
                    bool listed = false;
                    for (std::string_view rest = previous; !listed;) {
                        const auto comma = rest.find(',');
                        // Compares whole entries between commas, so "id" is not taken as listed
                        // because "paid" is.
                        listed = rest.substr(0, comma) == rename.old_name;
                        if (comma == std::string_view::npos) break;
                        rest.remove_prefix(comma + 1);
                    }
                    if (listed) continue;
                    // The comma goes only between names: an empty list becomes "a", and "a"
                    // followed by a rename from b becomes "a,b".
                    if (!previous.empty()) previous.push_back(',');
                    previous.append(rename.old_name);
                    column.details.insert_or_assign(kPreviousNames, previous);
                }
            }
        });
    }
}

} // namespace quav::core::datamodel
