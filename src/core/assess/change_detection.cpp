/*
 * Reduces tables to snapshots and lists what differs between two of them. snapshot_tables records
 * each column with the identity that column_identity derives, and detect_changes pairs current
 * tables with previous ones by element id, then by the table's stable id. For each pair
 * compare_columns matches columns from the strongest evidence to the weakest, and what no step can
 * pair is reported as added or dropped. The functions share no state, and the order of the changes
 * follows the order of the current tables.
 */
#include "core/assess/change_detection.hpp"

#include "base/unicode_text.hpp"
#include "core/datamodel/logical_types.hpp"
#include "core/model/lookup.hpp"
#include "core/model/shared_property_keys.hpp"

#include <unordered_map>
#include <unordered_set>

namespace quav::core::assess {

namespace {

// Works in two rounds. All current columns first look for a match by identity or name, and only
// then are the leftovers guessed at, so a guess cannot take a previous column that a later current
// column can prove to be its own.
void compare_columns(const SnapTable& before, const SnapTable& now, std::vector<Change>& changes) {
    // Runs parallel to before.columns. A previous column is handed out once, so two current
    // columns cannot both claim it.
    std::vector<bool> matched(before.columns.size(), false);
    std::vector<const SnapColumn*> unmatched_now;
    auto take = [&](auto&& fits) -> const SnapColumn* {
        for (std::size_t i = 0; i < before.columns.size(); ++i) {
            if (matched[i] || !fits(before.columns[i])) continue;
            matched[i] = true;
            return &before.columns[i];
        }
        return nullptr;
    };
    for (const SnapColumn& column : now.columns) {
        const SnapColumn* match = nullptr;
        if (!before.columns.empty()) {
            // Without a stable id the identity is "name:" and the lower-cased name, so this step
            // also pairs such columns by name.
            match = take([&](const SnapColumn& q) { return q.identity == column.identity; });
            // A column that gained or lost its stable id keeps its match by name.
            if (match == nullptr) {
                match = take([&](const SnapColumn& q) {
                    // Only for pairs where one side has a stable id: "a" without an id and "a"
                    // with s1 are one column. Two different stable ids under one name must stay
                    // unmatched here, to be reported as replaced below.
                    return q.stable != column.stable && base::ascii_equal_ignoring_case(q.name, column.name);
                });
            }
        }
        if (match == nullptr) {
            unmatched_now.push_back(&column);
            continue;
        }
        // A change of letter case alone is no rename: CustomerId to customerid under one id gives
        // nothing.
        if (!base::ascii_equal_ignoring_case(match->name, column.name)) {
            changes.push_back(Change{ChangeKind::rename_confirmed, now.element, match->name, column.name});
        }
    }
    std::vector<const SnapColumn*> unmatched_before;
    for (std::size_t i = 0; i < before.columns.size(); ++i) {
        if (!matched[i]) unmatched_before.push_back(&before.columns[i]);
    }
    for (const SnapColumn* column : unmatched_now) {
        // The same name is left on both sides when its stable id changed, for example a with s1
        // and then A with s2. The change carries the current spelling on both sides.
        auto same_name = std::ranges::find_if(unmatched_before, [&](const SnapColumn* q) {
            return base::ascii_equal_ignoring_case(q->name, column->name);
        });
        if (same_name != unmatched_before.end()) {
            unmatched_before.erase(same_name);
            changes.push_back(Change{ChangeKind::replaced, now.element, column->name, column->name});
            continue;
        }
        // The guess by position needs both sides to be without stable ids; an id unknown to the
        // previous snapshot speaks for a new column.
        if (!column->stable) {
            // Types are compared in logical form, so int and integer agree.
            const std::string_view type = datamodel::infer_logical_type(column->data_type);
            auto moved = std::ranges::find_if(unmatched_before, [&](const SnapColumn* q) {
                return !q->stable && q->ordinal == column->ordinal && datamodel::infer_logical_type(q->data_type) == type;
            });
            if (moved != unmatched_before.end()) {
                // Recorded before the erase, which invalidates the iterator that the old name is
                // read through.
                changes.push_back(Change{ChangeKind::rename_proposed, now.element, (*moved)->name, column->name});
                unmatched_before.erase(moved);
                continue;
            }
        }
        changes.push_back(Change{ChangeKind::added, now.element, "", column->name});
    }
    // What nothing claimed is gone, reported in the previous column order.
    for (const SnapColumn* column : unmatched_before) {
        changes.push_back(Change{ChangeKind::dropped, now.element, column->name, ""});
    }
}

} // namespace

ColumnIdentity column_identity(const model::Column& column) {
    if (const auto found = column.details.find("stable_id"); found != column.details.end()) {
        const std::string_view trimmed = base::trim_white_space(found->second);
        // An id of blanks counts as none. Otherwise every column with a blank id would share one
        // identity.
        if (!trimmed.empty()) return ColumnIdentity{std::string(trimmed), true};
    }
    return ColumnIdentity{"name:" + base::to_lower(column.name), false};
}

std::vector<SnapTable> snapshot_tables(const model::Model& model, std::span<const std::string> ids) {
    const model::ElementIndex index(model);
    std::vector<SnapTable> tables;
    tables.reserve(ids.size());
    for (const std::string& id : ids) {
        const model::Element* found = index.find(id);
        if (found == nullptr) continue;
        const model::Element& element = *found;
        SnapTable table{.element = id, .name = element.name, .stable_id = {}, .columns = {}};
        if (const auto stable = element.properties.find(model::kIdentityStableId); stable != element.properties.end()) {
            // Stays empty when the property is absent, which detect_changes reads as having no id.
            table.stable_id = stable->second;
        }
        table.columns.reserve(element.columns.size());
        for (std::size_t i = 0; i < element.columns.size(); ++i) {
            const model::Column& column = element.columns[i];
            ColumnIdentity identity = column_identity(column);
            // Ordinals count from 1 in the element's column order; the rename guess relies on
            // them.
            table.columns.push_back(SnapColumn{.name = column.name,
                                               .identity = std::move(identity.text),
                                               .stable = identity.stable,
                                               .data_type = column.data_type,
                                               .ordinal = i + 1});
        }
        tables.push_back(std::move(table));
    }
    return tables;
}

std::vector<Change> detect_changes(const std::vector<SnapTable>& previous, const std::vector<SnapTable>& current) {
    // The keys are views into the strings of previous, which must stay unchanged while the maps
    // are in use. If an id occurs twice, the later table wins.
    std::unordered_map<std::string_view, const SnapTable*> by_element;
    std::unordered_map<std::string_view, const SnapTable*> by_stable_id;
    for (const SnapTable& table : previous) {
        by_element[table.element] = &table;
        // Tables without an id are left out, or they would all be found under the empty text.
        if (!table.stable_id.empty()) by_stable_id[table.stable_id] = &table;
    }
    std::vector<Change> changes;
    for (const SnapTable& table : current) {
        const SnapTable* before = nullptr;
        // The element id decides first. A table found this way gives no table_renamed, even if its
        // name differs.
        if (const auto found = by_element.find(table.element); found != by_element.end()) {
            before = found->second;
        } else if (!table.stable_id.empty()) {
            if (const auto found = by_stable_id.find(table.stable_id); found != by_stable_id.end()) {
                before = found->second;
                // Reported whenever the stable id turns up under another element id, even if both
                // tables have the same name.
                changes.push_back(Change{ChangeKind::table_renamed, table.element, before->name, table.name});
            }
        }
        if (before == nullptr) continue;
        compare_columns(*before, table, changes);
    }
    return changes;
}

} // namespace quav::core::assess
