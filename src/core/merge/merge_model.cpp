#include "core/merge/merge_model.hpp"

#include "base/shares.hpp"
#include "base/try.hpp"
#include "core/layout/layout.hpp"
#include "core/layout/node_size.hpp"
#include "core/merge/element_merge.hpp"
#include "core/merge/identity.hpp"
#include "core/merge/import_scope.hpp"
#include "core/merge/taken_ids.hpp"
#include "core/model/key_lines.hpp"
#include "core/model/node.hpp"
#include "core/model/property_keys.hpp"
#include "core/validate/flat_index.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quav::core::merge {

namespace {

using model::Element;
using model::Model;
using model::Relationship;
using model::View;

// Ids viewed in records the merge keeps alive, in one flat array as the id look-up holds them:
// a view of the whole estate asks about every element it shows.
class IdViews {
public:
    explicit IdViews(std::size_t expected) : index_(expected) {}
    bool insert(std::string_view id) { return index_.try_emplace(id, 0).second; }
    [[nodiscard]] bool contains(std::string_view id) const { return index_.find(id) != validate::TextIndex::kAbsent; }

private:
    validate::TextIndex index_;
};
using IdMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;
using PositionMap = std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>;

constexpr std::string_view kLineageKeys[] = {model::kLineageInputs, model::kLineageOutputs};

// The id an imported id stands for after stitching, viewed in the import or in the stitches. The
// import itself is left as it came: its caller may merge it again into a document that changed
// meanwhile, and a copy kept for that stood beside the whole merge.
std::string_view stitched(const IdMap& stitches, std::string_view id) {
    const auto to = stitches.find(id);
    return to == stitches.end() ? id : std::string_view(to->second);
}

// "a , b" comes back as "a,b" even when nothing was stitched: these lists are written by one rule.
// The list is written into `rewritten`, and the caller takes it only when it differs: a re-sync's
// lists mostly stand as they were, and a new text for each was made only to be freed.
void restitch_list(const IdMap& stitches, std::string_view list, std::string& rewritten) {
    rewritten.clear();
    bool first = true;
    for (std::string_view piece : comma_pieces(list)) {
        if (!first) rewritten += ',';
        first = false;
        rewritten += stitched(stitches, piece);
    }
}

// A line's properties with its lineage lists as the merge writes them, restitched; none when they
// already stand so, which is every line but a lineage import's.
std::optional<base::json::TextMap> restitched_lineage(const IdMap& stitches, const base::json::TextMap& properties,
                                                      std::string& rewritten) {
    std::optional<base::json::TextMap> changed;
    for (std::string_view key : kLineageKeys) {
        const auto list = properties.find(key);
        if (list == properties.end()) continue;
        restitch_list(stitches, list->second, rewritten);
        if (rewritten == list->second) continue;
        if (!changed) changed = properties;
        changed->insert_or_assign(std::string(key), rewritten);
    }
    return changed;
}

// A key of the family: the family itself, or a key it opens ("schedule" opens "schedule.tz").
bool in_family(std::string_view key, std::string_view family) {
    if (!key.starts_with(family)) return false;
    return key.size() == family.size() || family.ends_with('.') || key[family.size()] == '.';
}

// A key of the families the run read whole that it no longer delivers for this element.
// The source is always delivered, though the import's elements carry it only once merged.
// The families are asked first: a prefix compare, where the imported map's look-up is a search,
// and a re-sync asks this of every property of every table it delivers.
bool unreported_family_key(std::string_view key, const Element& imported, const std::vector<std::string>& families) {
    return key != model::kSource &&
           std::ranges::any_of(families, [&](const std::string& family) { return in_family(key, family); }) &&
           !imported.properties.contains(key);
}

void drop_unreported_family_keys(Element& existing, const Element& imported, const std::vector<std::string>& families) {
    if (families.empty()) return;
    auto& properties = existing.properties;
    for (auto entry = properties.begin(); entry != properties.end();) {
        if (unreported_family_key(entry->first, imported, families)) entry = properties.erase(entry);
        else ++entry;
    }
}

bool holds_unreported_family_keys(const Element& existing, const Element& imported,
                                  const std::vector<std::string>& families) {
    if (families.empty()) return false;
    return std::ranges::any_of(
        existing.properties, [&](const auto& entry) { return unreported_family_key(entry.first, imported, families); });
}

// Below everything the view shows, in rows as wide as the view (at least 1200), so a box a
// re-sync adds never lands on a box the user placed.
void place_clear_of_the_rest(View& view, const std::vector<std::string>& added,
                             const std::function<const Element*(std::string_view)>& element_of) {
    constexpr double kGap = 40;
    constexpr double kLeastRow = 1200;
    const auto size_of = [&](std::string_view id, const model::Node* node) {
        const Element* element = element_of(id);
        if (element != nullptr) return layout::node_size(view, *element, node);
        return layout::Size{.width = node && node->w ? *node->w : 160, .height = node && node->h ? *node->h : 60};
    };
    double left = view.nodes.front().x;
    double right = left;
    double bottom = view.nodes.front().y;
    for (const model::Node& node : view.nodes) {
        const layout::Size size = size_of(node.element, &node);
        left = std::min(left, node.x);
        right = std::max(right, node.x + size.width);
        bottom = std::max(bottom, node.y + size.height);
    }
    const double row_end = left + std::max(right - left, kLeastRow);
    double x = left;
    double y = bottom + 2 * kGap;
    double row_height = 0;
    for (const std::string& id : added) {
        const layout::Size size = size_of(id, nullptr);
        if (x > left && x + size.width > row_end) {
            x = left;
            y += row_height + kGap;
            row_height = 0;
        }
        view.nodes.push_back(model::place_node(id, x, y));
        x += size.width + kGap;
        row_height = std::max(row_height, size.height);
    }
}

// Relationships repeat one another when source, target and kind agree, and for a key also its
// column pairs: two keys between the same two tables (a film's language and its original
// language) stay two lines, while lines without pairs fold as before. A diagram's messages
// between one pair stay apart the same way, by their labels. The texts are views into
// records the merge keeps alive until it is through: a re-sync looks up every line it holds, and
// a key text made for each cost as much as the look-ups.
// The key carries its hash, so that walking a bucket compares codes and never hashes the texts
// of the lines it passes again.
struct Triple {
    std::string_view source;
    std::string_view target;
    vocabulary::RelKind kind = vocabulary::RelKind::uses;
    model::LineDistinction distinction;
    std::size_t hash = 0;

    Triple() = default;
    Triple(std::string_view source, std::string_view target, vocabulary::RelKind kind,
           model::LineDistinction distinction)
        : Triple(source, target, kind, distinction, hash_of(source, target, kind, distinction)) {}
    // With its hash worked out before.
    Triple(std::string_view source, std::string_view target, vocabulary::RelKind kind,
           model::LineDistinction distinction, std::size_t hash)
        : source(source), target(target), kind(kind), distinction(distinction), hash(hash) {}

    static std::size_t hash_of(std::string_view source, std::string_view target, vocabulary::RelKind kind,
                               model::LineDistinction distinction) {
        const std::hash<std::string_view> text_hash;
        std::size_t hash = (text_hash(source) * 31 + text_hash(target)) * 31 + static_cast<std::size_t>(kind);
        if (!distinction.pairs.empty()) hash = hash * 31 + text_hash(distinction.pairs);
        if (!distinction.message.empty()) hash = hash * 31 + text_hash(distinction.message);
        return hash;
    }

    friend bool operator==(const Triple& a, const Triple& b) {
        return a.hash == b.hash && a.kind == b.kind && a.source == b.source && a.target == b.target &&
               a.distinction == b.distinction;
    }
};

Triple triple_of(const Relationship& line) {
    return {line.source, line.target, line.kind, model::line_distinction_of(line.properties)};
}

// Lines the merge found new and has not built yet, by their places in the import and with their
// triples' hashes: they are built a batch at a time, a share on each core, and meanwhile their
// triples are read from the import, as the built lines' are read from the model.
struct PendingLines {
    const ImportResult* import = nullptr;
    const IdMap* stitches = nullptr;
    const std::vector<std::size_t>* hashes = nullptr;
    // The position in the model's lines that the first of them takes.
    std::size_t first = 0;
    std::vector<std::uint32_t> lines;

    [[nodiscard]] Triple triple(std::size_t k) const {
        const ImportRelationship& line = import->relationships[lines[k]];
        return {stitched(*stitches, line.source), stitched(*stitches, line.target), line.kind,
                model::line_distinction_of(line.properties), (*hashes)[lines[k]]};
    }
};

// The index of lines by triple keeps each line's position alone and reads the triple from the
// line when hashes agree: a slot holding the triple's views took 80 bytes, and at half full the
// index of a code scan's million lines took 335 MB beside them, the merge's highest point.
struct LineKeys {
    const model::SharedList<Relationship>* lines = nullptr;
    const PendingLines* pending = nullptr;
    using Stored = std::uint32_t;
    using Asked = Triple;
    using Tag = std::uint64_t;
    static constexpr std::size_t kFullQuarters = 2;
    [[nodiscard]] Triple asked(std::uint32_t position) const {
        if (pending != nullptr && position >= pending->first) return pending->triple(position - pending->first);
        return triple_of(*(*lines)[position]);
    }
    [[nodiscard]] std::uint64_t hash(const Triple& key) const { return key.hash; }
};
using LineIndex = validate::BasicFlatIndex<LineKeys>;

// Whether folding `imported` (from `source`) into `held` leaves it as it is, answered without a
// copy of it.
bool update_keeps_relationship(const Relationship& held, const ImportRelationship& imported,
                               const base::json::TextMap& properties, std::string_view source) {
    if (!imported.label.empty() && imported.label != held.label) return false;
    if (!imported.technology.empty() && imported.technology != held.technology) return false;
    const auto held_source = held.properties.find(model::kSource);
    if (held_source == held.properties.end() || held_source->second != source) return false;
    return std::ranges::all_of(properties, [&](const auto& entry) {
        if (entry.first == model::kSource) return true;
        const auto found = held.properties.find(entry.first);
        return found != held.properties.end() && found->second == entry.second;
    });
}

// From this many imported lines on, what each line's own texts tell is worked out on several
// threads; lines found new are built this many at a time, which bounds their ids made beforehand.
constexpr std::size_t kLinesInShares = 50'000;
constexpr std::size_t kLinesBuiltAtOnce = 1U << 16;
// From this many imported elements on, their records are made on several threads.
constexpr std::size_t kElementsMadeInShares = 20'000;

class Merge {
public:
    Merge(Model& model, const ImportResult& import)
        : model_(model), import_(import), tables_(model, import.elements.size()),
          taken_(model, import.elements.size() + import.relationships.size() + import.views.size()) {
        seen_.reserve(model.elements.size() + import.elements.size());
        seen_.resize(model.elements.size());
    }

    void elements();
    void parents();
    void dangling_parents();
    void count_matches();
    void relationships();
    void build_lines(PendingLines& pending);
    void stale();
    [[nodiscard]] model::CoreResult<void> views(const model::AutoLayout& layout);

    MergeSummary summary;

private:
    [[nodiscard]] bool is_element(std::string_view id) const { return tables_.position_of(id).has_value(); }

    Model& model_;
    const ImportResult& import_;
    // Positions below this held elements before the merge; the others were appended by it.
    const std::size_t elements_before_ = model_.elements.size();
    MatchTables tables_;
    TakenIds taken_;
    // By position: whether the import delivered the element, by its own id or through a stitch.
    // Each id's first position speaks for every element with that id, as the id look-up does.
    std::vector<bool> seen_;
    IdMap stitches_;

    // Each match that changed the element in the elements step, with the element before and
    // after it; and the element each changed position held before the merge.
    struct Match {
        std::size_t position = 0;
        model::Shared<Element> before;
        model::Shared<Element> after;
        bool stitch = false;
    };
    std::vector<Match> matches_;
    std::unordered_map<std::size_t, model::Shared<Element>> originals_;
};

void Merge::elements() {
    // The import's source is written into an element only when the element is added or
    // updated: a re-sync meets most elements unchanged, and an entry more in each of them was
    // made only to be freed.
    const auto sourced = [this](const Element& imported) {
        Element copy = imported;
        copy.properties.insert_or_assign(std::string(model::kSource), import_.source);
        return copy;
    };
    // The record of each element whose id the model does not hold yet, made ahead a share of the
    // import on each core, since it reads only the import and the ids held before: a code scan's
    // 110,000 new elements were each copied on one thread while the other cores waited. One that
    // matches all the same (by a token, or an element added before it) goes unused.
    const std::size_t count = import_.elements.size();
    std::vector<model::Shared<Element>> made(count);
    if (count >= kElementsMadeInShares) {
        base::in_shares(count, kElementsMadeInShares, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i)
                if (!tables_.position_of(import_.elements[i].id)) made[i] = model::share(sourced(import_.elements[i]));
        });
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Element& imported = import_.elements[i];
        const auto match = tables_.find_import_match(imported);
        if (!match) {
            tables_.offer_tokens(imported, imported.id);
            taken_.take(imported.id);
            model_.elements.push_back(made[i] ? std::move(made[i]) : model::share(sourced(imported)));
            tables_.add_element(model_.elements.back(), model_.elements.size() - 1);
            seen_.push_back(true);
            ++summary.elements_added;
            continue;
        }

        made[i] = {};
        model::Shared<Element>& slot = model_.elements[*match];
        seen_[*match] = true;
        // Under the same id, another source's element is only met, never taken over: it keeps its
        // name, technology and source, and so still turns stale when its own source loses it.
        const auto held_source = slot->properties.find(model::kSource);
        const bool foreign = held_source != slot->properties.end() && !held_source->second.empty() &&
                             held_source->second != import_.source;
        const bool stitch = slot->id != imported.id || foreign;
        if (!stitch && update_keeps_element(*slot, imported, import_.source) &&
            !holds_unreported_family_keys(*slot, imported, import_.property_families)) {
            continue;
        }
        Element merged = *slot;
        if (stitch) {
            stitch_element(merged, imported, import_.source);
            stitches_.insert_or_assign(imported.id, slot->id);
            tables_.offer_tokens(merged, slot->id);
        } else {
            drop_unreported_family_keys(merged, imported, import_.property_families);
            update_element_from_import(merged, sourced(imported));
        }
        if (merged == *slot) continue;
        originals_.try_emplace(*match, slot);
        model::Shared<Element> before = slot;
        slot = model::share(std::move(merged));
        matches_.push_back({*match, std::move(before), slot, stitch});
    }
}

// A match counts when it changed the element for good. The parent an import names is often an
// imported id that is stitched (or dropped) only later in the merge, so it is compared as the
// merge finally leaves it; otherwise every re-sync would count the children of stitched
// elements as updated although the model ends up equal.
void Merge::count_matches() {
    auto final_parent = [&](const Element& e) -> std::optional<std::string_view> {
        if (!e.parent) return std::nullopt;
        std::string_view parent = *e.parent;
        if (auto to = stitches_.find(parent); to != stitches_.end()) parent = to->second;
        if (!is_element(parent)) return std::nullopt;
        return parent;
    };
    auto same_in_the_end = [&](const Element& a, const Element& b) {
        if (final_parent(a) != final_parent(b)) return false;
        if (a.parent == b.parent) return a == b;
        Element b_with_a_parent = b;
        b_with_a_parent.parent = a.parent;
        return a == b_with_a_parent;
    };
    // An element the model held before is counted only when it ends up different: an import
    // that holds the element under its own id and also, through a key, under another id first
    // undoes and then redoes what the other delivered, which changes nothing in the end.
    for (const Match& match : matches_) {
        if (same_in_the_end(*match.before, *match.after)) continue;
        if (auto original = originals_.find(match.position);
            original != originals_.end() && match.position < elements_before_ &&
            same_in_the_end(*original->second, *model_.elements[match.position])) {
            continue;
        }
        ++summary.elements_updated;
        if (match.stitch) ++summary.stitched;
    }
    // An element that came out equal keeps its shared record, so the undo history and every
    // copy of the model keep sharing it.
    for (const auto& [position, original] : originals_) {
        if (*model_.elements[position] == *original) model_.elements[position] = original;
    }
}

void Merge::parents() {
    if (stitches_.empty()) return;
    for (auto& slot : model_.elements) {
        if (!slot->parent) continue;
        auto to = stitches_.find(*slot->parent);
        if (to == stitches_.end()) continue;
        model::edit(slot, [&](Element& e) { e.parent = to->second; });
    }
}

void Merge::dangling_parents() {
    // Neighbours mostly share their parent, whose answer is then known without a look-up.
    std::string_view last_parent;
    bool last_known = false;
    for (auto& slot : model_.elements) {
        if (!slot->parent) continue;
        if (!last_known || *slot->parent != last_parent) {
            last_known = is_element(*slot->parent);
            if (!last_known) {
                model::edit(slot, [](Element& e) { e.parent.reset(); });
                continue;
            }
            last_parent = *slot->parent;
        }
    }
}

void Merge::relationships() {
    const std::size_t lines_before = model_.relationships.size();
    const std::size_t count = import_.relationships.size();
    std::vector<std::size_t> hashes(count);
    PendingLines pending{.import = &import_, .stitches = &stitches_, .hashes = &hashes, .first = lines_before, .lines = {}};
    // Flat, as the id look-up is: a re-sync finds every line it delivers here.
    LineIndex index(lines_before + count, LineKeys{.lines = &model_.relationships, .pending = &pending});
    // The last of several lines with one triple is the one that later imports update. A line is
    // indexed once it stands at its position.
    const auto index_line = [&index](std::size_t position) {
        const auto at = static_cast<std::uint32_t>(position);
        const auto [value, fresh] = index.try_emplace(at, at);
        if (!fresh) *value = at;
    };
    for (std::size_t i = 0; i < lines_before; ++i) index_line(i);
    // Updates of lines the model held before, counted once the import is through: two imported
    // lines with one triple and different labels both change it on every re-sync, yet the line
    // ends as it was.
    std::vector<std::size_t> updated_before;
    std::unordered_map<std::size_t, model::Shared<Relationship>> originals;

    // What each line's own texts tell, worked out on a few threads before the lines are folded in
    // one by one, since it reads only the import, the stitches and the elements' ids, which
    // folding lines in leaves alone: whether the line is kept (its ends are elements, and it may
    // point at itself when it does), and its triple's hash. A code scan's million lines spent
    // most of their merge here, on one thread while the others waited.
    // Bytes, not bits: two threads may write neighbouring lines' answers.
    std::vector<std::uint8_t> kept(count, 0);
    base::in_shares(count, kLinesInShares, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const ImportRelationship& imported = import_.relationships[i];
            const std::string_view source = stitched(stitches_, imported.source);
            const std::string_view target = stitched(stitches_, imported.target);
            // Lineage lists, the one part of the properties that is restitched, tell neither.
            if (source == target && !model::may_point_at_itself(imported.kind, imported.properties)) continue;
            if (!is_element(source) || !is_element(target)) continue;
            hashes[i] = Triple::hash_of(source, target, imported.kind, model::line_distinction_of(imported.properties));
            kept[i] = 1;
        }
    });

    std::string rewritten;
    // The slot a line lands on is fetched this many lines ahead, and its triple is hashed already:
    // on one thread the million lines of a code scan each waited on a cache miss in the index
    // and looked their ends up among the stitches again only to hash them.
    constexpr std::size_t kFetchAhead = 16;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kFetchAhead < count && kept[i + kFetchAhead] != 0) index.prefetch(hashes[i + kFetchAhead]);
        if (kept[i] == 0) continue;
        const ImportRelationship& imported = import_.relationships[i];
        // Put in as a new line first, with one look-up: where the index holds its triple already,
        // it is taken out again and updates the line that holds it.
        pending.lines.push_back(static_cast<std::uint32_t>(i));
        const auto at = static_cast<std::uint32_t>(pending.first + pending.lines.size() - 1);
        if (const auto [held, fresh] = index.try_emplace_hashed(at, hashes[i], at); !fresh) {
            pending.lines.pop_back();
            const std::uint32_t found = *held;
            // A line that repeats one not built yet updates it once it is built.
            if (found >= pending.first) build_lines(pending);
            const std::optional<base::json::TextMap> restitched =
                restitched_lineage(stitches_, imported.properties, rewritten);
            const base::json::TextMap& properties = restitched ? *restitched : imported.properties;
            model::Shared<Relationship>& slot = model_.relationships[found];
            if (update_keeps_relationship(*slot, imported, properties, import_.source)) continue;
            Relationship merged = *slot;
            if (!imported.label.empty()) merged.label = imported.label.str();
            if (!imported.technology.empty()) merged.technology = imported.technology.str();
            for (const auto& [name, value] : properties) merged.properties.insert_or_assign(name, value);
            // Written here rather than for every line: most lines of a re-sync are kept as they are.
            merged.properties.insert_or_assign(std::string(model::kSource), import_.source);
            if (merged == *slot) continue;
            if (found < lines_before) {
                originals.try_emplace(found, slot);
                updated_before.push_back(found);
            } else {
                ++summary.relationships_updated;
            }
            // The merged line keeps the triple its position is indexed under.
            slot = model::share(std::move(merged));
            continue;
        }

        ++summary.relationships_added;
        if (pending.lines.size() == kLinesBuiltAtOnce) build_lines(pending);
    }
    build_lines(pending);

    for (std::size_t position : updated_before) {
        if (!(*model_.relationships[position] == *originals.at(position))) ++summary.relationships_updated;
    }
    for (const auto& [position, original] : originals) {
        if (*model_.relationships[position] == *original) model_.relationships[position] = original;
    }
}

// The pending lines, built in their order, each under the next free id as the model's lines
// count them, into the model's lines at the positions they were indexed under.
void Merge::build_lines(PendingLines& pending) {
    const std::size_t count = pending.lines.size();
    if (count == 0) return;
    // The ids first: each is the next one free after those before it.
    std::vector<std::string> ids = taken_.next_many(model_, "rel", count);
    const std::size_t first = model_.relationships.size();
    model_.relationships.resize(first + count);
    base::in_shares(count, kLinesInShares / 8, [&](std::size_t from, std::size_t to) {
        std::string rewritten;
        for (std::size_t k = from; k < to; ++k) {
            const ImportRelationship& imported = import_.relationships[pending.lines[k]];
            const std::optional<base::json::TextMap> restitched =
                restitched_lineage(stitches_, imported.properties, rewritten);
            const base::json::TextMap& properties = restitched ? *restitched : imported.properties;
            // The line's texts are copied, not taken from the import: the import's own property
            // lists lie between them and go with it, and taken texts would stay behind among
            // those holes. Its properties are packed straight from the import's map with the
            // source beside them: writing the source into that map first grew its list, which
            // the import then held between the model's lines until it went, a hole of a kilobyte
            // beside each line.
            Relationship line;
            line.id = std::move(ids[k]);
            line.kind = imported.kind;
            line.source = stitched(stitches_, imported.source);
            line.target = stitched(stitches_, imported.target);
            line.label = imported.label;
            line.technology = imported.technology;
            line.properties = model::BoxedTextMap::with_entry(properties, model::kSource, import_.source);
            model_.relationships[first + k] = model::share(std::move(line));
        }
    });
    pending.lines.clear();
    pending.first = model_.relationships.size();
}

void Merge::stale() {
    if (import_.scope_ids.empty()) return;
    ScopeIds scope;
    for (const std::string& id : import_.scope_ids) scope.emplace(stitched(stitches_, id));
    // Worked out only once an element is missing: a re-sync that still delivers everything never
    // needs it. Tags do not move an element in or out of the scope, so it holds for the whole loop.
    std::optional<std::vector<bool>> scoped;
    for (std::size_t i = 0; i < model_.elements.size(); ++i) {
        // A flag is set only at the first position of an id, so most elements are told seen here
        // without looking anything up.
        if (seen_[i]) continue;
        model::Shared<Element>& slot = model_.elements[i];
        const auto source = slot->properties.find(model::kSource);
        if (source == slot->properties.end() || source->second != import_.source) continue;
        if (seen_[*tables_.position_of(slot->id)]) continue;
        if (!scoped) scoped = elements_in_scope(model_.elements, tables_, scope);
        if (!(*scoped)[i]) continue;
        ++summary.stale;
        if (std::find(slot->tags.begin(), slot->tags.end(), kStaleTag) != slot->tags.end()) continue;
        model::edit(slot, [](Element& e) { e.tags.emplace_back(kStaleTag); });
    }
}

model::CoreResult<void> Merge::views(const model::AutoLayout& layout) {
    PositionMap positions;
    for (std::size_t i = 0; i < model_.views.size(); ++i) positions.try_emplace(model_.views[i]->id, i);

    for (const ImportViewSpec& spec : import_.views) {
        // The imported view's own ids, looked up where they stand: a re-sync asks again for views that
        // already show every element it delivers, and a copy of each id only to look it up was
        // much of the views' share of the merge.
        std::vector<std::string_view> kept;
        IdViews kept_set(spec.element_ids.size());
        for (const std::string& imported_id : spec.element_ids) {
            const std::string_view id = stitched(stitches_, imported_id);
            if (is_element(id) && kept_set.insert(id)) kept.push_back(id);
        }

        bool appended = false;
        const auto at = positions.find(spec.id);
        if (at != positions.end() && import_.view_merge == ViewMerge::keep &&
            !model_.views[at->second]->nodes.empty()) {
            model::Shared<View>& slot = model_.views[at->second];
            IdViews placed(slot->nodes.size());
            for (const model::Node& node : slot->nodes) placed.insert(node.element);
            std::vector<std::string> added;
            for (const std::string_view id : kept)
                if (!placed.contains(id)) added.emplace_back(id);
            if (!added.empty()) {
                View extended = *slot;
                place_clear_of_the_rest(extended, added, [this](std::string_view id) -> const Element* {
                    const auto position = tables_.position_of(id);
                    return position ? model_.elements[*position].get() : nullptr;
                });
                slot = model::share(std::move(extended));
            }
        } else if (at != positions.end()) {
            model::Shared<View>& slot = model_.views[at->second];
            View refreshed = *slot;
            std::erase_if(refreshed.nodes, [&](const model::Node& node) { return !kept_set.contains(node.element); });
            // Viewed in the record before the refresh, whose nodes do not move as nodes are added.
            IdViews placed(slot->nodes.size());
            for (const model::Node& node : slot->nodes) {
                if (kept_set.contains(node.element)) placed.insert(node.element);
            }
            for (const std::string_view id : kept) {
                if (placed.contains(id)) continue;
                refreshed.nodes.push_back(model::place_node(std::string(id), 0, 0));
                appended = true;
            }
            if (!(refreshed == *slot)) slot = model::share(std::move(refreshed));
        } else {
            View view = new_view(spec.id, spec.name, spec.viewpoint);
            view.description = spec.description;
            for (const std::string_view id : kept) view.nodes.push_back(model::place_node(std::string(id), 0, 0));
            positions.try_emplace(spec.id, model_.views.size());
            taken_.take(spec.id);
            model_.views.push_back(model::share(std::move(view)));
            appended = true;
        }

        if (appended) TRY(layout ? layout(model_, spec.id) : layout::lay_out_view(model_, spec.id));
        summary.views.push_back(spec.id);
    }
    return {};
}

} // namespace

model::CoreResult<MergeSummary> merge_model(Model& model, const ImportResult& import, const MergeSteps& steps) {
    Merge merge(model, import);
    merge.elements();
    merge.parents();
    merge.dangling_parents();
    merge.count_matches();
    merge.relationships();
    merge.stale();
    TRY(merge.views(steps.layout));
    if (steps.link_ml_assets) merge.summary.relationships_added += steps.link_ml_assets(model);
    return std::move(merge.summary);
}

View new_view(std::string id, std::string name, model::Viewpoint viewpoint) {
    View view;
    view.id = std::move(id);
    view.name = std::move(name);
    view.viewpoint = viewpoint;
    return view;
}

} // namespace quav::core::merge
