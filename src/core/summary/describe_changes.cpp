#include "core/summary/describe_changes.hpp"

#include "base/shares.hpp"
#include "base/unicode_text.hpp"
#include "core/validate/flat_index.hpp"
#include "core/vocabulary/element_kind.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quav::core::summary {

namespace {

using model::Column;
using model::Element;
using model::Model;

constexpr std::string_view kStaleTag = "stale";

// The elements of one model by id, in id order, a repeated id under its later element, as every
// other id look-up of a comparison takes it. A sorted list, sorted a share on each core: an ordered
// map of a code scan's 111,000 elements took a node for each and held one thread for 40 ms.
class ElementsById {
public:
    using Entry = std::pair<std::string_view, const Element*>;
    using const_iterator = std::vector<Entry>::const_iterator;

    explicit ElementsById(const Model& model) {
        const std::size_t count = model.elements.size();
        std::vector<std::pair<Entry, std::size_t>> sorted(count);
        // Each share sorted on its own, then the sorted runs merged in pairs; the position breaks
        // ties, so that the last of a repeated id is the one kept.
        const auto at = [&sorted](std::size_t i) { return sorted.begin() + static_cast<std::ptrdiff_t>(i); };
        std::vector<std::size_t> runs;
        std::mutex runs_mutex;
        base::in_shares(count, kSortedInShares, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) sorted[i] = {{model.elements[i]->id, model.elements[i].get()}, i};
            std::sort(at(from), at(to), by_id_then_place);
            const std::lock_guard lock(runs_mutex);
            runs.push_back(from);
        });
        std::ranges::sort(runs);
        runs.push_back(count);
        while (runs.size() > 2) {
            std::vector<std::size_t> merged;
            for (std::size_t r = 0; r + 2 < runs.size(); r += 2) {
                std::inplace_merge(at(runs[r]), at(runs[r + 1]), at(runs[r + 2]), by_id_then_place);
                merged.push_back(runs[r]);
            }
            if (runs.size() % 2 == 0) merged.push_back(runs[runs.size() - 2]);
            merged.push_back(count);
            runs = std::move(merged);
        }
        entries_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (i + 1 < count && sorted[i + 1].first.first == sorted[i].first.first) continue;
            entries_.push_back(sorted[i].first);
        }
    }

    [[nodiscard]] const_iterator find(std::string_view id) const {
        const auto at = std::ranges::lower_bound(entries_, id, {}, &Entry::first);
        return at != entries_.end() && at->first == id ? at : entries_.end();
    }
    [[nodiscard]] bool contains(std::string_view id) const { return find(id) != entries_.end(); }
    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] const Entry& operator[](std::size_t at) const { return entries_[at]; }
    [[nodiscard]] const_iterator begin() const { return entries_.begin(); }
    [[nodiscard]] const_iterator end() const { return entries_.end(); }

private:
    static constexpr std::size_t kSortedInShares = 20'000;

    static bool by_id_then_place(const std::pair<Entry, std::size_t>& a, const std::pair<Entry, std::size_t>& b) {
        return a.first.first != b.first.first ? a.first.first < b.first.first : a.second < b.second;
    }

    std::vector<Entry> entries_;
};

ElementsById index_by_id(const Model& model) { return ElementsById(model); }

bool is_stale(const Element& element) { return std::ranges::find(element.tags, kStaleTag) != element.tags.end(); }

// The parent's name on its own side, else its id; empty for no parent.
std::string parent_name(const Element& element, const ElementsById& side) {
    if (!element.parent) return {};
    auto found = side.find(*element.parent);
    return found == side.end() ? *element.parent : found->second->name;
}

struct ElementChange {
    std::string detail;
    std::vector<FieldChange> fields;
};

ElementChange element_change(const Element& before, const Element& after, const ElementsById& old_elements,
                             const ElementsById& new_elements) {
    std::vector<std::string> reasons;
    ElementChange change;
    const auto field = [&](std::string_view label, std::string was, std::string now) {
        change.fields.push_back(FieldChange{std::string(label), std::move(was), std::move(now)});
    };
    if (before.name != after.name) {
        reasons.push_back(fmt::format("renamed from {}", before.name));
        field("Name", before.name, after.name);
    }
    if (before.kind != after.kind) {
        reasons.push_back(fmt::format("now a {}", vocabulary::element_kind_label(after.kind)));
        field("Kind", std::string(vocabulary::element_kind_label(before.kind)),
              std::string(vocabulary::element_kind_label(after.kind)));
    }
    if (before.parent != after.parent) {
        reasons.emplace_back("moved");
        field("Parent", parent_name(before, old_elements), parent_name(after, new_elements));
    }
    if (before.technology != after.technology) {
        reasons.emplace_back("technology changed");
        field("Technology", before.technology, after.technology);
    }
    if (before.description != after.description) {
        reasons.emplace_back("description changed");
        field("Description", before.description, after.description);
    }
    change.detail = fmt::format("{}", fmt::join(reasons, ", "));
    return change;
}

using ColumnsByName = std::map<std::string, const Column*>;

ColumnsByName columns_by_lower_name(const std::vector<Column>& columns) {
    ColumnsByName index;
    for (const auto& column : columns) index[base::to_lower(column.name)] = &column;
    return index;
}

void compare_columns(const Element& before, const Element& after, std::vector<ColumnChange>& out) {
    if (before.columns == after.columns) return;
    ColumnsByName old_columns = columns_by_lower_name(before.columns);
    ColumnsByName new_columns = columns_by_lower_name(after.columns);
    auto change = [&](const Column& column, ColumnChangeKind kind, std::string from = {}, std::string to = {}) {
        out.push_back(ColumnChange{after.id, after.name, column.name, kind, std::move(from), std::move(to)});
    };
    for (const auto& [name, column] : new_columns) {
        auto old = old_columns.find(name);
        if (old == old_columns.end()) {
            change(*column, ColumnChangeKind::added);
            continue;
        }
        const Column& was = *old->second;
        if (!base::ascii_equal_ignoring_case(was.data_type, column->data_type)) {
            change(*column, ColumnChangeKind::type_changed, was.data_type, column->data_type);
        }
        if (was.nullable && !column->nullable) change(*column, ColumnChangeKind::now_required);
        if (!was.nullable && column->nullable) change(*column, ColumnChangeKind::now_nullable);
    }
    for (const auto& [name, column] : old_columns) {
        if (!new_columns.contains(name)) change(*column, ColumnChangeKind::removed);
    }
}

using RelationshipKey = std::tuple<std::string_view, std::string_view, vocabulary::RelKind>;

// The lines of one model by their keys, each key under the first line that holds it, in a flat
// index of positions that reads a key from its line when the hashes agree: a set of the keys of a
// code scan's million lines took a node of 80 bytes for each and most of the comparison's time.
struct LineKeys {
    const model::SharedList<model::Relationship>* lines = nullptr;
    using Stored = std::uint32_t;
    using Asked = RelationshipKey;
    using Tag = std::uint64_t;
    static constexpr std::size_t kFullQuarters = 2;
    [[nodiscard]] RelationshipKey asked(std::uint32_t position) const {
        const model::Relationship& line = *(*lines)[position];
        return {line.source, line.target, line.kind};
    }
    [[nodiscard]] std::uint64_t hash(const RelationshipKey& key) const {
        const std::hash<std::string_view> text_hash;
        return (text_hash(std::get<0>(key)) * 31 + text_hash(std::get<1>(key))) * 31 +
               static_cast<std::uint64_t>(std::get<2>(key));
    }
};
using LineKeyIndex = validate::BasicFlatIndex<LineKeys>;

// From this many lines on, their keys are hashed on several threads.
constexpr std::size_t kLinesHashedInShares = 50'000;

// The keys are hashed a share on each core and stored in the lines' order, each store's slot
// fetched a few stores ahead: on one thread the million lines of a code scan each read their
// record and ends to be hashed and then waited on a cache miss in the index.
LineKeyIndex relationship_keys(const Model& model) {
    const std::size_t count = model.relationships.size();
    LineKeyIndex keys(count, LineKeys{.lines = &model.relationships});
    const LineKeys read{.lines = &model.relationships};
    const std::vector<std::uint64_t> hashes = keys.hashes_in_shares(
        count, kLinesHashedInShares, [&read](std::size_t i) { return read.asked(static_cast<std::uint32_t>(i)); });
    constexpr std::size_t kFetchAhead = 16;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kFetchAhead < count) keys.prefetch(hashes[i + kFetchAhead]);
        const auto at = static_cast<std::uint32_t>(i);
        static_cast<void>(keys.try_emplace_hashed(at, hashes[i], at));
    }
    return keys;
}

// How many keys both sides hold, found from the side before, each key at the first line holding
// it: a first import of a large tree has no lines before, and its million never need a look-up.
std::uint64_t keys_in_both(const Model& before, const LineKeyIndex& old_keys, const LineKeyIndex& new_keys) {
    std::uint64_t both = 0;
    for (std::size_t i = 0; i < before.relationships.size() && new_keys.size() != 0; ++i) {
        const model::Relationship& line = *before.relationships[i];
        const RelationshipKey key{line.source, line.target, line.kind};
        if (old_keys.find(key) == i && new_keys.find(key) != LineKeyIndex::kAbsent) ++both;
    }
    return both;
}

// The name of an end on its own side, else its id.
std::string end_name(std::string_view id, const ElementsById& side) {
    auto found = side.find(id);
    return found == side.end() ? std::string(id) : found->second->name;
}

ChangedRelationship describe_relationship(std::string_view change, const model::Relationship& rel,
                                          const ElementsById& side) {
    ChangedRelationship entry;
    entry.change = change;
    entry.id = rel.id;
    entry.source = rel.source;
    entry.source_name = end_name(rel.source, side);
    entry.target = rel.target;
    entry.target_name = end_name(rel.target, side);
    entry.label = rel.label.empty() ? std::string(vocabulary::rel_kind_label(rel.kind)) : rel.label;
    return entry;
}

// Which lines of `after` have a key `old_keys` does not hold (1), with their ids appended to `ids`
// in the lines' order: found and copied a share of the lines on each core, where one thread read
// each of a first import's million line records and copied its id in turn.
std::vector<std::uint8_t> lines_with_new_keys(const Model& after, const LineKeyIndex& old_keys,
                                              std::vector<std::string>& ids) {
    const std::size_t count = after.relationships.size();
    std::vector<std::uint8_t> new_key(count, 1);
    if (old_keys.size() != 0) {
        base::in_shares(count, kLinesHashedInShares, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                const model::Relationship& rel = *after.relationships[i];
                new_key[i] = old_keys.find({rel.source, rel.target, rel.kind}) == LineKeyIndex::kAbsent ? 1 : 0;
            }
        });
    }
    std::vector<std::uint32_t> place(count);
    auto next = static_cast<std::uint32_t>(ids.size());
    for (std::size_t i = 0; i < count; ++i) {
        place[i] = next;
        next += new_key[i];
    }
    ids.resize(next);
    base::in_shares(count, kLinesHashedInShares, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (new_key[i] != 0) ids[place[i]] = after.relationships[i]->id;
    });
    return new_key;
}

// Lines are counted by their ends and kind, so that one an import made again under a new id is
// the same line. Named, each line is paired with one of its key on the other side, the one of
// the same id first; a line left without a partner is named as added or removed even where its
// key still has others, so that a second message between one pair is not lost in the list.
void compare_relationships(const Model& before, const Model& after, const ElementsById& old_elements,
                           const ElementsById& new_elements, AddedLines added_lines, Diff& diff) {
    const LineKeyIndex old_keys = relationship_keys(before);
    const LineKeyIndex new_keys = relationship_keys(after);
    const std::uint64_t both = keys_in_both(before, old_keys, new_keys);
    diff.relationships_added += new_keys.size() - both;
    diff.relationships_removed += old_keys.size() - both;
    const auto key_of = [](const model::Relationship& rel) {
        return RelationshipKey{rel.source, rel.target, rel.kind};
    };

    std::map<RelationshipKey, std::vector<std::size_t>> old_of_key;
    std::map<std::string_view, std::size_t> old_by_id;
    for (std::size_t i = 0; i < before.relationships.size(); ++i) {
        old_of_key[key_of(*before.relationships[i])].push_back(i);
        old_by_id[before.relationships[i]->id] = i;
    }
    std::vector<bool> paired(before.relationships.size(), false);
    std::vector<std::optional<std::size_t>> partner(after.relationships.size());
    // A first import has no lines before to pair with: its million lines are not read for it.
    const bool any_before = !before.relationships.empty();
    for (std::size_t i = 0; any_before && i < after.relationships.size(); ++i) {
        const auto& rel = *after.relationships[i];
        auto same = old_by_id.find(rel.id);
        if (same != old_by_id.end() && !paired[same->second] &&
            key_of(*before.relationships[same->second]) == key_of(rel)) {
            paired[same->second] = true;
            partner[i] = same->second;
        }
    }
    for (std::size_t i = 0; any_before && i < after.relationships.size(); ++i) {
        if (partner[i]) continue;
        auto candidates = old_of_key.find(key_of(*after.relationships[i]));
        if (candidates == old_of_key.end()) continue;
        for (std::size_t j : candidates->second)
            if (!paired[j]) {
                paired[j] = true;
                partner[i] = j;
                break;
            }
    }

    // Every line without a partner is named, and only such a line can have a key that is new: a
    // first import of a large tree names each of its lines here, and lists grown by doubling
    // would leave each earlier list's room behind, a third again of the final list.
    const auto unpartnered = static_cast<std::size_t>(std::ranges::count_if(partner, [](const auto& p) { return !p; }));
    const auto unpaired = static_cast<std::size_t>(std::ranges::count(paired, false));
    diff.relationships.reserve(added_lines == AddedLines::named ? unpartnered + unpaired : unpaired);
    const std::vector<std::uint8_t> new_key = lines_with_new_keys(after, old_keys, diff.relationship_ids_added);
    for (std::size_t i = 0; i < after.relationships.size(); ++i) {
        const auto& rel = *after.relationships[i];
        // A line with a new key has no partner: named by its id alone, it is done.
        if (new_key[i] != 0 && added_lines == AddedLines::by_id) continue;
        if (!partner[i]) {
            diff.relationships.push_back(describe_relationship("added", rel, new_elements));
            continue;
        }
        const auto& was = *before.relationships[*partner[i]];
        std::vector<FieldChange> fields;
        if (was.label != rel.label) fields.push_back({"Label", was.label, rel.label});
        if (was.technology != rel.technology) fields.push_back({"Technology", was.technology, rel.technology});
        if (fields.empty()) continue;
        ChangedRelationship entry = describe_relationship("changed", rel, new_elements);
        std::vector<std::string> reasons;
        for (const auto& field : fields) reasons.push_back(fmt::format("{} changed", base::to_lower(field.field)));
        entry.detail = fmt::format("{}", fmt::join(reasons, ", "));
        entry.fields = std::move(fields);
        diff.relationships.push_back(std::move(entry));
    }
    for (std::size_t j = 0; j < before.relationships.size(); ++j)
        if (!paired[j])
            diff.relationships.push_back(describe_relationship("removed", *before.relationships[j], old_elements));
}

// The breaking analysis runs on `before`: what was removed lives only there.
class BreakingAnalysis {
public:
    BreakingAnalysis(const Model& before, const LineageTracer& trace) : before_(before), trace_(trace) {}

    void impact_entry(const Element& element, std::optional<std::string> column, std::string reason,
                      std::vector<BreakingChange>& out) {
        if (!trace_ || budget_ == 0) return;
        --budget_;
        std::optional<std::string_view> traced_column;
        if (column) traced_column = *column;
        LineageImpact impact = trace_(before_, element.id, traced_column);
        if (impact.affected.empty()) return;
        out.push_back(BreakingChange{element.id, element.name, std::move(column), std::move(reason),
                                     std::move(impact.affected), std::move(impact.critical)});
    }

private:
    const Model& before_;
    const LineageTracer& trace_;
    std::size_t budget_ = kBreakingTraceBudget;
};

void find_breaking(const Model& before, const std::vector<const Element*>& removed, Diff& diff,
                   const LineageTracer& trace) {
    if (!trace) return;
    BreakingAnalysis analysis(before, trace);
    std::unordered_set<std::string_view> removed_ids;
    for (const Element* element : removed) removed_ids.insert(element->id);
    // A removed container speaks for what it held: tracing each of its tables again would only
    // repeat the same impact and spend the budget.
    for (const Element* element : removed) {
        if (element->parent && removed_ids.contains(*element->parent)) continue;
        analysis.impact_entry(*element, std::nullopt,
                              fmt::format("{} removed", vocabulary::element_kind_label(element->kind)), diff.breaking);
    }
    ElementsById before_index = index_by_id(before);
    for (const auto& change : diff.columns) {
        std::string reason;
        if (change.change == ColumnChangeKind::type_changed) {
            reason = fmt::format("type changed from {} to {}", change.from, change.to);
        } else if (change.change == ColumnChangeKind::removed) {
            reason = "column removed";
        } else {
            continue;
        }
        auto table = before_index.find(change.table);
        if (table == before_index.end()) continue;
        // The record names the table as it is now; the trace runs where the column lived.
        Element named = *table->second;
        named.name = change.table_name;
        analysis.impact_entry(named, change.column, std::move(reason), diff.breaking);
    }
}

} // namespace

ChangedElement describe_element(const Element& element, std::string detail) {
    return ChangedElement{element.id, element.name, std::string(vocabulary::element_kind_label(element.kind)),
                          std::move(detail)};
}

namespace {

// From this many elements on, the ones added are found and named a share on each core.
constexpr std::size_t kNamedInShares = 20'000;

// Each element of `new_elements` (in its order) beside its element of the same id before, none
// for an added one; the added ones are named in `added`, in id order. A first import names each
// of its 111,000 elements here, three texts apiece, which held one thread for 50 ms.
std::vector<const Element*> added_elements(const ElementsById& old_elements, const ElementsById& new_elements,
                                           std::vector<ChangedElement>& added) {
    const std::size_t count = new_elements.size();
    std::vector<const Element*> had(count);
    base::in_shares(count, kNamedInShares, [&](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; ++at) {
            const auto old = old_elements.find(new_elements[at].first);
            had[at] = old == old_elements.end() ? nullptr : old->second;
        }
    });
    std::vector<std::uint32_t> place(count);
    auto next = static_cast<std::uint32_t>(added.size());
    for (std::size_t at = 0; at < count; ++at) {
        place[at] = next;
        next += had[at] == nullptr ? 1 : 0;
    }
    added.resize(next);
    base::in_shares(count, kNamedInShares, [&](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; ++at)
            if (had[at] == nullptr) added[place[at]] = describe_element(*new_elements[at].second, {});
    });
    return had;
}

} // namespace

// Each view both sides hold, box by box: moved, resized, and added or removed where the element
// itself stays (a new or deleted element is named among the elements), each named after the
// element on the side that has it.
void compare_views(const Model& before, const Model& after, const ElementsById& old_elements,
                   const ElementsById& new_elements, Diff& diff) {
    std::unordered_map<std::string_view, const model::View*> old_views;
    for (const auto& view : before.views) old_views.try_emplace(view->id, view.get());
    const auto name_in = [](const ElementsById& side, std::string_view id) {
        auto found = side.find(id);
        return found == side.end() ? std::string(id) : found->second->name;
    };
    for (const auto& view : after.views) {
        auto found = old_views.find(view->id);
        if (found == old_views.end() || found->second == view.get() || found->second->nodes == view->nodes) continue;
        std::unordered_map<std::string_view, const model::Node*> had;
        for (const auto& node : found->second->nodes) had.try_emplace(node.element, &node);
        std::unordered_set<std::string_view> has;
        ChangedView changed{view->id, view->name, {}};
        for (const auto& node : view->nodes) {
            if (!has.insert(node.element).second) continue;
            auto old = had.find(node.element);
            const std::string name = name_in(new_elements, node.element);
            if (old == had.end()) {
                // A new element's box is named with the element, among what was added.
                if (old_elements.contains(node.element)) changed.changes.push_back(fmt::format("added {}", name));
            } else if (old->second->x != node.x || old->second->y != node.y) {
                changed.changes.push_back(fmt::format("moved {}", name));
            } else if (old->second->w != node.w || old->second->h != node.h) {
                changed.changes.push_back(fmt::format("resized {}", name));
            }
        }
        for (const auto& node : found->second->nodes)
            if (!has.contains(node.element) && has.insert(node.element).second && new_elements.contains(node.element))
                changed.changes.push_back(fmt::format("removed {}", name_in(old_elements, node.element)));
        if (!changed.changes.empty()) diff.views.push_back(std::move(changed));
    }
}

Diff describe_changes(const Model& before, const Model& after, const LineageTracer& trace, AddedLines added_lines) {
    Diff diff;
    // A re-sync that found nothing new leaves a model sharing every record with the one before,
    // which the comparison tells by pointers; indexing both by id would take longer than the merge.
    if (before == after) return diff;
    ElementsById old_elements = index_by_id(before);
    ElementsById new_elements = index_by_id(after);

    std::vector<const Element*> became_stale;
    const std::vector<const Element*> had = added_elements(old_elements, new_elements, diff.added);
    for (std::size_t at = 0; at < new_elements.size(); ++at) {
        if (had[at] == nullptr) continue;
        const Element* element = new_elements[at].second;
        const Element& was = *had[at];
        // A re-import tags what its source no longer returns: for the reader that element is
        // gone, whatever else the import touched on it.
        if (!is_stale(was) && is_stale(*element)) {
            became_stale.push_back(&was);
            continue;
        }
        if (ElementChange change = element_change(was, *element, old_elements, new_elements); !change.detail.empty()) {
            ChangedElement entry = describe_element(*element, std::move(change.detail));
            entry.fields = std::move(change.fields);
            diff.changed.push_back(std::move(entry));
        }
        compare_columns(was, *element, diff.columns);
    }

    std::vector<const Element*> removed = became_stale;
    for (const auto& [id, element] : old_elements) {
        if (!new_elements.contains(id)) removed.push_back(element);
    }
    for (const Element* element : removed) diff.removed.push_back(describe_element(*element, {}));

    compare_relationships(before, after, old_elements, new_elements, added_lines, diff);
    compare_views(before, after, old_elements, new_elements, diff);
    find_breaking(before, removed, diff, trace);
    return diff;
}

std::string count_changes(const Diff& diff) {
    std::vector<std::string> parts;
    auto part = [&](std::uint64_t count, std::string_view word) {
        if (count != 0) parts.push_back(fmt::format("{} {}", count, word));
    };
    part(diff.added.size(), "added");
    part(diff.removed.size(), "removed");
    part(diff.changed.size(), "changed");
    part(diff.columns.size(), diff.columns.size() == 1 ? "column change" : "column changes");
    // The counts go by the lines' ends; a line added or removed beside others between the same
    // pair is only in the named list, and counts from there.
    auto named = [&](std::string_view change) {
        return static_cast<std::uint64_t>(std::ranges::count(diff.relationships, change, &ChangedRelationship::change));
    };
    // A line left to its id (AddedLines::by_id) is among the added ones without being named.
    std::unordered_set<std::string_view> named_added;
    for (const auto& entry : diff.relationships)
        if (entry.change == "added") named_added.insert(entry.id);
    const auto left_to_ids = static_cast<std::uint64_t>(std::ranges::count_if(
        diff.relationship_ids_added, [&](const std::string& id) { return !named_added.contains(id); }));
    part(std::max(diff.relationships_added, named_added.size() + left_to_ids), "new links");
    part(std::max(diff.relationships_removed, named("removed")), "links gone");
    part(named("changed"), "links changed");
    part(diff.views.size(), diff.views.size() == 1 ? "view rearranged" : "views rearranged");
    if (parts.empty()) return "No changes";
    std::string line = fmt::format("{}", fmt::join(parts, ", "));
    if (!diff.breaking.empty()) line += fmt::format(" ({} breaking)", diff.breaking.size());
    return line;
}

} // namespace quav::core::summary
