// Keys from names. The candidate parents (tables with exactly one key column) are indexed by the
// entity texts a child column can match, so each column looks up its few candidates instead of
// walking every table: a star of thousands of tables would otherwise cost columns x tables.
#include "core/assess/change_detection.hpp"
#include "core/assess/evidence.hpp"
#include "core/assess/naming.hpp"
#include "core/assess/predicates.hpp"
#include "core/assess/scoring.hpp"
#include "core/datamodel/logical_types.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"
#include "core/model/property_lists.hpp"

#include "base/unicode_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

namespace quav::core::assess {

namespace {

// Borrows the table and key column from the model, so it lives only for one detect_star_schema
// call. The key pointer is set from keys[0].column after the table is known to have exactly one
// key.
struct Candidate {
    const model::Element* table = nullptr;
    TableRole role = TableRole::none;
    std::string entity;
    const model::Column* key = nullptr;
    bool declared = false;
};

bool is_hub_or_link(TableRole role) { return role == TableRole::hub || role == TableRole::link; }

bool lineage_feeds(const model::Element& child, const model::Element& parent, const model::Column& key,
                   const model::Column& column) {
    // The child stores its lineage under one property per parent, named by the prefix plus the
    // parent's id, so a parent that feeds nothing has no entry.
    std::string property(model::kLineageColumnsPrefix);
    property += parent.id;
    const auto found = child.properties.find(property);
    if (found == child.properties.end()) return false;
    bool feeds = false;
    model::for_each_column_pair(found->second, model::PairTrim::item, [&](const model::ColumnPair& pair) {
        // In a lineage pair the source is the parent's column and the target is the child's, the
        // reverse of a foreign key pair. Each pair overwrites feeds, so the false returned on a
        // match has to end the walk, or a later pair would wipe the result.
        feeds = base::ascii_equal_ignoring_case(pair.source, key.name) && base::ascii_equal_ignoring_case(pair.target, column.name);
        return !feeds;
    });
    return feeds;
}

} // namespace

Suggestion make_fk_suggestion(const model::Element& source, const model::Column& source_column,
                              const model::Element& target, const model::Column& target_column,
                              std::vector<Evidence> evidence) {
    ColumnIdentity from = column_identity(source_column);
    ColumnIdentity to = column_identity(target_column);
    Suggestion suggestion{
        .id = fmt::format("fk:{}|{}>{}|{}", source.id, from.text, target.id, to.text),
        .kind = SuggestionKind::foreign_key,
        .source = source.id,
        .source_column = source_column.name,
        .target = target.id,
        .target_column = target_column.name,
        .score = 0,
        .tier = Tier::hint,
        .evidence = std::move(evidence),
        .hop = std::nullopt,
        .note = {},
        .source_identity = std::move(from.text),
        .target_identity = std::move(to.text),
    };
    // The zero score and hint tier above are placeholders; rescore replaces them from the
    // evidence, so it has to run after the evidence is in place.
    rescore(suggestion);
    return suggestion;
}

// Works in two passes over the same tables: the first indexes the candidate parents, the second
// looks up each column's entity. The passes can't be merged, because a child may come before its
// parent in ids.
std::vector<Suggestion> detect_star_schema(const model::Model& model, const Rules& rules,
                                           std::span<const std::string> ids, bool lineage) {
    const DeclaredKeys declared = declared_keys(model);
    const model::ElementIndex index(model);
    std::vector<const model::Element*> tables;
    for (const std::string& id : ids) {
        // An id the model doesn't hold is skipped without an error.
        if (const model::Element* table = index.find(id)) tables.push_back(table);
    }

    std::vector<Candidate> candidates;
    // Entity text -> candidate positions, ascending: the table's entity and its key's entity.
    std::unordered_map<std::string, std::vector<std::size_t>> by_entity;
    for (const model::Element* table : tables) {
        const auto keys = key_columns(rules, *table);
        // A table with no key or a composite key can't be a parent here, but the second pass still
        // examines its columns as children.
        if (keys.size() != 1) continue;
        TableName name = table_role(rules, table->name);
        const std::size_t at = candidates.size();
        candidates.push_back(Candidate{table, name.role, name.entity, keys[0].column, keys[0].declared});
        by_entity[name.entity].push_back(at);
        const KeyName key = key_role(rules, keys[0].column->name);
        // The key's entity is indexed as well, so a column can find a table whose own name differs
        // from its key's. The inequality keeps one position from being listed twice under the same
        // text.
        if (!key.entity.empty() && key.entity != name.entity) by_entity[key.entity].push_back(at);
    }

    std::vector<Suggestion> out;
    std::vector<std::size_t> matches;
    for (const model::Element* table : tables) {
        const TableName own = table_role(rules, table->name);
        const auto own_keys = key_columns(rules, *table);
        for (const model::Column& column : table->columns) {
            const KeyName child = key_role(rules, column.name);
            // A bare "id" has a role but an empty entity, so it names no parent to look up.
            if (child.role == KeyRole::none || child.entity.empty()) continue;
            const auto found = by_entity.find(child.entity);
            if (found == by_entity.end()) continue;
            // Copied because the sort and erase below change it, while the index entry must stay
            // intact for later columns. Ascending positions keep a column's suggestions in the
            // order of ids.
            matches = found->second;
            std::ranges::sort(matches);
            matches.erase(std::unique(matches.begin(), matches.end()), matches.end());
            const bool own_key = std::ranges::any_of(own_keys, [&](const KeyColumn& k) { return k.column->name == column.name; });
            for (const std::size_t at : matches) {
                const Candidate& parent = candidates[at];
                if (parent.table->id == table->id) continue;
                // Full lineage coverage in either direction rules the pair out. This applies even
                // when the lineage argument is false, as that only controls the lineage evidence
                // further down.
                if (lineage_covers_all_columns(*table, parent.table->id) ||
                    lineage_covers_all_columns(*parent.table, table->id)) {
                    continue;
                }
                // A column that is its own table's key, or part of a declared composite key, is
                // not proposed as a foreign key.
                if (own_key) continue;
                // The lookup must build its key the way declared_keys does: lower-case column, ids
                // unchanged. The target column is not part of it, so one declared reference from
                // this column to the parent suppresses the suggestion whichever parent column it
                // names.
                if (declared.contains(DeclaredKey{table->id, base::to_lower(column.name), parent.table->id})) continue;
                const model::Column& key = *parent.key;
                std::vector<Evidence> evidence;
                evidence.push_back(Evidence{"name", 0.25,
                                            fmt::format("{} matches {}.{} after normalising (stem '{}')", column.name,
                                                        parent.table->name, key.name, child.entity)});
                // A declared key weighs twice as much as one inferred from a modelling pattern. An
                // inferred key in a table with another role adds no evidence here, but the
                // candidate stays.
                if (parent.declared) {
                    evidence.push_back(Evidence{"target_key", 0.4,
                                                fmt::format("{}.{} is the declared primary key", parent.table->name,
                                                            key.name)});
                } else if (is_hub_or_link(parent.role) || parent.role == TableRole::dimension) {
                    evidence.push_back(Evidence{"target_key", 0.2,
                                                fmt::format("{}.{} is the table's key by its modelling pattern",
                                                            parent.table->name, key.name)});
                }
                // Hash keys are tested first, so a hash column in a fact never earns the star
                // schema evidence. A fact accepts both business and surrogate keys, while the
                // snowflake case needs a surrogate.
                if (child.role == KeyRole::hash) {
                    if ((own.role == TableRole::link || own.role == TableRole::satellite) && is_hub_or_link(parent.role)) {
                        evidence.push_back(make_evidence("pattern", "data vault: hub hash key used in a link or satellite"));
                    }
                } else if (own.role == TableRole::fact && parent.role == TableRole::dimension) {
                    evidence.push_back(make_evidence("pattern", "star schema: dimension key used in a fact"));
                } else if (own.role == TableRole::dimension && child.role == KeyRole::surrogate &&
                           parent.role == TableRole::dimension) {
                    evidence.push_back(make_evidence("pattern", "snowflaked dimension key"));
                }
                // If either type is missing, the candidate is kept with no type evidence; a known
                // mismatch below drops it altogether.
                if (!column.data_type.empty() && !key.data_type.empty()) {
                    const std::string_view child_type = datamodel::infer_logical_type(column.data_type);
                    const std::string_view key_type = datamodel::infer_logical_type(key.data_type);
                    bool width_decided = false;
                    // Hash keys are compared by width because one hash may be stored as text or
                    // bytes: char(32) and binary(16) both measure 32, while char(32) against
                    // char(64) is rejected. Equal widths count as evidence here only if
                    // rules.hash_widths lists them.
                    if (child.role == KeyRole::hash) {
                        const auto child_width = type_length(column.data_type);
                        const auto key_width = type_length(key.data_type);
                        if (child_width && key_width && *child_width != *key_width) continue;
                        if (child_width && key_width && std::ranges::find(rules.hash_widths, *child_width) !=
                                                            rules.hash_widths.end()) {
                            evidence.push_back(
                                Evidence{"type", 0.1, fmt::format("same {}-character hash width", *child_width)});
                            width_decided = true;
                        }
                    } else if (child_type != key_type) {
                        continue;
                    }
                    // Reached by a hash key whose width settled nothing, for example when one type
                    // has no length. Equal logical types then still count, but different ones
                    // don't reject. The flag prevents a second type entry.
                    if (!width_decided && child_type == key_type) {
                        evidence.push_back(Evidence{"type", 0.1, fmt::format("both {}", child_type)});
                    }
                }
                if (lineage && lineage_feeds(*table, *parent.table, key, column)) {
                    evidence.push_back(Evidence{"lineage", 0.7,
                                                fmt::format("column lineage: {}.{} feeds {}", parent.table->name,
                                                            key.name, column.name)});
                }
                out.push_back(make_fk_suggestion(*table, column, *parent.table, key, std::move(evidence)));
            }
        }
    }
    return out;
}

} // namespace quav::core::assess
