#include "core/draft/merge_draft.hpp"

#include "core/draft/addition_ids.hpp"
#include "core/layout/free_place.hpp"
#include "core/model/lookup.hpp"
#include "core/model/view_membership.hpp"
#include "core/vocabulary/rel_kind.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quav::core::draft {

using base::json::field;
using base::json::Need;
using model::Model;
using model::Shared;
using model::SharedList;

const base::json::RecordDesc& json_record(const DraftConflict*) {
    static const base::json::RecordDesc desc =
        base::json::make_record("DraftConflict", {
                                                     field<&DraftConflict::kind>("kind", Need::required),
                                                     field<&DraftConflict::id>("id", Need::required),
                                                     field<&DraftConflict::name>("name", Need::required),
                                                 });
    return desc;
}

const base::json::RecordDesc& json_record(const ApplyDraftResult*) {
    static const base::json::RecordDesc desc = base::json::make_record(
        "ApplyDraftResult", {
                                field<&ApplyDraftResult::applied>("applied", Need::required),
                                field<&ApplyDraftResult::conflicts>("conflicts", Need::required),
                            });
    return desc;
}

namespace {

std::string conflict_name(const model::Element& element) { return element.name; }
std::string conflict_name(const model::View& view) { return view.name; }
std::string conflict_name(const model::Relationship& rel) {
    if (!rel.label.empty()) return rel.label;
    return std::string(vocabulary::rel_kind_label(rel.kind));
}

// Every other item changed on both sides is a conflict one side wins.
template <class T>
std::optional<T> merged_per_box(const T&, const T&, const T&) {
    return std::nullopt;
}

// A view's settings apart from its boxes.
model::View settings_of(const model::View& view) {
    model::View settings = view;
    settings.nodes.clear();
    return settings;
}

// A view both sides changed merges box by box: each side's moves, additions and removals are
// kept where they touch different boxes, so a box the draft added and one the model moved both
// stay as their side left them. Only one box changed on both sides (moved twice, moved on one
// side and removed on the other), or settings changed on both, is a conflict; then the view goes
// whole to one side.
std::optional<model::View> merged_per_box(const model::View& base, const model::View& current,
                                          const model::View& draft) {
    const model::View base_settings = settings_of(base);
    const model::View current_settings = settings_of(current);
    const model::View draft_settings = settings_of(draft);
    model::View merged = current;
    if (current_settings == base_settings) {
        merged = draft_settings;
    } else if (!(draft_settings == base_settings) && !(draft_settings == current_settings)) {
        return std::nullopt;
    }
    merged.nodes.clear();
    const auto first_of = [](const model::View& view) {
        std::unordered_map<std::string_view, const model::Node*> index;
        for (const auto& node : view.nodes) index.try_emplace(node.element, &node);
        return index;
    };
    const auto in_base = first_of(base);
    const auto in_current = first_of(current);
    const auto in_draft = first_of(draft);
    // A box shown twice on one view is beyond a merge by element.
    if (in_base.size() != base.nodes.size() || in_current.size() != current.nodes.size() ||
        in_draft.size() != draft.nodes.size())
        return std::nullopt;
    const auto find = [](const auto& index, std::string_view element) -> const model::Node* {
        auto found = index.find(element);
        return found == index.end() ? nullptr : found->second;
    };
    const auto same = [](const model::Node* a, const model::Node* b) { return a == b || (a && b && *a == *b); };
    for (const auto& node : current.nodes) {
        const model::Node* b = find(in_base, node.element);
        const model::Node* d = find(in_draft, node.element);
        if (!b) { // added in the model, and perhaps in the draft too
            if (d && !(*d == node)) return std::nullopt;
            merged.nodes.push_back(node);
            continue;
        }
        if (same(d, b) || same(d, &node)) {
            merged.nodes.push_back(node);
        } else if (*b == node) {
            if (d) merged.nodes.push_back(*d); // else the draft removed it
        } else {
            return std::nullopt;
        }
    }
    for (const auto& node : draft.nodes) {
        if (find(in_current, node.element)) continue;
        const model::Node* b = find(in_base, node.element);
        if (!b) {
            merged.nodes.push_back(node); // added in the draft
        } else if (!(*b == node)) {
            return std::nullopt; // moved in the draft, removed in the model
        }
    }
    return merged;
}

// Position of each id; a repeated id keeps its later item.
template <class T>
std::unordered_map<std::string_view, std::size_t> positions(const SharedList<T>& items) {
    std::unordered_map<std::string_view, std::size_t> index;
    index.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) index[items[i]->id] = i;
    return index;
}

template <class T>
const Shared<T>* find_in(const SharedList<T>& items, const std::unordered_map<std::string_view, std::size_t>& index,
                         std::string_view id) {
    auto found = index.find(id);
    return found == index.end() ? nullptr : &items[found->second];
}

class ListMerge {
public:
    ListMerge(std::string_view kind, Prefer prefer, ApplyDraftResult& report)
        : kind_(kind), prefer_(prefer), report_(report) {}

    template <class T>
    SharedList<T> merge(const SharedList<T>& base, const SharedList<T>& draft, const SharedList<T>& current) {
        auto base_index = positions(base);
        auto draft_index = positions(draft);
        auto current_index = positions(current);
        SharedList<T> out;
        out.reserve(std::max(current.size(), draft.size()));
        for (const auto& c : current) {
            const Shared<T>* b = find_in(base, base_index, c->id);
            const Shared<T>* d = find_in(draft, draft_index, c->id);
            first_pass(c, b, d, out);
        }
        for (const auto& d : draft) {
            if (current_index.contains(d->id)) continue;
            const Shared<T>* b = find_in(base, base_index, d->id);
            second_pass(d, b, out);
        }
        return out;
    }

private:
    template <class T>
    void first_pass(const Shared<T>& c, const Shared<T>* b, const Shared<T>* d, SharedList<T>& out) {
        using model::same_record;
        if (b && d) {
            if (same_record(*d, *b) || same_record(*d, c)) return out.push_back(c);
            if (same_record(c, *b)) return take(*d, out);
            if (auto merged = merged_per_box(**b, *c, **d)) {
                count_taken();
                if (*merged == *c) return out.push_back(c);
                return out.push_back(model::share(std::move(*merged)));
            }
            return conflict(c, *d, out);
        }
        if (b) { // the draft deleted it
            if (same_record(c, *b)) return count_taken();
            return conflict(c, Shared<T>{}, out);
        }
        if (d) { // both sides added this id
            if (same_record(*d, c)) return out.push_back(c);
            return conflict(c, *d, out);
        }
        out.push_back(c); // added in the model
    }

    template <class T>
    void second_pass(const Shared<T>& d, const Shared<T>* b, SharedList<T>& out) {
        if (!b) return take(d, out);           // added in the draft
        if (model::same_record(d, *b)) return; // the model deleted it and the draft left it alone
        // The model deleted what the draft changed.
        report_.conflicts.push_back(DraftConflict{std::string(kind_), d->id, conflict_name(*d)});
        if (prefer_ == Prefer::draft) take(d, out);
    }

    template <class T>
    void take(const Shared<T>& d, SharedList<T>& out) {
        out.push_back(d);
        count_taken();
    }

    void count_taken() { ++report_.applied; }

    // A conflict met in the model's list, named after the model's item; `draft_side` is null
    // when the draft deleted the item.
    template <class T>
    void conflict(const Shared<T>& c, const Shared<T>& draft_side, SharedList<T>& out) {
        report_.conflicts.push_back(DraftConflict{std::string(kind_), c->id, conflict_name(*c)});
        if (prefer_ == Prefer::model) return out.push_back(c);
        if (draft_side) return take(draft_side, out);
        count_taken();
    }

    std::string_view kind_;
    Prefer prefer_;
    ApplyDraftResult& report_;
};

struct ModelFields {
    const std::string& name;
    const std::string& description;
    const base::json::TextMap& properties;

    friend bool operator==(const ModelFields& a, const ModelFields& b) {
        return a.name == b.name && a.description == b.description && a.properties == b.properties;
    }
};

ModelFields fields_of(const Model& model) { return {model.name, model.description, model.properties}; }

void merge_model_fields(const Model& base, const Model& draft, const Model& current, Prefer prefer, Model& merged,
                        ApplyDraftResult& report) {
    ModelFields b = fields_of(base);
    ModelFields d = fields_of(draft);
    ModelFields c = fields_of(current);
    bool take_draft = false;
    if (d == b || d == c) return;
    if (c == b) {
        take_draft = true;
    } else {
        report.conflicts.push_back(DraftConflict{"model", "", std::string(kModelFieldsName)});
        take_draft = prefer == Prefer::draft;
    }
    if (!take_draft) return;
    merged.name = draft.name;
    merged.description = draft.description;
    merged.properties = draft.properties;
    ++report.applied;
}

// Runs and decisions made inside the draft join the model's store. Runs are matched by id, the
// same three ways as items; they are not reported as conflicts, whose kinds the pages know only
// for the model's items.
void merge_assessments(const Model& base, const Model& draft, const Model& current, Prefer prefer, Model& merged) {
    auto by_id = [](const model::SharedList<model::Run>& runs) {
        std::unordered_map<std::string_view, const model::Shared<model::Run>*> index;
        for (const auto& run : runs) index[run->id] = &run;
        return index;
    };
    auto base_runs = by_id(base.assessments.runs);
    auto current_runs = by_id(current.assessments.runs);
    model::SharedList<model::Run>& runs = merged.assessments.runs;
    for (const auto& run : draft.assessments.runs) {
        auto in_base = base_runs.find(run->id);
        auto in_current = current_runs.find(run->id);
        if (in_current == current_runs.end()) {
            // Deleted in the model and untouched in the draft stays deleted.
            if (in_base != base_runs.end() && model::same_record(*in_base->second, run)) continue;
            runs.push_back(run);
            continue;
        }
        bool draft_changed = in_base == base_runs.end() || !model::same_record(*in_base->second, run);
        if (!draft_changed || model::same_record(*in_current->second, run)) continue;
        bool model_changed = in_base == base_runs.end() || !model::same_record(*in_current->second, *in_base->second);
        if (model_changed && prefer == Prefer::model) continue;
        auto slot =
            std::ranges::find_if(runs, [&](const model::Shared<model::Run>& kept) { return kept->id == run->id; });
        if (slot != runs.end()) *slot = run;
    }
    std::vector<model::Decision>& decisions = merged.assessments.decisions;
    for (const auto& decision : draft.assessments.decisions) {
        bool known = std::ranges::find(base.assessments.decisions, decision) != base.assessments.decisions.end() ||
                     std::ranges::find(decisions, decision) != decisions.end();
        if (!known) decisions.push_back(decision);
    }
}

// Drops lines, nodes and parent links that point at elements the merge left out.
void drop_dangling(Model& merged) {
    // Owned texts: clearing a parent below replaces element records this set would point into.
    std::unordered_set<std::string> ids;
    for (const auto& element : merged.elements) ids.insert(element->id);
    std::erase_if(merged.relationships,
                  [&](const auto& rel) { return !ids.contains(rel->source) || !ids.contains(rel->target); });
    for (auto& view : merged.views) {
        bool dangling = std::ranges::any_of(view->nodes, [&](const auto& node) { return !ids.contains(node.element); });
        if (!dangling) continue;
        model::edit(view, [&](model::View& v) {
            std::erase_if(v.nodes, [&](const auto& node) { return !ids.contains(node.element); });
        });
    }
    for (auto& element : merged.elements) {
        if (!element->parent || ids.contains(*element->parent)) continue;
        model::edit(element, [](model::Element& e) { e.parent.reset(); });
    }
}

// A view both sides changed goes whole to one side, which would leave the other side's new boxes
// out: an element added on that side, or shown there for the first time, would be in the model
// but on no view it was drawn on. Each such box comes back onto the merged view, beside its first
// neighbour on free space when the view shows one, else where its side had it; the boxes the
// view already holds stay where they are.
void keep_boxes_of_both_sides(const Model& base, const Model& draft, const Model& current, Model& merged) {
    std::unordered_set<std::string_view> elements;
    for (const auto& element : merged.elements) elements.insert(element->id);
    for (auto& slot : merged.views) {
        const model::View* before = model::find_view(base, slot->id);
        for (const Model* side : {&draft, &current}) {
            const model::View* theirs = model::find_view(*side, slot->id);
            if (!theirs || theirs == slot.get() || (before && theirs->nodes == before->nodes)) continue;
            // Sets, not scans: a conflicting view can hold thousands of boxes.
            model::IdSet shown = model::node_element_ids(slot->nodes);
            const model::IdSet had = before ? model::node_element_ids(before->nodes) : model::IdSet{};
            for (const auto& node : theirs->nodes) {
                if (!elements.contains(node.element) || shown.contains(node.element) || had.contains(node.element))
                    continue;
                const auto spot = layout::free_place(merged, *slot, node.element);
                model::Node kept = node;
                if (spot) kept.x = spot->x, kept.y = spot->y;
                model::edit(slot, [&](model::View& view) { view.nodes.push_back(std::move(kept)); });
                shown.insert(node.element);
            }
        }
    }
}

} // namespace

DraftMerge merge_draft(const Model& base, const Model& draft_as_made, const Model& current, Prefer prefer) {
    Model draft = separate_draft_additions(base, draft_as_made, current);
    DraftMerge result{model::clone_model(current), {}};
    Model& merged = result.merged;
    ApplyDraftResult& report = result.report;

    merged.elements = ListMerge("element", prefer, report).merge(base.elements, draft.elements, current.elements);
    merged.relationships =
        ListMerge("relationship", prefer, report).merge(base.relationships, draft.relationships, current.relationships);
    merged.views = ListMerge("view", prefer, report).merge(base.views, draft.views, current.views);
    merge_model_fields(base, draft, current, prefer, merged, report);
    merged.next_id = std::max(current.next_id, draft.next_id);
    merge_assessments(base, draft, current, prefer, merged);
    drop_dangling(merged);
    keep_boxes_of_both_sides(base, draft, current, merged);
    merged.versions.clear();
    merged.drafts.clear();
    return result;
}

} // namespace quav::core::draft
