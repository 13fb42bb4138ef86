#include "core/model/view_membership.hpp"

#include "base/id_table.hpp"
#include "core/model/key_lines.hpp"
#include "core/model/property_keys.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quav::core::model {

namespace {

using ViewSet = base::IdTextSet;

// Element nesting read once per call: every id that has a parent or is one gets a number, the
// number of its parent beside it (the last element with a parent wins for a shared id), and the
// walks up the nesting step from number to number. Looking each step up by its id again was
// most of a merge's layout of 20,000 nested boxes: every look-up lands on another element's
// record, so the time per box grew with the model as the records outgrew the caches.
class Nesting {
public:
    explicit Nesting(const Model& model) : Nesting(model, static_cast<const ViewSet*>(nullptr)) {}

    // Only what the walks from `placed` ids can reach: each walk starts at a placed id and steps
    // onto parents, so the ids numbered as children are the placed ones and those that are
    // some element's parent, and every answer is the whole nesting's. A cycle is made of
    // parents alone and so is still found. A merge lays out each view it adds, and numbering
    // every nested element of the model per view was most of that.
    Nesting(const Model& model, const ViewSet& placed) : Nesting(model, &placed) {}

    // The number of `id`, none for an id that neither has a parent nor is one.
    [[nodiscard]] std::optional<std::uint32_t> find(std::string_view id) const {
        const auto* found = number_.find(id);
        if (!found) return std::nullopt;
        return *found;
    }

    [[nodiscard]] std::string_view id(std::uint32_t number) const { return ids_[number]; }

    // Nearest first. The walk stops at an id without a parent, or before a parent that is the
    // start or was already collected, so a nesting cycle ends instead of looping.
    const std::vector<std::string_view>& ancestors(std::string_view id) {
        static const std::vector<std::string_view> none;
        const auto start = find(id);
        if (!start) return none;
        if (chains_.empty()) chains_.resize(ids_.size());
        auto& [known, chain] = chains_[*start];
        if (known) return chain;
        known = true;
        begin_walk(*start);
        for (std::uint32_t at = *start; parent_[at] != kNone; at = parent_[at]) {
            if (!walk_meets(parent_[at])) break;
            chain.push_back(ids_[parent_[at]]);
        }
        return chain;
    }

    // The first of `start`'s ancestors, nearest first as `ancestors` lists them, whose number
    // `placed` marks. Every number walked past shares the answer and keeps it, so a view of n
    // boxes nested n deep costs n steps where whole chains cost n squared, which held
    // an import of deep nesting for long. A nesting cycle makes an answer depend on where the walk began,
    // so there nothing is kept.
    std::optional<std::uint32_t> nearest_placed(std::uint32_t start, const std::vector<bool>& placed) {
        if (nearest_.empty()) nearest_.assign(ids_.size(), kUnknown);
        if (nearest_[start] != kUnknown) return answer(nearest_[start]);
        walked_.assign(1, start);
        begin_walk(start);
        std::uint32_t found = kNone;
        for (std::uint32_t at = start; parent_[at] != kNone; at = parent_[at]) {
            const std::uint32_t parent = parent_[at];
            if (!walk_meets(parent)) break;
            if (placed[parent]) {
                found = parent;
                break;
            }
            if (nearest_[parent] != kUnknown) {
                found = nearest_[parent];
                break;
            }
            walked_.push_back(parent);
        }
        if (!cyclic_)
            for (std::uint32_t passed : walked_) nearest_[passed] = found;
        return answer(found);
    }

    [[nodiscard]] std::size_t size() const { return ids_.size(); }

    // Without a cycle, from the order one walk of the nesting meets the ids: an ancestor is met
    // before the id and left after it. Keeping a whole chain for every line's ends cost the
    // lines times the depth of a deep nesting.
    bool is_ancestor(std::string_view candidate, std::string_view of) {
        if (!cyclic_) {
            const auto outer = find(candidate);
            const auto inner = find(of);
            if (!outer || !inner) return false;
            if (met_.empty()) walk_once();
            return met_[*outer] < met_[*inner] && left_[*inner] < left_[*outer];
        }
        const auto& chain = ancestors(of);
        return std::find(chain.begin(), chain.end(), candidate) != chain.end();
    }

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    static constexpr std::uint32_t kUnknown = UINT32_MAX - 1;

    Nesting(const Model& model, const ViewSet* placed) {
        ViewSet parents;
        if (placed) {
            parents = parent_ids(model.elements);
        } else {
            number_.reserve(model.elements.size());
        }
        for (const auto& element : model.elements) {
            if (!element->parent) continue;
            if (placed && !placed->contains(element->id) && !parents.contains(element->id)) continue;
            const std::uint32_t child = number_of(element->id);
            const std::uint32_t parent = number_of(*element->parent);
            parent_[child] = parent;
        }
        mark_.assign(ids_.size(), 0);
        cyclic_ = has_cycle();
    }

    // The walk of the nesting from its tops, each id met and left once; only without a cycle.
    void walk_once() {
        const auto count = static_cast<std::uint32_t>(ids_.size());
        std::vector<std::uint32_t> first_child(count + 1, 0);
        for (std::uint32_t at = 0; at < count; ++at)
            if (parent_[at] != kNone) ++first_child[parent_[at] + 1];
        for (std::uint32_t at = 0; at < count; ++at) first_child[at + 1] += first_child[at];
        std::vector<std::uint32_t> children(first_child.back());
        std::vector<std::uint32_t> filled(first_child.begin(), first_child.end() - 1);
        for (std::uint32_t at = 0; at < count; ++at)
            if (parent_[at] != kNone) children[filled[parent_[at]]++] = at;
        met_.assign(count, 0);
        left_.assign(count, 0);
        std::uint64_t clock = 0;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> open; // the id, its next child
        for (std::uint32_t top = 0; top < count; ++top) {
            if (parent_[top] != kNone) continue;
            met_[top] = clock++;
            open.emplace_back(top, first_child[top]);
            while (!open.empty()) {
                auto& [at, next] = open.back();
                if (next < first_child[at + 1]) {
                    const std::uint32_t child = children[next++];
                    met_[child] = clock++;
                    open.emplace_back(child, first_child[child]);
                    continue;
                }
                left_[at] = clock++;
                open.pop_back();
            }
        }
    }

    static std::optional<std::uint32_t> answer(std::uint32_t found) {
        if (found == kNone) return std::nullopt;
        return found;
    }

    std::uint32_t number_of(std::string_view id) {
        auto [slot, fresh] = number_.try_emplace(id, static_cast<std::uint32_t>(ids_.size()));
        if (fresh) {
            ids_.push_back(id);
            parent_.push_back(kNone);
        }
        return *slot;
    }

    // A walk marks the numbers it met with its own stamp, so no walk allocates a set.
    void begin_walk(std::uint32_t start) {
        ++stamp_;
        mark_[start] = stamp_;
    }
    // False when the walk met `number` before.
    bool walk_meets(std::uint32_t number) {
        if (mark_[number] == stamp_) return false;
        mark_[number] = stamp_;
        return true;
    }

    // Each number walked up once: a walk that meets a number of its own walk found a cycle, one
    // that meets a number of an earlier walk stops there.
    [[nodiscard]] bool has_cycle() const {
        std::vector<std::uint32_t> walk_of(ids_.size(), 0);
        std::uint32_t walk = 0;
        for (std::uint32_t start = 0; start < ids_.size(); ++start) {
            ++walk;
            for (std::uint32_t at = start; at != kNone; at = parent_[at]) {
                if (walk_of[at] != 0) {
                    if (walk_of[at] == walk) return true;
                    break;
                }
                walk_of[at] = walk;
            }
        }
        return false;
    }

    base::IdTable<std::uint32_t> number_;
    std::vector<std::string_view> ids_;
    std::vector<std::uint32_t> parent_;
    std::vector<std::pair<bool, std::vector<std::string_view>>> chains_;
    std::vector<std::uint64_t> met_;
    std::vector<std::uint64_t> left_;
    std::vector<std::uint32_t> nearest_;
    std::vector<std::uint32_t> walked_;
    std::vector<std::uint64_t> mark_;
    std::uint64_t stamp_ = 0;
    bool cyclic_ = false;
};

ViewSet placed_ids(const View& view) {
    ViewSet placed;
    placed.reserve(view.nodes.size());
    for (const auto& node : view.nodes) placed.insert(node.element);
    return placed;
}

// The numbers of the view's boundaries, each once. A node whose element is not in the nesting
// has no ancestor and encloses nothing that a walk would find.
std::vector<std::uint32_t> boundaries(const View& view, Nesting& nesting) {
    std::vector<std::optional<std::uint32_t>> numbers;
    numbers.reserve(view.nodes.size());
    std::vector<bool> placed(nesting.size(), false);
    for (const auto& node : view.nodes) {
        numbers.push_back(nesting.find(node.element));
        if (numbers.back()) placed[*numbers.back()] = true;
    }
    std::vector<bool> taken(nesting.size(), false);
    std::vector<std::uint32_t> found;
    for (const auto& number : numbers) {
        if (!number) continue;
        const auto ancestor = nesting.nearest_placed(*number, placed);
        if (ancestor && !taken[*ancestor]) {
            taken[*ancestor] = true;
            found.push_back(*ancestor);
        }
    }
    return found;
}

bool is_derived(const Relationship& relationship) {
    auto found = relationship.properties.find(kDerived);
    return found != relationship.properties.end() && found->second == "true";
}

// Whether a line touching a boundary is hidden by a more specific line: one whose source is
// its source or nested in it, whose target is its target or nested in it, and whose two ends
// are not both its own. Every kept line walks the pairs (its source or a placed ancestor, its
// target or a placed ancestor) and marks those that a boundary line asks about; placed ids are
// numbered so that a pair is one integer. The work is the kept lines times their nesting depth
// squared, never every line against every other.
class SpecificLines {
public:
    SpecificLines(const View& view, Nesting& nesting) : nesting_(nesting) {
        number_.reserve(view.nodes.size());
        for (const auto& node : view.nodes)
            number_.try_emplace(node.element, static_cast<std::uint32_t>(number_.size()));
        chains_.resize(number_.size());
    }

    void ask(const Relationship& line) { asked_.try_emplace(key(number_.at(line.source), number_.at(line.target))); }

    void look_at(const std::vector<const Relationship*>& kept) {
        if (asked_.empty()) return;
        for (const Relationship* line : kept) {
            const auto& sources = placed_chain(line->source);
            const auto& targets = placed_chain(line->target);
            for (std::size_t s = 0; s < sources.size(); ++s) {
                for (std::size_t t = 0; t < targets.size(); ++t) {
                    if (s == 0 && t == 0) continue; // its own two ends: a parallel line
                    auto found = asked_.find(key(sources[s], targets[t]));
                    if (found != asked_.end()) found->second.note(line->id);
                }
            }
        }
    }

    // True when a line with an id other than `line`'s reaches its ends through a nested end.
    [[nodiscard]] bool hides(const Relationship& line) const {
        const Reach& reach = asked_.at(key(number_.at(line.source), number_.at(line.target)));
        return reach.reached && (reach.first_id != line.id || reach.several_ids);
    }

private:
    struct Reach {
        bool reached = false;
        bool several_ids = false;
        std::string_view first_id;

        void note(std::string_view id) {
            if (!reached) {
                reached = true;
                first_id = id;
            } else if (id != first_id) {
                several_ids = true;
            }
        }
    };

    static std::uint64_t key(std::uint32_t source, std::uint32_t target) {
        return (static_cast<std::uint64_t>(source) << 32) | target;
    }

    // The placed id's own number, then the numbers of its placed ancestors, nearest first.
    const std::vector<std::uint32_t>& placed_chain(std::string_view id) {
        std::uint32_t own = number_.at(id);
        auto& chain = chains_[own];
        if (!chain.empty()) return chain;
        chain.push_back(own);
        for (std::string_view ancestor : nesting_.ancestors(id)) {
            if (auto found = number_.find(ancestor); found != number_.end()) chain.push_back(found->second);
        }
        return chain;
    }

    Nesting& nesting_;
    std::unordered_map<std::string_view, std::uint32_t> number_;
    std::vector<std::vector<std::uint32_t>> chains_;
    std::unordered_map<std::uint64_t, Reach> asked_;
};

} // namespace

bool view_has_element(const View& view, std::string_view element) {
    return node_for_element(view.nodes, element) != nullptr;
}

const Node* node_for_element(std::span<const Node> nodes, std::string_view element) {
    for (const auto& node : nodes) {
        if (node.element == element) return &node;
    }
    return nullptr;
}

IdSet node_element_ids(std::span<const Node> nodes) {
    IdSet ids;
    ids.reserve(nodes.size());
    for (const auto& node : nodes) ids.insert(node.element);
    return ids;
}

Node* next_node_in_set(std::span<Node>& remaining, const IdSet& ids) {
    while (!remaining.empty()) {
        Node& node = remaining.front();
        remaining = remaining.subspan(1);
        if (ids.contains(std::string_view(node.element))) return &node;
    }
    return nullptr;
}

bool view_shows_columns(std::span<const Node> nodes, const SharedList<Element>& elements) {
    if (nodes.empty() || elements.empty()) return false;
    std::unordered_map<std::string_view, const Element*> first_by_id;
    first_by_id.reserve(elements.size());
    for (const auto& element : elements) first_by_id.try_emplace(element->id, element.get());
    return std::any_of(nodes.begin(), nodes.end(), [&](const Node& node) {
        auto found = first_by_id.find(node.element);
        return found != first_by_id.end() && !found->second->columns.empty();
    });
}

bool has_child_with_columns(const SharedList<Element>& elements, std::string_view id) {
    return std::any_of(elements.begin(), elements.end(), [&](const Shared<Element>& element) {
        return element->parent && *element->parent == id && !element->columns.empty();
    });
}

base::IdTextSet parent_ids(std::span<const Shared<Element>> elements) {
    base::IdTextSet parents;
    // Siblings usually stand together, so a parent like the last one is not hashed again.
    std::string_view last;
    bool any = false;
    for (const auto& element : elements) {
        if (!element->parent) continue;
        if (any && *element->parent == last) continue;
        last = *element->parent;
        any = true;
        parents.insert(last);
    }
    return parents;
}

// A view that places most of the model is read against the whole nesting (see `places_most_of`).
Nesting nesting_for(const Model& model, const View& view) {
    if (places_most_of(view.nodes.size(), model.elements.size())) return Nesting(model);
    return Nesting(model, placed_ids(view));
}

IdSet view_boundary_ids(const Model& model, const View& view) {
    Nesting nesting = nesting_for(model, view);
    const std::vector<std::uint32_t> found = boundaries(view, nesting);
    IdSet ids;
    ids.reserve(found.size());
    for (std::uint32_t number : found) ids.emplace(nesting.id(number));
    return ids;
}

std::vector<bool> view_boundary_nodes(const Model& model, const View& view) {
    Nesting nesting = nesting_for(model, view);
    std::vector<bool> boundary(nesting.size(), false);
    for (std::uint32_t number : boundaries(view, nesting)) boundary[number] = true;
    std::vector<bool> nodes(view.nodes.size(), false);
    for (std::size_t i = 0; i < view.nodes.size(); ++i)
        if (const auto number = nesting.find(view.nodes[i].element)) nodes[i] = boundary[*number];
    return nodes;
}

std::vector<const Relationship*> view_relationships(const Model& model, const View& view) {
    ViewSet placed = placed_ids(view);

    std::vector<const Relationship*> between_placed;
    for (const auto& shared : model.relationships) {
        const Relationship& line = *shared;
        // A key to its own table is drawn as a loop; any other line to itself is not drawn.
        if (line.source == line.target && !may_point_at_itself(line.kind, line.properties)) continue;
        if (!placed.contains(line.source) || !placed.contains(line.target)) continue;
        between_placed.push_back(&line);
    }
    // The nesting is read only for a view with lines to draw: an export of a deep view without
    // any spent most of its time numbering the model's nesting for none.
    if (between_placed.empty()) return {};
    Nesting nesting(model);

    std::vector<const Relationship*> candidates;
    for (const Relationship* line : between_placed) {
        // A line to something that encloses it would be drawn inside its own box.
        if (nesting.is_ancestor(line->source, line->target) || nesting.is_ancestor(line->target, line->source))
            continue;
        candidates.push_back(line);
    }

    ViewSet boundary;
    for (std::uint32_t number : boundaries(view, nesting)) boundary.insert(nesting.id(number));
    auto touches_boundary = [&](const Relationship& line) {
        return boundary.contains(line.source) || boundary.contains(line.target);
    };

    // A derived line summarises nested lines; on a boundary those nested lines are visible.
    std::vector<const Relationship*> kept;
    kept.reserve(candidates.size());
    for (const Relationship* line : candidates) {
        if (is_derived(*line) && touches_boundary(*line)) continue;
        kept.push_back(line);
    }
    if (boundary.empty()) return kept;

    SpecificLines specific(view, nesting);
    for (const Relationship* line : kept) {
        if (touches_boundary(*line)) specific.ask(*line);
    }
    // The hiding test looks at the whole kept list, including lines it hides itself.
    specific.look_at(kept);
    std::vector<const Relationship*> drawn;
    drawn.reserve(kept.size());
    for (const Relationship* line : kept) {
        if (touches_boundary(*line) && specific.hides(*line)) continue;
        drawn.push_back(line);
    }
    return drawn;
}

} // namespace quav::core::model
