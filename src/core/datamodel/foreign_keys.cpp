/*
 * Turns key-like column names into references relationships between the tables of a model. The
 * entry point narrows the tables to an optional view, matches their columns against an index of
 * table names, and then writes the matches back as new or extended lines. Key marks are collected
 * during that write and applied last, after the lines are in place. Links travel between these
 * steps as ids and column names, which one element index, built at the start, turns back into
 * positions.
 */
#include "core/datamodel/foreign_keys.hpp"

#include "base/try.hpp"
#include "base/unicode_text.hpp"
#include "core/model/ids.hpp"
#include "core/model/lookup.hpp"
#include "core/model/property_keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace quav::core::datamodel {
namespace {

using model::Column;
using model::CoreError;
using model::CoreResult;
using model::Element;
using model::Model;
using model::Relationship;
using vocabulary::ElementKind;
using vocabulary::RelKind;

struct Table {
    std::string id;
    // Stems are cut from lower-cased column names, so storing the table name in the same form lets
    // the index match by plain string equality.
    std::string lower_name;
};

// One link from a key column to the column it points at, with names in their original letter case.
// It owns its text, so it stays usable after an edit replaces an element's record.
struct Proposal {
    std::string source;
    std::string target;
    std::string source_column;
    std::string target_column;
};

using model::ElementIndex;

// Keeps model order, which later decides the winner when several tables match. The one list
// supplies both sources and targets, so an element dropped here can be at neither end of a link. A
// null `scope` means the whole model, while an empty set lets no table through.
std::vector<Table> table_list(const Model& model, const std::unordered_set<std::string>* scope) {
    std::vector<Table> tables;
    for (const auto& element : model.elements) {
        if (element->columns.empty() || element->kind == ElementKind::pipeline) continue;
        if (scope && !scope->contains(element->id)) continue;
        tables.push_back(Table{element->id, base::to_lower(element->name)});
    }
    return tables;
}

// The part of a lower-cased column name before "_id" or "_key", when something is left.
std::optional<std::string_view> key_stem_of(std::string_view lower) {
    // The result is a view into `lower`, so the caller's string must outlive it. "customer_id" has
    // 11 characters and yields the first 8, "customer".
    if (lower.size() > 3 && lower.ends_with("_id")) return lower.substr(0, lower.size() - 3);
    if (lower.size() > 4 && lower.ends_with("_key")) return lower.substr(0, lower.size() - 4);
    return std::nullopt;
}

// Three separate passes let preference beat column order: a primary key in last place still wins
// over a same-named column in first place. The pointer leads into `target.columns`, and null makes
// the caller drop the link.
const Column* target_column(const Element& target, std::string_view source_column) {
    for (const auto& column : target.columns) {
        if (column.key == model::ColumnKey::primary) return &column;
    }
    for (const auto& column : target.columns) {
        if (base::ascii_equal_ignoring_case(column.name, source_column)) return &column;
    }
    for (const auto& column : target.columns) {
        if (base::ascii_equal_ignoring_case(column.name, "id")) return &column;
    }
    return nullptr;
}

class TableNames {
public:
    // Positions are pushed in rising order, so the list kept for a name shared by several tables
    // starts with the earliest one.
    explicit TableNames(const std::vector<Table>& tables) : tables_(tables) {
        for (std::size_t i = 0; i < tables.size(); ++i) positions_[tables[i].lower_name].push_back(i);
    }

    // The first table in list order, other than `own`, named after any of the stem's forms.
    [[nodiscard]] const Table* target_for(std::string_view stem, std::string_view own) const {
        const std::array<std::string, 5> candidates{
            std::string(stem),
            fmt::format("{}s", stem),
            fmt::format("{}es", stem),
            fmt::format("dim_{}", stem),
            fmt::format("dim_{}s", stem),
        };
        // The order of the candidates gives no priority, only the position in the list does. For
        // the stem "customer", "dim_customer" at position 0 beats "customers" at position 1. The
        // maximum value stands for no match yet.
        std::size_t best = std::numeric_limits<std::size_t>::max();
        for (const auto& name : candidates) {
            const auto found = positions_.find(name);
            if (found == positions_.end()) continue;
            for (std::size_t position : found->second) {
                // Going on instead of giving up lets a second table of the same name be found when
                // the first is the source itself.
                if (tables_[position].id == own) continue;
                best = std::min(best, position);
                break;
            }
        }
        return best == std::numeric_limits<std::size_t>::max() ? nullptr : &tables_[best];
    }

private:
    // A reference, not a copy: the list must outlive this object and stay unchanged, because the
    // stored positions and the returned pointers refer to it.
    const std::vector<Table>& tables_;
    std::unordered_map<std::string, std::vector<std::size_t>> positions_;
};

// Results come in table order and then column order. That order fixes the ids of new lines, the
// order of pairs on a line and which key mark wins.
CoreResult<std::vector<Proposal>> proposals(const Model& model, const std::vector<Table>& tables,
                                            const ElementIndex& elements) {
    const TableNames names(tables);
    std::vector<Proposal> found;
    for (const auto& table : tables) {
        const Element& source = *model.elements[TRY(elements.position_or_error(table.id))];
        for (const auto& column : source.columns) {
            const std::string lower = base::to_lower(column.name);
            const auto stem = key_stem_of(lower);
            // A column already marked foreign goes on, so its link is still found on a later run.
            if (!stem || column.key == model::ColumnKey::primary) continue;
            const Table* target_table = names.target_for(*stem, table.id);
            if (!target_table) continue;
            const Column* to = target_column(*model.elements[TRY(elements.position_or_error(target_table->id))], column.name);
            if (!to) continue;
            found.push_back(Proposal{table.id, target_table->id, column.name, to->name});
        }
    }
    return found;
}

// Adds `pair` to a "columns" value unless one of its pieces already is that pair; false when
// it was there.
bool add_column_pair(std::string& columns, std::string_view pair) {
    std::string_view rest = columns;
    while (true) {
        const auto comma = rest.find(',');
        // Whole pieces are compared, so "a_id>id" is not mistaken for part of "data_id>id". On the
        // last piece `comma` is npos and substr takes all that is left.
        if (rest.substr(0, comma) == pair) return false;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (!columns.empty()) columns += ',';
    columns += pair;
    return true;
}

// The key marks a run sets, gathered per element so that a table with many keys is copied once
// rather than once per key. Within one element they are applied in the order the links came,
// so a column that is both a link's source and another's target keeps the first mark.
class KeyMarks {
public:
    // Slots match positions in `model.elements`, so elements must not be added, removed or
    // reordered between this call and `apply`.
    explicit KeyMarks(std::size_t elements) : pending_(elements) {}

    void add(std::size_t element, std::string column, model::ColumnKey key) {
        pending_[element].push_back(Mark{std::move(column), key});
    }

    // Sets empty keys only: a key someone chose, or an unusual one, is never overwritten.
    // Elements whose marks change nothing keep sharing their records.
    void apply(Model& model) const {
        for (std::size_t index = 0; index < pending_.size(); ++index) {
            const auto& marks = pending_[index];
            if (marks.empty() || !changes(*model.elements[index], marks)) continue;
            model::edit(model.elements[index], [&](Element& element) {
                for (const auto& mark : marks) {
                    const auto column = std::ranges::find(element.columns, mark.column, &Column::name);
                    // Emptiness is tested again here because an earlier mark in this loop may have
                    // just filled the column; this is what makes the first mark stick.
                    if (column != element.columns.end() && column->key.empty()) column->key = mark.key;
                }
            });
        }
    }

private:
    struct Mark {
        std::string column;
        model::ColumnKey key;
    };

    static bool changes(const Element& element, const std::vector<Mark>& marks) {
        return std::ranges::any_of(marks, [&](const Mark& mark) {
            const auto column = std::ranges::find(element.columns, mark.column, &Column::name);
            return column != element.columns.end() && column->key.empty();
        });
    }

    std::vector<std::vector<Mark>> pending_;
};

} // namespace

CoreResult<std::size_t> infer_foreign_keys(Model& model, std::optional<std::string_view> view) {
    std::optional<std::unordered_set<std::string>> scope;
    if (view) {
        const model::View* found = TRY(model::view_or_error(model, *view));
        scope.emplace();
        for (const auto& node : found->nodes) scope->insert(node.element);
    }

    // Positions stay right to the end, because elements are edited in place here while only
    // relationships are added.
    const ElementIndex elements(model);
    const auto tables = table_list(model, scope ? &*scope : nullptr);
    // Every proposal is made before anything changes, so keys marked by this run do not decide
    // which columns it links.
    const std::vector<Proposal> found = TRY(proposals(model, tables, elements));

    std::map<std::pair<std::string, std::string>, std::size_t> lines;
    for (std::size_t i = 0; i < model.relationships.size(); ++i) {
        const Relationship& line = *model.relationships[i];
        // try_emplace keeps the first line when several join the same two tables, so later pairs
        // go to that one. The key is directed: a line from A to B does not serve a link from B to
        // A.
        if (line.kind == RelKind::references) lines.try_emplace({line.source, line.target}, i);
    }

    std::optional<model::IdMaker> ids; // gathered on the first new line only
    KeyMarks marks(model.elements.size());
    std::size_t created = 0;
    for (const auto& proposal : found) {
        const std::string pair = fmt::format("{}>{}", proposal.source_column, proposal.target_column);
        const auto line = lines.find({proposal.source, proposal.target});
        if (line != lines.end()) {
            auto& slot = model.relationships[line->second];
            const auto current = slot->properties.find(model::kColumnPairs);
            std::string columns = current == slot->properties.end() ? std::string() : current->second;
            // The new value is built on a copy and the record is edited only if the pair was
            // missing, so a repeated run leaves the shared record alone.
            if (add_column_pair(columns, pair)) {
                model::edit(slot, [&](Relationship& relationship) {
                    relationship.properties.insert_or_assign(std::string(model::kColumnPairs), std::move(columns));
                });
            }
        } else {
            Relationship relationship;
            if (!ids) ids.emplace(model);
            relationship.id = ids->next(model, "rel");
            relationship.kind = RelKind::references;
            relationship.source = proposal.source;
            relationship.target = proposal.target;
            relationship.properties.emplace(model::kColumnPairs, pair);
            relationship.properties.emplace(model::kInferred, kInferredByNaming);
            // Must come before the push, while size() is still the index the new line will get. A
            // further key between the same tables then joins this line.
            lines.try_emplace({proposal.source, proposal.target}, model.relationships.size());
            model.relationships.push_back(model::share(std::move(relationship)));
            ++created;
        }
        // Runs for existing pairs too, so a key that was left empty on an already linked column is
        // still filled in.
        marks.add(TRY(elements.position_or_error(proposal.source)), proposal.source_column, model::ColumnKey::foreign);
        marks.add(TRY(elements.position_or_error(proposal.target)), proposal.target_column, model::ColumnKey::primary);
    }
    marks.apply(model);
    return created;
}

} // namespace quav::core::datamodel
