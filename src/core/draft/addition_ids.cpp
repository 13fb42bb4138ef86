/*
 * Builds a copy of a draft in which an added item whose id now belongs to a different item in the
 * current model carries a fresh id. Indexes of base and current decide which draft items clash,
 * and the decisions gather in one map from old id to new. Only then does a second pass rewrite ids
 * and references over a clone of the draft. The passes must keep that order: a reference can come
 * before the item it names, so it can be renamed only once the map is complete.
 */
#include "core/draft/addition_ids.hpp"
#include "core/model/property_keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quav::core::draft {

namespace {

using model::Model;

using model::kPointsPrefix;

// The prefix and number of an id the counter made ("app-12"), if it has that form.
struct CounterId {
    std::string_view prefix;
    std::uint64_t number = 0;
};

// Splits at the last dash, so "my-app-12" gives the prefix "my-app" and the number 12, while
// "app-", "-12" and "app-1x" give nothing. A number too large for 64 bits fails in from_chars and
// gives nothing either.
std::optional<CounterId> counter_id(std::string_view id) {
    std::size_t dash = id.rfind('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == id.size()) return std::nullopt;
    std::string_view digits = id.substr(dash + 1);
    if (!std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    CounterId parsed{id.substr(0, dash)};
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed.number);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return parsed;
}

// Every id a model hands out from its counter, by the list that holds it. The list matters:
// an equal record under the same id in the same list is one item both sides added alike.
enum class List : std::uint8_t { element, relationship, view, run };

// The keys borrow the id strings of the indexed records and the pointers refer to those records,
// so the model must outlive the index and keep its records in place meanwhile.
struct IdIndex {
    std::unordered_map<std::string_view, List> list_of;
    std::unordered_map<std::string_view, const void*> record_of;
};

template <class T>
void index_list(const model::SharedList<T>& items, List list, IdIndex& index) {
    for (const auto& item : items) {
        // With a duplicate id the later item overwrites the earlier one in both maps, which keeps
        // the list and the record in step.
        index.list_of[item->id] = list;
        index.record_of[item->id] = item.get();
    }
}

IdIndex index_ids(const Model& model) {
    IdIndex index;
    index_list(model.elements, List::element, index);
    index_list(model.relationships, List::relationship, index);
    index_list(model.views, List::view, index);
    for (const auto& run : model.assessments.runs) {
        index.list_of[run->id] = List::run;
        index.record_of[run->id] = run.get();
    }
    return index;
}

// The id must be present in `current`, since `at` throws otherwise. The list is compared first
// because it alone tells what type the untyped pointer has; casting before that check could read a
// view as an element.
template <class T>
bool same_item(const IdIndex& current, std::string_view id, List list, const T& item) {
    if (current.list_of.at(id) != list) return false;
    return *static_cast<const T*>(current.record_of.at(id)) == item;
}

class Renumbering {
public:
    // Numbering goes on from the larger counter: with the model at 14 and the draft at 12, the
    // first number tried is 15. `taken_` copies the ids, because the index made for each turn of
    // the loop is gone afterwards.
    Renumbering(const Model& base, const Model& draft, const Model& current)
        : base_(index_ids(base)), current_(index_ids(current)), base_counter_(base.next_id),
          counter_(std::max(current.next_id, draft.next_id)) {
        for (const Model* model : {&base, &draft, &current}) {
            for (const auto& [id, list] : index_ids(*model).list_of) taken_.emplace(id);
        }
    }

    // Items are skipped when base already has the id, when the model does not use it, or when the
    // model holds an equal record in the same list. With base at 10 and both sides at 12, a draft
    // "app-11" that differs from the model's "app-11" becomes "app-13".
    template <class T>
    void consider(const T& item, List list) {
        if (renamed_.contains(item.id) || base_.list_of.contains(item.id)) return;
        if (!current_.list_of.contains(item.id) || same_item(current_, item.id, list, item)) return;
        auto parsed = counter_id(item.id);
        // Numbers up to the base's counter were handed out before the two sides parted.
        if (!parsed || parsed->number <= base_counter_) return;
        std::string fresh;
        // An id from outside the counter can have the same form with a higher number, so being
        // above both counters does not prove an id free.
        do {
            ++counter_;
            fresh = fmt::format("{}-{}", parsed->prefix, counter_);
        } while (taken_.contains(fresh));
        taken_.insert(fresh);
        renamed_.emplace(item.id, std::move(fresh));
    }

    [[nodiscard]] bool empty() const { return renamed_.empty(); }
    [[nodiscard]] std::uint64_t counter() const { return counter_; }

    // Renames `id` in place when it is one of the renumbered ids; true when it did.
    bool rename(std::string& id) const {
        // A fresh id is never a key here, because the keys are draft ids and those were all in
        // `taken_` when it was chosen. Renaming an id twice therefore changes nothing more.
        auto found = renamed_.find(id);
        if (found == renamed_.end()) return false;
        id = found->second;
        return true;
    }

private:
    IdIndex base_;
    IdIndex current_;
    std::uint64_t base_counter_;
    std::uint64_t counter_;
    std::unordered_set<std::string> taken_;
    std::unordered_map<std::string, std::string> renamed_;
};

// Rewrites a record only when something in it changes, so untouched records stay shared.
template <class T, class Change>
void rewrite_all(model::SharedList<T>& items, Change change) {
    for (auto& slot : items) {
        T copy = *slot;
        // `change` works on a copy that is dropped when it returns false, so it must report true
        // for any edit it makes.
        if (change(copy)) slot = model::share(std::move(copy));
    }
}

bool rename_points(base::json::TextMap& properties, const Renumbering& renumbering) {
    std::vector<std::pair<std::string, std::string>> moved;
    // The keys are sorted, so those with the prefix lie together and the walk can stop at the
    // first one without it. Renamed entries wait in `moved`, so that the walk meets only the
    // original keys.
    for (auto it = properties.lower_bound(kPointsPrefix);
         it != properties.end() && it->first.starts_with(kPointsPrefix);) {
        std::string relationship = it->first.substr(kPointsPrefix.size());
        if (!renumbering.rename(relationship)) {
            ++it;
            continue;
        }
        moved.emplace_back(fmt::format("{}{}", kPointsPrefix, relationship), std::move(it->second));
        it = properties.erase(it);
    }
    for (auto& [key, value] : moved) properties.insert_or_assign(std::move(key), std::move(value));
    return !moved.empty();
}

bool rename_run_property(model::BoxedTextMap& properties, const Renumbering& renumbering) {
    const auto run = properties.find(model::kAssessRun);
    if (run == properties.end()) return false;
    std::string renamed = run->second;
    if (!renumbering.rename(renamed)) return false;
    properties.insert_or_assign(model::kAssessRun, renamed);
    return true;
}

void apply_renumbering(Model& draft, const Renumbering& renumbering) {
    rewrite_all(draft.elements, [&](model::Element& element) {
        bool changed = renumbering.rename(element.id);
        if (element.parent) changed |= renumbering.rename(*element.parent);
        return changed;
    });
    rewrite_all(draft.relationships, [&](model::Relationship& rel) {
        // The `|=` runs its right side even when `changed` is already true. A short-circuiting
        // `||` would stop at the first renamed id and leave the line's other ends on the old ones.
        bool changed = renumbering.rename(rel.id);
        changed |= renumbering.rename(rel.source);
        changed |= renumbering.rename(rel.target);
        changed |= rename_run_property(rel.properties, renumbering);
        return changed;
    });
    rewrite_all(draft.views, [&](model::View& view) {
        bool changed = renumbering.rename(view.id);
        for (auto& node : view.nodes) changed |= renumbering.rename(node.element);
        changed |= rename_points(view.properties, renumbering);
        return changed;
    });
    for (auto& slot : draft.assessments.runs) {
        std::string id = slot->id;
        std::optional<std::string> previous = slot->previous;
        bool changed = renumbering.rename(id);
        if (previous) changed |= renumbering.rename(*previous);
        // A run keeps a snapshot of every table in its scope: copy it only when an id moved.
        if (!changed) continue;
        model::edit(slot, [&](model::Run& run) {
            run.id = std::move(id);
            run.previous = std::move(previous);
        });
    }
    for (auto& decision : draft.assessments.decisions) renumbering.rename(decision.run);
    // Moves the counter to the last number handed out, so that later additions to this copy do not
    // repeat a fresh id.
    draft.next_id = renumbering.counter();
}

} // namespace

// Fresh numbers are given in list order, elements first and runs last, so the same three models
// give the same ids again. describe_conflicts relies on this when it repeats the renumbering to
// look up conflicts by id.
Model separate_draft_additions(const Model& base, const Model& draft, const Model& current) {
    Renumbering renumbering(base, draft, current);
    for (const auto& element : draft.elements) renumbering.consider(*element, List::element);
    for (const auto& rel : draft.relationships) renumbering.consider(*rel, List::relationship);
    for (const auto& view : draft.views) renumbering.consider(*view, List::view);
    for (const auto& run : draft.assessments.runs) renumbering.consider(*run, List::run);
    if (renumbering.empty()) return model::clone_model(draft);
    Model separated = model::clone_model(draft);
    apply_renumbering(separated, renumbering);
    return separated;
}

} // namespace quav::core::draft
